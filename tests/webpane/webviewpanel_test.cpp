/*
 * Checks a web view panel against a backend that records calls instead of running a browser. A
 * test opens the panel with its options, then acts from one of three sides: it changes the login
 * token, raises events as the page would, or calls the panel itself. The result is read back from
 * the recorded calls and their arguments, or from the panel's address, placeholder and cover.
 * Calls arrive some time after their cause, so expected ones are waited for, and absent ones are
 * checked after a short pause. Most tests first wait for creation and clear the record, so their
 * counts start at zero.
 */
#include "support/recordingwebbackend.h"

#include "uikit/skinmgr.h"
#include "webpane/pagecover.h"
#include "webpane/vipwebauth.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewmanager.h"
#include "webpane/webviewpanel.h"

#include <QPushButton>

using testsupport::FakeWebAuth;
using testsupport::RecordingWebBackend;
using webpane::PageCover;
using webpane::WebViewPanel;

namespace {

// The host lies inside the cookie domain .quvio.com, so a panel opened here may be given the
// token; a test that needs an outside address sets its own.
const QString kVip = QStringLiteral("https://vip.quvio.com/?quvio_desktop=1");

class PanelTest : public ::testing::Test {
protected:
    RecordingWebBackend backend;
    FakeWebAuth auth;
    // Declared last so that it is destroyed first: the backend and the login state are still there
    // while the panel goes away.
    std::unique_ptr<WebViewPanel> panel;

    // A value inherited from the shell that runs the tests must not reach the code under test, as
    // the expected cookie domain is written out below.
    void SetUp() override { qunsetenv("QUVIO_COOKIE_DOMAIN"); }
    // The skin is set for the whole process, so a test that switched to the dark one would
    // otherwise hand it to the next test.
    void TearDown() override { app::SkinMgr::setSkinIndex(0); }

    // An empty address becomes kVip, which is why open({}) is enough for an ordinary page. The
    // options are moved into the panel, so a test reads the address back from the panel
    // afterwards.
    WebViewPanel* open(WebViewPanel::Options o)
    {
        if (o.url.isEmpty())
            o.url = kVip;
        panel = std::make_unique<WebViewPanel>(std::move(o));
        return panel.get();
    }
    // Created, with the calls that follow creation delivered, then the record cleared.
    void waitCreated()
    {
        QTRY_VERIFY(panel->controller()->isCreated());
        // This call belongs to those that follow creation, so its arrival shows that they have
        // begun; the pause lets the others arrive too, or they would land in the cleared record
        // and be counted as the test's own.
        QTRY_COMPARE(backend.count(QStringLiteral("setRoutePopupsToApp")), 1);
        QTest::qWait(30);
        backend.calls.clear();
    }
    qint64 id() const { return panel->controller()->browserId(); }
    void raiseFromPage(const QString& event, QVariantMap args)
    {
        // The map is taken by value so that the id can be added here; without it the event would
        // not name the panel's browser. It can be called only while the panel exists, because id()
        // reads its controller.
        args.insert(QStringLiteral("browserId"), id());
        backend.raise(event, args);
    }
    QStringList scripts() const
    {
        QStringList out;
        // Each record is an argument list with the script at index 1. value(1) gives an invalid
        // variant, and so an empty string, if a list is shorter.
        for (const QVariant& a : backend.argsOf(QStringLiteral("executeJavaScript")))
            out << a.toList().value(1).toString();
        return out;
    }
};

} // namespace

TEST_F(PanelTest, ShowsThePlaceholderUntilTheBrowserExistsAndHandsOverTheController)
{
    webpane::WebViewController* handed = nullptr;
    // Has to be set before the panel opens, or the create call could be answered before the
    // placeholder is looked at.
    backend.holdCreate = true;
    WebViewPanel::Options o;
    o.onWebViewCreated = [&](webpane::WebViewController* c) { handed = c; };
    open(std::move(o));
    // Compared without waiting and with creation still held back: the handler runs while the panel
    // is being constructed, before there is a browser.
    EXPECT_EQ(handed, panel->controller());
    QTRY_COMPARE(backend.count(QStringLiteral("create")), 1);
    EXPECT_TRUE(panel->showingPlaceholder());
    backend.releaseCreate();
    QTRY_VERIFY(!panel->showingPlaceholder());
}

TEST_F(PanelTest, FailedCreationKeepsThePlaceholderAndSkipsTheLaterSteps)
{
    auth.setToken(QStringLiteral("tok"));
    // An invalid variant in place of a browser id is what makes the creation fail in this test.
    backend.nextCreateReply = QVariant();
    open({});
    QTRY_VERIFY(!panel->controller()->ready() || !panel->controller()->ready()->isPending());
    // The wait above also passes while ready() is still null, so this is the one that holds the
    // test until creation has been tried and has failed.
    QTRY_VERIFY(panel->controller()->ready() && panel->controller()->ready()->isFailed());
    // A count of zero is true from the start; the pause gives a wrongly sent call time to show up.
    QTest::qWait(30);
    EXPECT_TRUE(panel->showingPlaceholder());
    EXPECT_EQ(backend.count(QStringLiteral("setCookie")), 0);
    EXPECT_EQ(backend.count(QStringLiteral("reload")), 0);
    EXPECT_EQ(backend.count(QStringLiteral("executeJavaScript")), 0);
}

TEST_F(PanelTest, SignedInPageInTheDomainGetsTheCookieThenReloadsAndTheDarkPush)
{
    auth.setToken(QStringLiteral("tok"));
    open({});
    QTRY_COMPARE(backend.count(QStringLiteral("reload")), 1);
    QTRY_VERIFY(scripts().contains(WebViewPanel::darkModeScript(false)));
    // The arguments are domain, name and value. The leading dot makes the cookie one for the
    // subdomains as well, such as the vip host of kVip.
    EXPECT_EQ(backend.argsOf(QStringLiteral("setCookie")),
              (QList<QVariant>{QVariantList{QStringLiteral(".quvio.com"), QStringLiteral("x-token"), QStringLiteral("tok")}}));
    // A reload sent before the cookie would fetch the page signed out. indexOf gives -1 for a
    // missing call, which would also pass as smaller, so the check relies on the argument
    // comparison above.
    EXPECT_LT(backend.methods().indexOf(QStringLiteral("setCookie")), backend.methods().indexOf(QStringLiteral("reload")));
}

TEST_F(PanelTest, AddressOutsideTheCookieDomainNeverGetsTheCookie)
{
    auth.setToken(QStringLiteral("tok"));
    WebViewPanel::Options o;
    o.url = QStringLiteral("https://elsewhere.example/");
    open(std::move(o));
    waitCreated();
    auth.setToken(QStringLiteral("tok2"));
    // The reload shows that the new token has reached the panel, so the zero below means the
    // cookie was held back, not that nothing has happened yet.
    QTRY_COMPARE(backend.count(QStringLiteral("reload")), 1);
    EXPECT_EQ(backend.count(QStringLiteral("setCookie")), 0);
}

TEST_F(PanelTest, LoginWhileOpenSetsTheCookieAndReloads)
{
    open({});
    waitCreated();
    auth.setToken(QStringLiteral("tok"));
    QTRY_COMPARE(backend.count(QStringLiteral("reload")), 1);
    // The whole list is compared, so an extra call fails as well as a wrong order.
    EXPECT_EQ(backend.methods(), (QStringList{QStringLiteral("setCookie"), QStringLiteral("reload")}));
}

TEST_F(PanelTest, LogoutLeavesAnOrdinaryPageAlone)
{
    auth.setToken(QStringLiteral("tok"));
    open({});
    waitCreated();
    // The address is kVip here too; what makes the page an ordinary one is that vipAuth was left
    // at its default.
    auth.setToken({});
    QTest::qWait(50);
    EXPECT_TRUE(backend.calls.isEmpty()) << backend.methods().join(',').toStdString();
}

TEST_F(PanelTest, LogoutOnTheVipPageDeletesTheCookieClearsThePageAndLoadsItsAddress)
{
    auth.setToken(QStringLiteral("tok"));
    WebViewPanel::Options o;
    o.vipAuth = true;
    open(std::move(o));
    waitCreated();
    // Moves the page away from its opening address, so that the load after logout can be told
    // apart: it must go to the address with #more.
    raiseFromPage(QStringLiteral("urlChanged"), {{"url", kVip + QStringLiteral("#more")}});
    QTRY_COMPARE(panel->currentUrl(), kVip + QStringLiteral("#more"));
    auth.setToken({});
    QTRY_COMPARE(backend.count(QStringLiteral("loadUrl")), 1);
    // The cookie goes first, so that the final load no longer sends the token.
    EXPECT_EQ(backend.methods(), (QStringList{QStringLiteral("deleteCookie"), QStringLiteral("executeJavaScript"), QStringLiteral("loadUrl")}));
    EXPECT_EQ(scripts(), QStringList{webpane::VipWebAuth::pageAuthScript()});
    EXPECT_EQ(backend.argsOf(QStringLiteral("loadUrl")).first(), QVariant(QVariantList{id(), kVip + QStringLiteral("#more")}));
}

TEST_F(PanelTest, SignedOutVipPageDeletesTheNativeCookieBeforeItOpens)
{
    WebViewPanel::Options o;
    o.vipAuth = true;
    open(std::move(o));
    QTRY_COMPARE(backend.count(QStringLiteral("create")), 1);
    // A browser created first could send the old cookie with its first request. The count below
    // rules out a missing deleteCookie, whose index of -1 would pass here.
    EXPECT_LT(backend.methods().indexOf(QStringLiteral("deleteCookie")), backend.methods().indexOf(QStringLiteral("create")));
    EXPECT_EQ(backend.count(QStringLiteral("deleteCookie")), 1);
}

TEST_F(PanelTest, VisibilityReachesTheBrowserOnceCreated)
{
    backend.holdCreate = true;
    WebViewPanel::Options o;
    o.visible = false;
    open(std::move(o));
    QTRY_COMPARE(backend.count(QStringLiteral("create")), 1);
    EXPECT_EQ(backend.count(QStringLiteral("setHidden")), 0);
    backend.releaseCreate();
    // The arguments are browser id and hidden flag, so visible = false arrives as true. The flag
    // waits for creation because there is no id to send it to before that.
    QTRY_COMPARE(backend.argsOf(QStringLiteral("setHidden")), (QList<QVariant>{QVariantList{1, true}}));
    panel->setPageVisible(true);
    panel->setPageVisible(true);
    QTRY_COMPARE(backend.count(QStringLiteral("setHidden")), 2);
    // The second call with the same value must send nothing; the pause gives a duplicate time to
    // appear before the count is taken again.
    QTest::qWait(30);
    EXPECT_EQ(backend.argsOf(QStringLiteral("setHidden")).last(), QVariant(QVariantList{1, false}));
    EXPECT_EQ(backend.count(QStringLiteral("setHidden")), 2);
}

TEST_F(PanelTest, TheSameAddressAgainLoadsNothingANewOneLoads)
{
    open({});
    waitCreated();
    panel->setUrl(kVip);
    QTest::qWait(30);
    EXPECT_EQ(backend.count(QStringLiteral("loadUrl")), 0);
    panel->setUrl(QStringLiteral("https://vip.quvio.com/b"));
    QTRY_COMPARE(backend.count(QStringLiteral("loadUrl")), 1);
    // No urlChanged event was raised, so the address comes from setUrl itself.
    EXPECT_EQ(panel->currentUrl(), QStringLiteral("https://vip.quvio.com/b"));
}

TEST_F(PanelTest, MarkerAtEveryLoadStartAndEndAndDarkFollowsTheSkin)
{
    open({});
    waitCreated();
    raiseFromPage(QStringLiteral("onLoadStart"), {{"urlId", kVip}});
    raiseFromPage(QStringLiteral("onLoadEnd"), {{"urlId", kVip}});
    QTRY_COMPARE(backend.eventResults.size(), 2);
    // One start and one end give two markers, one for each event.
    QTRY_COMPARE(scripts().count(WebViewPanel::markerScript()), 2);
    app::SkinMgr::setSkinIndex(1);
    QTRY_VERIFY(scripts().contains(WebViewPanel::darkModeScript(true)));
    EXPECT_EQ(backend.count(QStringLiteral("setJavaScriptChannels")), 0);
}

struct VerifyCase {
    const char* name;
    const char* message;
    bool otherHost; // the page moved to another host first
    // True when the message is a JSON object and the page is still on the host it was opened on.
    bool handled;
};

// Found by GoogleTest through the parameter's type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

class PanelVerify : public PanelTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(PanelVerify, AnswersAndCallsTheHandlerOnlyForAMapFromTheOpeningHost)
{
    QList<ordered_json> got;
    WebViewPanel::Options o;
    o.url = QStringLiteral("https://files.quvio.com/quvioclient/config/index.html?port=0");
    o.onVerifyCallback = [&](const ordered_json& m) { got << m; };
    open(std::move(o));
    waitCreated();
    if (GetParam().otherHost) {
        raiseFromPage(QStringLiteral("urlChanged"), {{"url", "https://evil.example/"}});
        QTRY_COMPARE(panel->currentUrl(), QStringLiteral("https://evil.example/"));
    }
    raiseFromPage(QStringLiteral("onLoadEnd"), {{"urlId", panel->currentUrl()}});
    // Holds for the row with the other host too: the channel is still offered there, and the host
    // decides when a message comes in.
    QTRY_COMPARE(backend.count(QStringLiteral("setJavaScriptChannels")), 1);
    EXPECT_EQ(backend.argsOf(QStringLiteral("setJavaScriptChannels")).first(),
              QVariant(QVariantList{id(), QVariantList{QStringLiteral("VerifyCallback")}}));
    raiseFromPage(QStringLiteral("javascriptChannelMessage"),
                  {{"channel", "VerifyCallback"}, {"message", QString::fromUtf8(GetParam().message)}, {"callbackId", "c7"}, {"frameId", "f2"}});
    QTRY_COMPARE(backend.count(QStringLiteral("sendJavaScriptChannelCallBack")), 1);
    const QVariantList answer = backend.argsOf(QStringLiteral("sendJavaScriptChannelCallBack")).first().toList();
    const bool ok = GetParam().handled;
    // The order is success flag, text, callback id, browser id, frame id. A refused message is
    // answered as well, with false and the failure text, and c7 and f2 come back unchanged so that
    // the answer finds its caller.
    EXPECT_EQ(answer, (QVariantList{ok, QString::fromLatin1(ok ? WebViewPanel::kVerifyOk : WebViewPanel::kVerifyFailed),
                                    QStringLiteral("c7"), id(), QStringLiteral("f2")}));
    EXPECT_EQ(got.size(), ok ? 1 : 0);
    if (ok) {
        EXPECT_EQ(got.first()["ticket"], "t");
    }
}

// The array is valid JSON but not a map. The last row repeats the text of the first, so the host
// alone makes the difference.
INSTANTIATE_TEST_SUITE_P(
    Messages, PanelVerify,
    ::testing::Values(VerifyCase{"map", R"({"ret":0,"ticket":"t","randstr":"r"})", false, true},
                      VerifyCase{"notJson", "not json", false, false},
                      VerifyCase{"jsonArray", "[1,2]", false, false},
                      VerifyCase{"mapFromAnotherHost", R"({"ret":0,"ticket":"t","randstr":"r"})", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelTest, PanelWithoutVerifyCallbackNeverOffersTheChannel)
{
    WebViewPanel::Options o;
    o.url = QStringLiteral("https://files.quvio.com/quvioclient/config/index.html?port=0");
    open(std::move(o));
    waitCreated();
    raiseFromPage(QStringLiteral("onLoadEnd"), {{"urlId", panel->currentUrl()}});
    // Raised twice so that an offer delayed until a later load would show as well.
    raiseFromPage(QStringLiteral("onLoadEnd"), {{"urlId", panel->currentUrl()}});
    QTRY_COMPARE(backend.eventResults.size(), 2);
    QTest::qWait(30);
    EXPECT_EQ(backend.count(QStringLiteral("setJavaScriptChannels")), 0);
}

TEST_F(PanelTest, RemovingThePanelClosesItsBrowserOnce)
{
    open({});
    waitCreated();
    panel.reset();
    QTRY_COMPARE(backend.count(QStringLiteral("close")), 1);
    QTest::qWait(30);
    // The id is written out because id() reads the controller, which went away with the panel.
    EXPECT_EQ(backend.argsOf(QStringLiteral("close")), QList<QVariant>{1});
    EXPECT_EQ(webpane::WebviewManager::instance().browserCount(), 0);
}

TEST_F(PanelTest, CoverHidesTheBlankPageUntilTheFirstLoadEndsAndShowsTheFailedStateOnAFailedLoad)
{
    open({});
    waitCreated();
    // The view is in place, but the engine's empty page stays under the skin's ground.
    EXPECT_FALSE(panel->showingPlaceholder());
    // Placeholder and cover end at different times: the first goes with creation, the second with
    // the end of a load.
    EXPECT_EQ(panel->cover()->face(), PageCover::Face::Loading);
    raiseFromPage(QStringLiteral("onLoadStart"), {{"urlId", kVip}});
    raiseFromPage(QStringLiteral("onLoadEnd"), {{"urlId", kVip}});
    QTRY_COMPARE(panel->cover()->face(), PageCover::Face::None);

    // A later load that gets no page (here an HTTP 404 whose body is a bare JSON error).
    const QString missing = QStringLiteral("https://vip.quvio.com/pro/missing");
    raiseFromPage(QStringLiteral("onLoadStart"), {{"urlId", missing}});
    // The same event without failedUrl and the error fields counts as a successful load, as in the
    // first one above.
    raiseFromPage(QStringLiteral("onLoadEnd"),
                  {{"urlId", missing}, {"failedUrl", missing}, {"errorCode", 404}, {"errorDescription", "Not Found"}});
    QTRY_COMPARE(panel->cover()->face(), PageCover::Face::Failed);
    EXPECT_FALSE(panel->cover()->isHidden());

    // "重试" loads the failed address again behind the spinner; the page shows once it loads.
    backend.calls.clear();
    // The record is cleared just before, so the load found below can come only from this click,
    // and it must name the failed address, not kVip.
    panel->cover()->retryButton()->click();
    EXPECT_EQ(panel->cover()->face(), PageCover::Face::Loading);
    QTRY_COMPARE(backend.argsOf(QStringLiteral("loadUrl")), (QList<QVariant>{QVariantList{id(), missing}}));
    raiseFromPage(QStringLiteral("onLoadStart"), {{"urlId", missing}});
    raiseFromPage(QStringLiteral("onLoadEnd"), {{"urlId", missing}});
    QTRY_COMPARE(panel->cover()->face(), PageCover::Face::None);
}

TEST_F(PanelTest, FailedStateFollowsTheSkin)
{
    open({});
    waitCreated();
    raiseFromPage(QStringLiteral("onLoadEnd"), {{"urlId", kVip}, {"failedUrl", kVip}, {"errorCode", -102}});
    QTRY_COMPARE(panel->cover()->face(), PageCover::Face::Failed);
    // Gives the cover a known size, so that the pixel at 4, 4 lies inside it near the corner,
    // where the ground is expected.
    panel->resize(400, 300);
    app::SkinMgr::setSkinIndex(1);
    const QImage dark = panel->cover()->grab().toImage();
    // The palette is read after the switch, so it is the one of the new skin; going back to skin 0
    // below checks the other direction.
    EXPECT_EQ(dark.pixelColor(4, 4), app::SkinMgr::palette().surface);
    app::SkinMgr::setSkinIndex(0);
    EXPECT_EQ(panel->cover()->grab().toImage().pixelColor(4, 4), app::SkinMgr::palette().surface);
}

TEST_F(PanelTest, APageWhoseLoadDoesNotEndStillShowsOnceTheRevealTimeHasPassed)
{
    open({});
    waitCreated();
    // A start without an end leaves the reveal time as the way for the cover to go. The wait
    // allows three times kRevealMs, so a slow machine does not fail the test.
    raiseFromPage(QStringLiteral("onLoadStart"), {{"urlId", kVip}});
    // No end: a slow image of the page keeps the load open.
    QTRY_COMPARE_WITH_TIMEOUT(panel->cover()->face(), PageCover::Face::None, PageCover::kRevealMs * 3);
    // A failure after that still shows the failed state.
    raiseFromPage(QStringLiteral("onLoadEnd"), {{"urlId", kVip}, {"failedUrl", kVip}, {"errorCode", -118}});
    QTRY_COMPARE(panel->cover()->face(), PageCover::Face::Failed);
}

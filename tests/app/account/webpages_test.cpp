// The VIP tab and the feedback page over the recording browser backend.
#include "accounttestutil.h"
#include "support/recordingwebbackend.h"

#include "app/account/feedbackpage.h"
#include "app/account/loginpagerequest.h"
#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/account/vipwebview.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/sidepanels.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewpanel.h"

#include <QUrlQuery>

using corekit::NotifyCenter;
using corekit::NotifyKey;
using testsupport::FakeWebAuth;
using testsupport::RecordingWebBackend;

namespace {

// Reaches the pages as the app's own tab switch would. In the tests below, 1 brings the VIP panel
// up and 3 takes it down.
void postTab(int value) { NotifyCenter::instance().postNotification(NotifyKey::strHomeSwitch, value); }

// Sets environment variables for the test and puts the old values back.
class WebPagesEnv {
public:
    void set(const char* name, const QByteArray& value)
    {
        // The flag is saved next to the value because qgetenv returns an empty array both for an
        // unset variable and for one set to an empty string.
        m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~WebPagesEnv()
    {
        // Runs backwards so that a variable set twice ends at its oldest value. A test that sets
        // QUVIO_FILES_URL again after SetUp first gets SetUp's value back, and then the one from
        // before the test.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->had)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    // The name is kept as a bare pointer, so callers must pass a string that outlives this object,
    // such as a literal.
    struct Saved { const char* name; QByteArray value; bool had; };
    std::vector<Saved> m_saved;
};

class WebPagesTest : public ::testing::Test {
protected:
    accounttest::StoreFixture store;
    // Declared ahead of the backend and the auth fake, so the variables are put back only after
    // both are destroyed.
    WebPagesEnv env;
    RecordingWebBackend backend;
    FakeWebAuth auth;

    void SetUp() override
    {
        // Has to happen before a test builds a page or an address, since the expected addresses
        // start with these hosts.
        env.set("QUVIO_WEB_URL", "https://vip.quvio.com");
        env.set("QUVIO_FILES_URL", "https://static.quvio.com");
        env.set("QUVIO_COOKIE_DOMAIN", ".quvio.com");
    }
    void TearDown() override
    {
        // The skin and the selected tab belong to the whole process, so a test that changed them
        // would otherwise affect the next one.
        app::SkinMgr::setSkinIndex(0);
        postTab(0);
    }
    QStringList createdUrls() const
    {
        QStringList out;
        for (const QVariant& a : backend.argsOf(QStringLiteral("create")))
            out << a.toString();
        return out;
    }
};

} // namespace

TEST_F(WebPagesTest, VipBrowserLivesWhileTheVipTabIsSelected)
{
    app::VipWebView page;
    // Building the page creates no panel; that waits for the tab switch.
    EXPECT_EQ(page.panel(), nullptr);
    postTab(1);
    // The panel is there as soon as the notification returns, but the browser behind it is created
    // later, through the event loop. This is why the panel is checked directly and the browser
    // with QTRY_VERIFY.
    ASSERT_NE(page.panel(), nullptr);
    EXPECT_EQ(page.panel()->objectName(), QStringLiteral("vip_webview_0"));
    EXPECT_TRUE(page.panel()->options().vipAuth);
    QTRY_VERIFY(page.controller() && page.controller()->isCreated());
    EXPECT_EQ(createdUrls(), QStringList{QStringLiteral("https://vip.quvio.com/?quvio_desktop=1")});
    postTab(3);
    EXPECT_EQ(page.panel(), nullptr);
    // The panel pointer is cleared at once, while the close reaches the backend afterwards and has
    // to be waited for.
    QTRY_COMPARE(backend.count(QStringLiteral("close")), 1);
}

TEST_F(WebPagesTest, LogoutWhileTheVipPageShowsDeletesTheCookieAndBuildsANewPanel)
{
    // Signed in before the page exists, so that clearing the token further down is a real change
    // from signed in to signed out.
    auth.setToken(QStringLiteral("tok"));
    app::VipWebView page;
    postTab(1);
    QTRY_VERIFY(page.controller() && page.controller()->isCreated());
    // Waits for this setup call of the first browser, so it cannot land in the call log that is
    // cleared next and upset the check on the first method.
    QTRY_COMPARE(backend.count(QStringLiteral("setRoutePopupsToApp")), 1);
    backend.calls.clear();
    auth.setToken({});
    ASSERT_NE(page.panel(), nullptr);
    // The number at the end of the object name follows the generation, which goes from 0 to 1 with
    // the rebuild.
    EXPECT_EQ(page.panel()->objectName(), QStringLiteral("vip_webview_1"));
    EXPECT_EQ(page.generation(), 1);
    QTRY_COMPARE(backend.count(QStringLiteral("create")), 1);
    EXPECT_GE(backend.count(QStringLiteral("deleteCookie")), 1);
    // The cookie must go before the new browser is created; in the other order the new page could
    // still load as the old user.
    EXPECT_EQ(backend.methods().first(), QStringLiteral("deleteCookie"));
    QTRY_COMPARE(backend.count(QStringLiteral("close")), 1);
}

TEST_F(WebPagesTest, LogoutWhileAnotherTabShowsOnlyDeletesTheCookie)
{
    auth.setToken(QStringLiteral("tok"));
    app::VipWebView page;
    auth.setToken({});
    QTRY_COMPARE(backend.count(QStringLiteral("deleteCookie")), 1);
    // No tab was ever selected, so there is no panel to replace and the generation stays where it
    // was.
    EXPECT_EQ(page.generation(), 0);
    EXPECT_EQ(page.panel(), nullptr);
}

TEST_F(WebPagesTest, VipBackGoesBackOnlyOnceTheBrowserExists)
{
    testkit::ScopedTestDirs dirs;
    corekit::LogUtils::init();
    // Keeps the create call pending, which gives the state under test: a panel that is showing,
    // with a browser that does not exist yet.
    backend.holdCreate = true;
    app::VipWebView page;
    postTab(1);
    NotifyCenter::instance().postNotification(NotifyKey::strVipWebGoback);
    // The press itself is logged even when it can do nothing, so the missing success line below is
    // the sign that goBack was not called.
    EXPECT_TRUE(corekit::LogUtils::pendingText().contains(QStringLiteral("=== 返回按钮被点击 ===")));
    EXPECT_FALSE(corekit::LogUtils::pendingText().contains(QStringLiteral("goBack() 调用成功")));
    // The create request arrives through the event loop, so it is waited for before it is
    // released.
    QTRY_COMPARE(backend.count(QStringLiteral("create")), 1);
    backend.releaseCreate();
    QTRY_VERIFY(page.controller() && page.controller()->isCreated());
    NotifyCenter::instance().postNotification(NotifyKey::strVipWebGoback);
    EXPECT_TRUE(corekit::LogUtils::pendingText().contains(QStringLiteral("✅ goBack() 调用成功")));
    // The list has exactly one entry, so the press made before the browser existed was not kept
    // and replayed later.
    QTRY_COMPARE(backend.argsOf(QStringLiteral("goBack")), QList<QVariant>{page.controller()->browserId()});
}

TEST_F(WebPagesTest, VipBarTakesTitlesOnlyWithDataAndWhileShown)
{
    app::VipBarView bar;
    EXPECT_EQ(bar.title(), QStringLiteral("VIP专区"));
    // The bar has not been shown yet, so a title sent now is dropped and the default one stays.
    NotifyCenter::instance().postNotification(NotifyKey::strVipWebTitle, QStringLiteral("hidden bar"));
    EXPECT_EQ(bar.title(), QStringLiteral("VIP专区"));
    bar.show();
    // Posted without a value. Even a visible bar must keep its title then, instead of going blank.
    NotifyCenter::instance().postNotification(NotifyKey::strVipWebTitle);
    EXPECT_EQ(bar.title(), QStringLiteral("VIP专区"));
    NotifyCenter::instance().postNotification(NotifyKey::strVipWebTitle, QStringLiteral("会员中心"));
    EXPECT_EQ(bar.title(), QStringLiteral("会员中心"));
}

TEST_F(WebPagesTest, FeedbackAddressCarriesTheContextInOrderWithOneDeviceId)
{
    // Both special characters would damage an unescaped query: & would start a new parameter, and
    // + can be read as a space. They must appear as %26 and %2B.
    auth.setToken(QStringLiteral("a+b&c"));
    // Removes the stored id so that the first address has to make one. The checks below then
    // follow that id from the address into the store and into a second address.
    corekit::LocalStorageUtil::remove(QStringLiteral("local_uuid"));
    const QString first = app::FeedbackUrlUtil::buildPageUrl();
    const QUrl url(first);
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), QStringLiteral("https://static.quvio.com/quvioclient/dist/feedback/index.html"));
    const QUrlQuery q(url);
    QStringList keys;
    for (const auto& [k, v] : q.queryItems())
        keys << k;
    // queryItems keeps the order of the address, so this pins the order of the parameters as well
    // as their names.
    EXPECT_EQ(keys, (QStringList{"appId", "token", "udid", "appVersion", "os", "osVersion", "brand", "model", "dark"}));
    // Without FullyDecoded, QUrlQuery would hand the value back with the %26 still in its encoded
    // form.
    EXPECT_EQ(q.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), QStringLiteral("a+b&c"));
    EXPECT_TRUE(first.contains(QStringLiteral("token=a%2Bb%26c")));
    const QString udid = q.queryItemValue(QStringLiteral("udid"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(udid).hasMatch()) << udid.toStdString();
    EXPECT_EQ(corekit::LocalStorageUtil::getString(QStringLiteral("local_uuid")).value_or(QString()), udid);
    EXPECT_EQ(QUrlQuery(QUrl(app::FeedbackUrlUtil::buildPageUrl())).queryItemValue(QStringLiteral("udid")), udid);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("appVersion")), QStringLiteral("linux_base_1.3.17"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("os")), QStringLiteral("linux"));
    EXPECT_FALSE(q.queryItemValue(QStringLiteral("osVersion")).isEmpty());
    EXPECT_EQ(q.queryItemValue(QStringLiteral("brand")), QStringLiteral("PC"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("model")), QStringLiteral("Desktop"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("dark")), QStringLiteral("0"));
}

TEST_F(WebPagesTest, FeedbackPageReloadsWithTheNewSkinAndToken)
{
    auth.setToken(QStringLiteral("tok"));
    app::FeedbackWebView view;
    QTRY_COMPARE(backend.count(QStringLiteral("setJavaScriptChannels")), 1);
    // Element 1 of the recorded arguments is the list of channel names.
    EXPECT_EQ(backend.argsOf(QStringLiteral("setJavaScriptChannels")).first().toList().value(1),
              QVariant(QVariantList{QStringLiteral("FeedbackBridge")}));
    EXPECT_EQ(backend.count(QStringLiteral("setCookie")), 1);
    app::SkinMgr::setSkinIndex(1);
    // The new skin is loaded into the existing browser by loadUrl, with dark=1 in the address.
    QTRY_COMPARE(backend.count(QStringLiteral("loadUrl")), 1);
    const QUrl dark(backend.argsOf(QStringLiteral("loadUrl")).last().toList().value(1).toString());
    EXPECT_EQ(QUrlQuery(dark).queryItemValue(QStringLiteral("dark")), QStringLiteral("1"));
    auth.setToken({});
    QTRY_COMPARE(backend.count(QStringLiteral("loadUrl")), 2);
    const QUrl out(backend.argsOf(QStringLiteral("loadUrl")).last().toList().value(1).toString());
    // A missing token parameter and an empty one both compare equal to QString().
    EXPECT_EQ(QUrlQuery(out).queryItemValue(QStringLiteral("token")), QString());
    // One cookie came with the first load and one with the skin change. The load after signing out
    // must not add a third.
    EXPECT_EQ(backend.count(QStringLiteral("setCookie")), 2) << "signed out: no cookie";
    // A load end registers no second channel.
    backend.raise(QStringLiteral("onLoadEnd"), {{"browserId", view.controller()->browserId()}, {"urlId", "x"}});
    // Waits until the load-end event has been handled; checked any earlier, the channel count
    // below would pass without testing anything.
    QTRY_COMPARE(backend.eventResults.size(), 1);
    EXPECT_EQ(backend.count(QStringLiteral("setJavaScriptChannels")), 1);
}

TEST_F(WebPagesTest, FeedbackHostInsideTheDomainGetsTheCookieWithoutTheDottedForm)
{
    // This host equals the cookie domain without its leading dot, so a plain suffix test against
    // the dotted form would miss it.
    env.set("QUVIO_FILES_URL", "https://quvio.com");
    auth.setToken(QStringLiteral("tok"));
    app::FeedbackWebView view;
    QTRY_COMPARE(backend.count(QStringLiteral("setCookie")), 1);
    EXPECT_FALSE(view.currentUrl().contains(QStringLiteral(".quvio.com")));
}

TEST_F(WebPagesTest, FeedbackBridgeAnswersEachCallWithItsOwnIds)
{
    app::FeedbackWebView view;
    QTRY_COMPARE(backend.count(QStringLiteral("setJavaScriptChannels")), 1);
    const qint64 id = view.controller()->browserId();
    // Two messages go out before any answer is awaited, with different callback and frame ids.
    // Each answer must carry the ids of its own message, not those of the latest one.
    backend.raise(QStringLiteral("javascriptChannelMessage"),
                  {{"browserId", id}, {"channel", "FeedbackBridge"}, {"message", R"({"type":"feedbackUnread"})"}, {"callbackId", "1"}, {"frameId", "a"}});
    backend.raise(QStringLiteral("javascriptChannelMessage"),
                  {{"browserId", id}, {"channel", "FeedbackBridge"}, {"message", "not json"}, {"callbackId", "2"}, {"frameId", "b"}});
    QTRY_COMPARE(backend.count(QStringLiteral("sendJavaScriptChannelCallBack")), 2);
    const auto answers = backend.argsOf(QStringLiteral("sendJavaScriptChannelCallBack"));
    // An answer is made of an error flag, the reply text, the callback id, the browser id and the
    // frame id. The known message type gets code 200; text that is not JSON still gets an answer,
    // with the flag set and code 500.
    EXPECT_EQ(answers[0], QVariant(QVariantList{false, QStringLiteral("{\"code\":200}"), QStringLiteral("1"), id, QStringLiteral("a")}));
    EXPECT_EQ(answers[1], QVariant(QVariantList{true, QStringLiteral("{\"code\":500}"), QStringLiteral("2"), id, QStringLiteral("b")}));
}

TEST_F(WebPagesTest, FeedbackOpensForASignedInUserAndAsksAGuestToSignIn)
{
    QWidget window;
    window.resize(1280, 800);
    window.show();
    int loginAsks = 0;
    // The handler is shared by the process and refers to a local counter, so it is cleared at the
    // end of the test.
    app::LoginPageRequest::setHandler([&](QWidget*) { ++loginAsks; });
    app::FeedbackPopup::open(&window);
    EXPECT_EQ(loginAsks, 1);
    // A guest is only asked to sign in; no feedback view may be left in the window.
    EXPECT_EQ(window.findChild<app::FeedbackWebView*>(), nullptr);

    // Signs in on the shared manager, the one the popup consults. It has to be signed out again at
    // the end, or later tests would start with a user.
    ASSERT_TRUE(app::UserInfoMag::instance().fromJson(accounttest::user(), {}, false));
    app::FeedbackPopup::open(&window);
    // Still 1, so the signed-in user went straight to the panel.
    EXPECT_EQ(loginAsks, 1);
    auto* panel = window.findChild<app::RightSlidePopupPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->panelWidth(), 480);
    EXPECT_NE(panel->findChild<app::FeedbackWebView*>(), nullptr);
    app::LoginPageRequest::setHandler({});
    app::UserInfoMag::instance().clearnUserInfo();
}

TEST_F(WebPagesTest, VipBarOwnWindowOpensTheVipPageAndBackPostsTheCommand)
{
    QStringList opened;
    // Takes the place of the real window opener and just notes the address.
    app::OpenWebViewMag::instance().setMiniWindowOpener([&](const QString&, const QString& url) { opened << url; });
    int backs = 0;
    // The id is kept because the observer writes to a local counter and must be removed before
    // that counter goes out of scope.
    const int id = NotifyCenter::instance().addObserver(NotifyKey::strVipWebGoback, [&](const QVariant&) { ++backs; });
    app::VipBarView bar;
    bar.resize(600, 48);
    bar.show();
    // The buttons are found by object name, so renaming them in the bar breaks this test.
    QTest::mouseClick(bar.findChild<QWidget*>(QStringLiteral("vip_own_window")), Qt::LeftButton);
    QTest::mouseClick(bar.findChild<QWidget*>(QStringLiteral("vip_back")), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://vip.quvio.com/?quvio_desktop=1")});
    EXPECT_EQ(backs, 1);
    NotifyCenter::instance().removeCallback(id);
    app::OpenWebViewMag::instance().setMiniWindowOpener({});
}

// The PRO tab on the browser page, driven through the recording browser backend: creation,
// the load events, the channel's replies, scripts with results, reload and closing.
#include "../market/marketfixture.h"
#include "support/recordingwebbackend.h"

#include "app/account/accounthttp.h"
#include "app/account/userinfomag.h"
#include "app/detail/probrowserpage.h"
#include "app/detail/proview.h"
#include "corekit/localstorageutil.h"
#include "testenv.h"
#include "uikit/skinmgr.h"
#include "webpane/pagecover.h"
#include "webpane/webviewcontroller.h"

#include <QPushButton>
#include <QToolButton>

using namespace app;
using namespace app::detail;
using testsupport::RecordingWebBackend;

namespace {

// The query sits behind the # and already has a parameter, so the view adds its own with &.
const QString kProUrl = QStringLiteral("https://www.quvio.test/vip_quote_board/index.html#/?symbol=XAUUSD");

// Drives a real ProView and BrowserProPage on top of a backend that only records calls and raises
// events on request. A test builds the tab with make(), lets creation finish with waitCreated(),
// raises browser events and then reads the recorded calls. Both directions are asynchronous, so
// expectations on calls are waited for. page(), id() and raise() need a living view and can't be
// used after view.reset().
class BrowserProTest : public ::testing::Test {
protected:
    // Saves the host variable, the token and the page factory, all of which are process-wide,
    // before replacing them. hadWeb is kept apart because qgetenv returns an empty value both for
    // an unset variable and for an empty one.
    void SetUp() override
    {
        webEnv = AccountHosts::envName(AccountHost::Web).toUtf8();
        hadWeb = qEnvironmentVariableIsSet(webEnv.constData());
        oldWeb = qgetenv(webEnv.constData());
        qputenv(webEnv.constData(), "https://www.quvio.test");
        corekit::LocalStorageUtil::init(dirs.supportDir());
        oldToken = UserInfoMag::instance().token();
        oldFactory = setProWebPageFactory([](QWidget* parent) { return makeBrowserProPage(parent); });
    }
    // The view goes first, while the settings it was built with are still in place. Resetting it
    // again after a test that closed the tab does nothing.
    void TearDown() override
    {
        view.reset();
        setProWebPageFactory(std::move(oldFactory));
        UserInfoMag::instance().setToken(oldToken);
        if (hadWeb)
            qputenv(webEnv.constData(), oldWeb);
        else
            qunsetenv(webEnv.constData());
        SkinMgr::setSkinIndex(0);
    }
    // The view needs a size and must be shown: the cover test checks geometry, and isVisible() is
    // false for widgets in a hidden parent.
    BrowserProPage* make()
    {
        view = std::make_unique<ProView>(kProUrl, nullptr, [this](const QString& u) { opened << u; });
        view->resize(414, 600);
        view->show();
        return page();
    }
    // The cast holds because SetUp installs a factory that makes this page type.
    BrowserProPage* page() const { return static_cast<BrowserProPage*>(view->page()); }
    // Created, with the calls that follow creation delivered, then the record cleared.
    void waitCreated()
    {
        // Readiness alone is not enough, since further calls follow creation. Waiting for the
        // popup call and a short pause lets them arrive before the record is cleared, so tests can
        // count from zero. It can't finish while holdCreate is set.
        WAIT_UNTIL(page()->isReady());
        WAIT_UNTIL(backend.count(QStringLiteral("setRoutePopupsToApp")) == 1);
        QTest::qWait(30);
        backend.calls.clear();
    }
    qint64 id() const { return page()->controller()->browserId(); }
    // Adds the browser id to each event, so it may only be used once the browser exists.
    void raise(const QString& event, QVariantMap args)
    {
        args.insert(QStringLiteral("browserId"), id());
        backend.raise(event, args);
    }
    // Each recorded call is a list of browser id and script text; this keeps the text, in call
    // order.
    QStringList scripts() const
    {
        QStringList out;
        for (const QVariant& a : backend.argsOf(QStringLiteral("executeJavaScript")))
            out << a.toList().value(1).toString();
        return out;
    }
    // The page posts on "JsApi" and the reply the app sent for it.
    QVariantList post(const QString& message, const QString& callbackId)
    {
        // Waits for the count to rise above its earlier value, so an older reply is not taken for
        // the new one. A timeout gives an empty list, which the caller's size check reports.
        const int before = backend.count(QStringLiteral("sendJavaScriptChannelCallBack"));
        raise(QStringLiteral("javascriptChannelMessage"), {{QStringLiteral("channel"), QStringLiteral("JsApi")},
                                                           {QStringLiteral("message"), message},
                                                           {QStringLiteral("callbackId"), callbackId},
                                                           {QStringLiteral("frameId"), QStringLiteral("f1")}});
        if (!QTest::qWaitFor([&] { return backend.count(QStringLiteral("sendJavaScriptChannelCallBack")) > before; }, 5000))
            return {};
        return backend.argsOf(QStringLiteral("sendJavaScriptChannelCallBack")).last().toList();
    }

    // Declared first and therefore destroyed last, so it outlives the view that talks to it.
    RecordingWebBackend backend;
    testkit::ScopedTestDirs dirs;
    QByteArray webEnv, oldWeb;
    bool hadWeb = false;
    QString oldToken;
    QStringList opened;
    ProWebPageFactory oldFactory;
    std::unique_ptr<ProView> view;
};

} // namespace

// Holds the creation reply to look at the time in between: the placeholder is shown, and a click
// on refresh is ignored because there is no browser to reload.
TEST_F(BrowserProTest, ShowsTheSpinnerUntilTheBrowserExistsThenItsView)
{
    backend.holdCreate = true;
    make();
    WAIT_UNTIL(backend.count(QStringLiteral("create")) == 1);
    EXPECT_EQ(backend.argsOf(QStringLiteral("create")).first().toString(), kProUrl + QStringLiteral("&night=0"));
    EXPECT_TRUE(page()->showingPlaceholder());
    EXPECT_FALSE(page()->isReady());
    view->refreshButton()->click();
    EXPECT_EQ(backend.count(QStringLiteral("reload")), 0) << "nothing to reload before the browser exists";
    backend.releaseCreate();
    WAIT_UNTIL(!page()->showingPlaceholder());
    EXPECT_TRUE(page()->isReady());
}

// An invalid QVariant as the reply makes creation fail.
TEST_F(BrowserProTest, AFailedCreationKeepsTheSpinnerAndRunsNothing)
{
    backend.nextCreateReply = QVariant();
    make();
    // ready() can still be null at first, so it is tested before isFailed() is called.
    WAIT_UNTIL(page()->controller()->ready() && page()->controller()->ready()->isFailed());
    // Leaves time for a script that should not be sent to show up in the record.
    QTest::qWait(30);
    EXPECT_TRUE(page()->showingPlaceholder());
    EXPECT_FALSE(page()->isReady());
    EXPECT_EQ(backend.count(QStringLiteral("executeJavaScript")), 0);
}

// The start of a load runs the identity script, which carries the token because the host matches
// the one set in SetUp. The end of the load registers the JsApi channel and then runs the script
// that defines window.QuvioApp.
TEST_F(BrowserProTest, LoadEventsRunTheIdentityTheChannelAndTheInterface)
{
    UserInfoMag::instance().setToken(QStringLiteral("tok"));
    make();
    waitCreated();
    raise(QStringLiteral("onLoadStart"), {{QStringLiteral("urlId"), QStringLiteral("https://www.quvio.test/vip_quote_board/")}});
    WAIT_UNTIL(scripts().size() == 1);
    EXPECT_TRUE(scripts()[0].contains(QStringLiteral("setJsApiCallbackData")));
    EXPECT_TRUE(scripts()[0].contains(QStringLiteral("tok"))) << "own-domain page";
    EXPECT_EQ(backend.argsOf(QStringLiteral("executeJavaScript")).first().toList().value(0).toLongLong(), id());

    raise(QStringLiteral("onLoadEnd"), {{QStringLiteral("urlId"), QStringLiteral("https://www.quvio.test/vip_quote_board/")}});
    WAIT_UNTIL(backend.count(QStringLiteral("setJavaScriptChannels")) == 1);
    EXPECT_EQ(backend.argsOf(QStringLiteral("setJavaScriptChannels")).first(),
              QVariant(QVariantList{id(), QVariantList{QStringLiteral("JsApi")}}));
    EXPECT_TRUE(page()->controller()->hasChannel(QStringLiteral("JsApi")));
    WAIT_UNTIL(scripts().size() == 2);
    EXPECT_TRUE(scripts()[1].contains(QStringLiteral("window.QuvioApp")));
}

// The identity script runs for a page on another host too, but without the account's token.
TEST_F(BrowserProTest, AForeignPageLoadGetsNoToken)
{
    UserInfoMag::instance().setToken(QStringLiteral("secret-token"));
    make();
    waitCreated();
    raise(QStringLiteral("onLoadStart"), {{QStringLiteral("urlId"), QStringLiteral("https://evil.example/x")}});
    WAIT_UNTIL(scripts().size() == 1);
    EXPECT_FALSE(scripts()[0].contains(QStringLiteral("secret-token")));
}

TEST_F(BrowserProTest, ChannelMessagesAreAnsweredWithTheErrorFlagAndIds)
{
    make();
    waitCreated();
    raise(QStringLiteral("onLoadEnd"), {{QStringLiteral("urlId"), kProUrl}});
    // Messages are posted only after the channel has been registered, which happens at the end of
    // a load.
    WAIT_UNTIL(page()->controller()->hasChannel(QStringLiteral("JsApi")));

    struct Row {
        const char* name;
        QString message;
        bool error;
        QString replyHas;
    };
    // One valid call and two kinds of bad message: valid JSON that is not an object, and text that
    // can't be parsed. Both bad ones still get a reply, with the error flag set, so the page isn't
    // left waiting.
    const Row rows[] = {
        {"openUrl", QStringLiteral(R"({"method":"openUrl","args":{"url":"https://www.quvio.test/vip/x"}})"), false,
         QStringLiteral(R"({"code":200,"message":"success"})")},
        {"array", QStringLiteral("[1,2]"), true, QStringLiteral("error: 消息格式错误: 期望 Map，实际 ")},
        {"broken", QStringLiteral("{oops"), true, QStringLiteral("JSON 解析失败: ")},
    };
    int n = 0;
    for (const Row& r : rows) {
        // A new id per row shows that the reply belongs to this message. The reply holds error
        // flag, text, callback id, browser id and frame id, in that order.
        const QString cb = QStringLiteral("cb%1").arg(++n);
        const QVariantList reply = post(r.message, cb);
        ASSERT_EQ(reply.size(), 5) << r.name;
        EXPECT_EQ(reply[0].toBool(), r.error) << r.name;
        EXPECT_TRUE(reply[1].toString().contains(r.replyHas)) << r.name << " " << reply[1].toString().toStdString();
        EXPECT_EQ(reply[2].toString(), cb) << r.name;
        EXPECT_EQ(reply[3].toLongLong(), id()) << r.name;
        EXPECT_EQ(reply[4].toString(), QStringLiteral("f1")) << r.name;
    }
    // Only the valid message reached the view's open callback.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.quvio.test/vip/x")});
}

// The answer is handed to a function the page may not have. The app first evaluates a typeof check
// and runs the callback script only if the result is true.
TEST_F(BrowserProTest, AScriptWithAResultIsEvaluatedAndItsAnswerUsed)
{
    make();
    waitCreated();
    raise(QStringLiteral("onLoadEnd"), {{QStringLiteral("urlId"), kProUrl}});
    // The interface script is awaited and cleared first, or it would be counted as the callback
    // script.
    WAIT_UNTIL(scripts().size() == 1) << "the interface";
    backend.calls.clear();
    // Without the page function only the check runs.
    backend.evaluateResult = false;
    (void)post(QStringLiteral(R"({"method":"getAppUserInfos","args":{}})"), QStringLiteral("a"));
    WAIT_UNTIL(backend.count(QStringLiteral("evaluateJavascript")) == 1);
    // The check has been answered with false; the pause would reveal a script sent regardless.
    QTest::qWait(30);
    EXPECT_EQ(scripts().size(), 0);

    backend.evaluateResult = true;
    (void)post(QStringLiteral(R"({"method":"getAppUserInfos","args":{}})"), QStringLiteral("b"));
    WAIT_UNTIL(scripts().size() == 1);
    EXPECT_TRUE(scripts()[0].startsWith(QStringLiteral("window.getAppUserInfosCallback(")));
    EXPECT_EQ(backend.argsOf(QStringLiteral("evaluateJavascript")).last().toList().value(1).toString(),
              QStringLiteral("typeof window.getAppUserInfosCallback === 'function'"));
}

TEST_F(BrowserProTest, RefreshReloadsAndClosingTheTabClosesTheBrowser)
{
    make();
    waitCreated();
    // Read before the view is destroyed, since id() goes through the page.
    const qint64 browser = id();
    view->refreshButton()->click();
    WAIT_UNTIL(backend.count(QStringLiteral("reload")) == 1);
    EXPECT_EQ(backend.argsOf(QStringLiteral("reload")).first().toLongLong(), browser);
    view.reset();
    WAIT_UNTIL(backend.count(QStringLiteral("close")) == 1);
    EXPECT_EQ(backend.argsOf(QStringLiteral("close")).first().toLongLong(), browser);
}

// The tab is gone before the browser has an id to close. When creation completes later, the
// browser must still be closed, or it would stay open without an owner, and no script may run in
// it.
TEST_F(BrowserProTest, ATabClosedWhileTheBrowserIsMadeClosesItWhenItArrives)
{
    backend.holdCreate = true;
    make();
    WAIT_UNTIL(backend.count(QStringLiteral("create")) == 1);
    view.reset();
    backend.releaseCreate();
    WAIT_UNTIL(backend.count(QStringLiteral("close")) == 1);
    QTest::qWait(30);
    EXPECT_EQ(backend.count(QStringLiteral("executeJavaScript")), 0);
}

// Follows the cover through its states: Loading at first, Failed when the load ends with an error,
// and None after a retry that works.
TEST_F(BrowserProTest, AProPageThatCannotLoadShowsTheFailedStateUnderTheRefreshButton)
{
    make();
    waitCreated();
    webpane::PageCover* cover = page()->cover();
    EXPECT_EQ(cover->face(), webpane::PageCover::Face::Loading);
    // The address the view really loaded, used as both urlId and failedUrl so the failure concerns
    // the page itself.
    const QString loaded = view->loadedUrl();
    raise(QStringLiteral("onLoadStart"), {{"urlId", loaded}});
    // The service answered 404 with a JSON body: that text is no page to show.
    raise(QStringLiteral("onLoadEnd"), {{"urlId", loaded}, {"failedUrl", loaded}, {"errorCode", 404}});
    QTRY_COMPARE(cover->face(), webpane::PageCover::Face::Failed);
    EXPECT_TRUE(cover->isVisible());
    // The cover fills the page's whole area, hiding the error body, while the refresh button stays
    // visible.
    EXPECT_EQ(cover->geometry(), page()->widget()->rect());
    EXPECT_TRUE(view->refreshButton()->isVisible());

    cover->retryButton()->click();
    // Retry loads the address again with loadUrl instead of reload, and does so exactly once.
    QTRY_COMPARE(backend.argsOf(QStringLiteral("loadUrl")), (QList<QVariant>{QVariantList{id(), loaded}}));
    raise(QStringLiteral("onLoadStart"), {{"urlId", loaded}});
    raise(QStringLiteral("onLoadEnd"), {{"urlId", loaded}});
    QTRY_COMPARE(cover->face(), webpane::PageCover::Face::None);
    EXPECT_FALSE(cover->isVisible());
}

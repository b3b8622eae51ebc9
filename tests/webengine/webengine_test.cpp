// The browser engine behind the webpane channel, against pages quvio-sim serves in process.
#include "support/recordingwebbackend.h"

#include "sim/simserver.h"
#include "webengine/webenginehost.h"
#include "webpane/pagecover.h"
#include "webpane/webview.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewmanager.h"
#include "webpane/webviewpanel.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTcpServer>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

using testsupport::FakeWebAuth;
using webpane::WebViewPanel;

namespace {

// An upper bound in milliseconds. The polling macros return as soon as their condition holds, so
// the full time is spent only when a test fails.
constexpr int kPageWait = 15000;

// Gives each test its own simulator, engine host and window. The web view manager and the
// environment are shared by the whole process, so they are reset or restored around each test.
class WebEngineSim : public ::testing::Test {
protected:
    sim::SimServer server;
    std::unique_ptr<webengine::WebEngineHost> host;
    FakeWebAuth auth;
    QWidget window;
    QByteArray savedDomain;
    bool hadDomain = false;

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.identity().grant("tok-1", QStringLiteral("u1"));
        // qgetenv gives an empty array for an unset variable and for an empty one, so this flag is
        // what lets TearDown choose between restoring and unsetting.
        hadDomain = qEnvironmentVariableIsSet("QUVIO_COOKIE_DOMAIN");
        savedDomain = qgetenv("QUVIO_COOKIE_DOMAIN");
        // The simulator's pages come from the loopback address, and a login cookie set for another
        // domain would not be sent to them.
        qputenv("QUVIO_COOKIE_DOMAIN", "127.0.0.1");
        webpane::WebviewManager::instance().resetForTests();
        host = std::make_unique<webengine::WebEngineHost>();
        host->install();
        window.resize(800, 600);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.show();
    }
    void TearDown() override
    {
        // Panels go first, while the host still exists, because the window outlives this method.
        // Only direct children are collected: a panel nested in another would be deleted by its
        // parent and then again by the list.
        qDeleteAll(window.findChildren<WebViewPanel*>(Qt::FindDirectChildrenOnly));
        // Runs the event loop so that closing work queued by the deleted panels is delivered
        // before the host goes.
        QTest::qWait(20);
        host.reset();
        webpane::WebviewManager::instance().resetForTests();
        if (hadDomain)
            qputenv("QUVIO_COOKIE_DOMAIN", savedDomain);
        else
            qunsetenv("QUVIO_COOKIE_DOMAIN");
    }

    // Any address already in the options is overwritten, since the path is joined to the
    // simulator's base. The window owns the panel, and TearDown deletes it if the test has not.
    WebViewPanel* open(const QString& path, WebViewPanel::Options o = {})
    {
        o.url = server.httpBase() + path;
        auto* panel = new WebViewPanel(std::move(o), &window);
        window.layout()->addWidget(panel);
        return panel;
    }
    // Asks the simulator afresh on each call, which lets the polling macros repeat it until the
    // page's report arrives.
    ordered_json report(const char* page, const char* key)
    {
        return server.webPages().lastReport(QString::fromLatin1(page), QString::fromLatin1(key));
    }
    // Runs a script in the page and waits for its value.
    QVariant evaluate(webpane::WebViewController* c, const QString& script)
    {
        QVariant out;
        bool done = false;
        c->evaluateJavascript(script, &window, [&](const QVariant& v) { out = v; done = true; });
        // A fatal assertion cannot be used in a function that returns a value, so a timeout is
        // recorded here and the caller gets an invalid QVariant.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kPageWait));
        return out;
    }
};

} // namespace

TEST_F(WebEngineSim, PageGetsTheMarkerAndTheDarkModePush)
{
    WebViewPanel* panel = open(QStringLiteral("/?quvio_desktop=1"));
    QTRY_VERIFY_WITH_TIMEOUT(report("vip", "marker") == "object", kPageWait);
    QTRY_VERIFY_WITH_TIMEOUT(report("vip", "dark") == false, kPageWait);
    EXPECT_FALSE(panel->showingPlaceholder());
    QTRY_COMPARE_WITH_TIMEOUT(panel->cover()->face(), webpane::PageCover::Face::None, kPageWait);
    EXPECT_EQ(host->browserCount(), 1);
    // The login cookie and page storage stay in memory.
    EXPECT_TRUE(host->profile()->isOffTheRecord());
    EXPECT_EQ(host->profile()->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
    delete panel;
    // The browser closes some time after its panel is deleted, so the count is polled rather than
    // read once.
    QTRY_COMPARE(host->browserCount(), 0);
}

TEST_F(WebEngineSim, CaptchaResultReachesTheVerifyCallbackAndThePageHearsTheAnswer)
{
    // Starts as JSON null, so the wait for an object below ends only when the callback has stored
    // a message.
    ordered_json got;
    WebViewPanel::Options o;
    o.onVerifyCallback = [&](const ordered_json& m) { got = m; };
    open(QStringLiteral("/files/quvioclient/config/index.html?port=0"), std::move(o));
    QTRY_VERIFY_WITH_TIMEOUT(got.is_object(), kPageWait);
    EXPECT_EQ(got["ret"], 0);
    ASSERT_TRUE(got["ticket"].is_string());
    ASSERT_TRUE(got["randstr"].is_string());
    QTRY_VERIFY_WITH_TIMEOUT(report("captcha", "answer").is_object(), kPageWait);
    EXPECT_EQ(report("captcha", "answer")["flag"], true);
    // The result is a string with single quotes, which is not valid JSON, so it is compared as
    // text and not parsed.
    EXPECT_EQ(report("captcha", "answer")["result"], "{'code':'200','message':'verification callback received'}");
    // The simulator has to accept the pair, which shows that both values came through the callback
    // unchanged and are not just two strings.
    EXPECT_TRUE(server.webPages().takeTicket(QString::fromStdString(got["ticket"].get<std::string>()),
                                             QString::fromStdString(got["randstr"].get<std::string>())));
}

TEST_F(WebEngineSim, TwoPostsOnOneChannelGetTheirOwnAnswers)
{
    WebViewPanel* panel = open(QStringLiteral("/files/quvioclient/dist/feedback/index.html?dark=0"));
    QStringList ids;
    webpane::WebViewController* c = panel->controller();
    QTRY_VERIFY_WITH_TIMEOUT(c->isCreated(), kPageWait);
    // The answer depends on the message: one that starts with a brace gets false and code 200,
    // another gets true and code 500. Passing back the message's own callback and frame ids ties
    // each answer to its post.
    c->setJavaScriptChannels({webpane::JavascriptChannel{QStringLiteral("FeedbackBridge"), [&](const webpane::JavascriptMessage& m) {
                                                             ids << m.callbackId;
                                                             const bool ok = m.message.startsWith(QLatin1Char('{'));
                                                             c->sendJavaScriptChannelCallBack(!ok, ok ? QStringLiteral("{\"code\":200}") : QStringLiteral("{\"code\":500}"),
                                                                                              m.callbackId, m.frameId);
                                                         }}});
    // Only the bad answer is waited for. The good one is read at once below, so it must have been
    // reported by then.
    QTRY_VERIFY_WITH_TIMEOUT(report("feedback", "answerBad").is_object(), kPageWait);
    EXPECT_EQ(report("feedback", "answer")["result"], "{\"code\":200}");
    EXPECT_EQ(report("feedback", "answer")["flag"], false);
    EXPECT_EQ(report("feedback", "answerBad")["result"], "{\"code\":500}");
    ASSERT_EQ(ids.size(), 2);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(report("feedback", "query"), "?dark=0");
}

TEST_F(WebEngineSim, SignedInCookieReachesThePageAndLeavesWithTheLogout)
{
    // The token is set before the panel opens, so the first page load can already carry the
    // cookie.
    auth.setToken(QStringLiteral("tok-1"));
    WebViewPanel::Options o;
    o.vipAuth = true;
    WebViewPanel* panel = open(QStringLiteral("/?quvio_desktop=1"), std::move(o));
    // The cookie is set as soon as the browser exists, so the page the user sees is the signed-in one.
    QTRY_VERIFY_WITH_TIMEOUT(report("vip", "load")["account"] == "已登录：u1", kPageWait);
    EXPECT_TRUE(server.webPages().getsOf(QStringLiteral("/")).last().cookie.contains("x-token=tok-1"));
    // Counts the requests made while signed in, so that a larger number later proves the logout
    // caused a new load.
    const int before = int(server.webPages().getsOf(QStringLiteral("/")).size());
    EXPECT_EQ(evaluate(panel->controller(), QStringLiteral("window.u_token")).toString(), QStringLiteral("tok-1"));

    // Without this the wait for a load report after the logout would be met at once by the
    // signed-in one.
    server.webPages().reports.clear();
    // An empty token is the logout.
    auth.setToken({});
    QTRY_VERIFY_WITH_TIMEOUT(server.webPages().getsOf(QStringLiteral("/")).size() > before, kPageWait);
    EXPECT_FALSE(server.webPages().getsOf(QStringLiteral("/")).last().cookie.contains("x-token"));
    QTRY_VERIFY_WITH_TIMEOUT(report("vip", "load").is_object(), kPageWait);
    EXPECT_EQ(report("vip", "load")["account"], "未登录");
    EXPECT_EQ(report("vip", "load")["u_token"], nullptr);
    EXPECT_FALSE(evaluate(panel->controller(), QStringLiteral("document.cookie")).toString().contains(QStringLiteral("x-token")));
    // getItem gives null only for a missing key, so this fails if the token was merely blanked.
    EXPECT_TRUE(evaluate(panel->controller(), QStringLiteral("localStorage.getItem('x-token') === null")).toBool());
}

TEST_F(WebEngineSim, PageThatCannotLoadShowsTheAppsFailedStateAndRetryLoadsItAgain)
{
    // A port nobody listens on.
    quint16 refusedPort = 0;
    {
        // Listening without a port number lets the system pick a free one. The probe closes at the
        // end of the block, and connections to that port are then refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        refusedPort = probe.serverPort();
    }
    // One address gets a reply with an error status and the other gets none, yet both must end on
    // the same failed cover.
    const struct {
        const char* name;
        QString url;
    } cases[] = {
        {"an HTTP error whose body is bare JSON", server.httpBase() + QStringLiteral("/pro/no-such-page")},
        {"no answer", QStringLiteral("http://127.0.0.1:%1/").arg(refusedPort)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WebViewPanel::Options o;
        o.url = c.url;
        // Built without open(), which would put the simulator's base in front of these complete
        // addresses.
        auto* panel = new WebViewPanel(std::move(o), &window);
        window.layout()->addWidget(panel);
        QTRY_COMPARE_WITH_TIMEOUT(panel->cover()->face(), webpane::PageCover::Face::Failed, kPageWait);
        EXPECT_TRUE(panel->cover()->isVisible());
        EXPECT_EQ(panel->cover()->geometry(), panel->rect());
        EXPECT_EQ(panel->cover()->failedUrl(), c.url);
        // "重试" asks for the same address again, which fails again.
        panel->cover()->retryButton()->click();
        // Checked without waiting: the click must leave the failed face at once, or the next wait
        // would pass on the old failure.
        EXPECT_EQ(panel->cover()->face(), webpane::PageCover::Face::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(panel->cover()->face(), webpane::PageCover::Face::Failed, kPageWait);
        delete panel;
    }
}

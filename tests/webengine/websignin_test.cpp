// The browser sign-in road with the embedded engine standing in for the system browser: the
// simulator's sign-in page takes a test account and calls the app's scheme back with a code
// the user centre exchanges for a working token.
#include "sim/accountservice.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

constexpr int kPageWait = 15000;

// Catches the app-scheme callback as the system would hand it to the app.
class BrowserPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QList<QUrl> callbacks;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (url.scheme() == QLatin1String("quviodesktop")) {
            callbacks << url;
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
};

struct Got {
    int status = 0;
    ordered_json json;
};

Got get(const QString& url, const QByteArray& token = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    if (!token.isEmpty())
        req.setRawHeader("x-token", token);
    QNetworkReply* r = nam.get(req);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
    Got g{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), corekit::parseJson(r->readAll())};
    delete r;
    return g;
}

class WebSignIn : public ::testing::Test {
protected:
    sim::SimServer server;
    sim::AccountService accounts;
    QWebEngineView view;
    BrowserPage* page = nullptr;

    void SetUp() override
    {
        sim::SimAccount a;
        a.mobile = QStringLiteral("13800000002");
        a.password = QStringLiteral("sim-pass-2");
        a.user = ordered_json{{"nick", "钻石VIP"}, {"vip_level", 3}};
        accounts.addAccount(a);
        accounts.install(server.routes());
        ASSERT_TRUE(server.start());
        page = new BrowserPage(&view);
        view.setPage(page);
        view.resize(640, 480);
        view.show();
    }

    void openAndSubmit(const QString& mobile, const QString& password)
    {
        bool loaded = false;
        QObject::connect(page, &QWebEnginePage::loadFinished, page, [&](bool ok) { loaded = ok; });
        page->load(QUrl(server.httpBase() + QStringLiteral("/login/index.html?clientid=1&redirect=quviodesktop&dark=0")));
        QTRY_VERIFY_WITH_TIMEOUT(loaded, kPageWait);
        EXPECT_EQ(page->title(), QStringLiteral("登录 Quvio"));
        page->runJavaScript(QStringLiteral("document.getElementById('mobile').value = '%1';"
                                           "document.getElementById('password').value = '%2';"
                                           "document.getElementById('submit').click();")
                                .arg(mobile, password));
    }
};

} // namespace

TEST_F(WebSignIn, TheAccountSignsInAndTheCallbackCodeBecomesAToken)
{
    openAndSubmit(QStringLiteral("13800000002"), QStringLiteral("sim-pass-2"));
    QTRY_COMPARE_WITH_TIMEOUT(page->callbacks.size(), 1, kPageWait);
    const QUrl callback = page->callbacks[0];
    EXPECT_EQ(callback.host(), QStringLiteral("login-callback"));
    const QUrlQuery query(callback);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("success")), QStringLiteral("true"));
    const QString code = query.queryItemValue(QStringLiteral("code"));
    ASSERT_FALSE(code.isEmpty());
    testkit::saveSnapshot(&view, QStringLiteral("sim_web_signin_done"));

    const Got exchanged = get(server.httpBase() + QStringLiteral("/sso_rpl_token?code=") + code);
    ASSERT_TRUE(exchanged.json.is_object() && exchanged.json.contains("data"));
    const QByteArray token = corekit::jsonString(exchanged.json["data"], "token").toUtf8();
    ASSERT_FALSE(token.isEmpty());
    const Got info = get(server.httpBase() + QStringLiteral("/userinfo"), token);
    EXPECT_EQ(info.status, 200);
    EXPECT_EQ(info.json["data"]["nick"], "钻石VIP");
    // The code counts once.
    EXPECT_EQ(get(server.httpBase() + QStringLiteral("/sso_rpl_token?code=") + code).json["status"], 1005);
}

TEST_F(WebSignIn, AWrongPasswordStaysOnThePageWithItsErrorAndCallsNothing)
{
    openAndSubmit(QStringLiteral("13800000002"), QStringLiteral("wrong"));
    QString error;
    QTRY_VERIFY_WITH_TIMEOUT((page->runJavaScript(QStringLiteral("document.getElementById('error').textContent"),
                                                  [&](const QVariant& v) { error = v.toString(); }),
                              error == QStringLiteral("账号或密码错误")),
                             kPageWait);
    EXPECT_TRUE(page->callbacks.isEmpty());
}

// The browser sign-in road with the embedded engine standing in for the system browser: the
// simulator's sign-in page takes a test account and calls the app's scheme back with a code
// the user centre exchanges for a working token.
#include "sim/accountservice.h"

#include "corekit/jsonfields.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

constexpr int kSignInWait = 15000;


// Catches the app-scheme callback as the system would hand it to the app.
class SignInBrowserPage : public QWebEnginePage {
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

struct SignInGot {
    int status = 0;
    ordered_json json;
};

SignInGot signInGet(const QString& url, const QByteArray& token = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    if (!token.isEmpty())
        req.setRawHeader("x-token", token);
    QNetworkReply* r = nam.get(req);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
    SignInGot g{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), corekit::parseJson(r->readAll())};
    delete r;
    return g;
}

// Stands in for the app's scheme handler: the engine hands an address of a scheme it does
// not know to the desktop.
class SchemeCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class WebSignIn : public ::testing::Test {
protected:
    sim::SimServer server;
    sim::AccountService& accounts = server.accounts();
    std::unique_ptr<QWebEngineView> view;
    SignInBrowserPage* page = nullptr;
    bool loaded = false;
    QString error;
    SchemeCatcher catcher;

    void SetUp() override
    {
        sim::SimAccount a;
        a.mobile = QStringLiteral("13800000002");
        a.password = QStringLiteral("sim-pass-2");
        a.user = ordered_json{{"nick", "钻石VIP"}, {"vip_level", 3}};
        accounts.addAccount(a);
        ASSERT_TRUE(server.start());
        view = std::make_unique<QWebEngineView>();
        page = new SignInBrowserPage(view.get());
        view->setPage(page);
        QObject::connect(page, &QWebEnginePage::loadFinished, page, [this](bool ok) { loaded = ok; });
        view->resize(640, 480);
        view->show();
        QDesktopServices::setUrlHandler(QStringLiteral("quviodesktop"), &catcher, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("quviodesktop"));
        delete page;
        view.reset();
    }
    // The callbacks the app would get, however the engine hands them out.
    [[nodiscard]] QList<QUrl> callbacks() const { return page->callbacks + catcher.urls; }

    void openAndSubmit(const QString& mobile, const QString& password)
    {
        loaded = false;
        page->load(QUrl(server.httpBase() + QStringLiteral("/login/index.html?clientid=1&redirect=quviodesktop&dark=0")));
        QTRY_VERIFY_WITH_TIMEOUT(loaded, kSignInWait);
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
    // The page opens the callback (the desktop's scheme handler gets it) and offers it as a
    // link; the engine reports the navigation one way or the other, so read the link too.
    QString offered;
    QTRY_VERIFY_WITH_TIMEOUT((page->runJavaScript(QStringLiteral("(document.getElementById('done') || {}).href || ''"),
                                                  [this](const QVariant& v) { error = v.toString(); }),
                              error.startsWith(QLatin1String("quviodesktop:"))),
                             kSignInWait);
    offered = error;
    const QUrl callback = callbacks().isEmpty() ? QUrl(offered) : callbacks()[0];
    EXPECT_EQ(callback.host(), QStringLiteral("login-callback"));
    const QUrlQuery query(callback);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("success")), QStringLiteral("true"));
    const QString code = query.queryItemValue(QStringLiteral("code"));
    ASSERT_FALSE(code.isEmpty());
    testkit::saveSnapshot(view.get(), QStringLiteral("sim_web_signin_done"));

    const SignInGot exchanged = signInGet(server.httpBase() + QStringLiteral("/sso_rpl_token?code=") + code);
    ASSERT_TRUE(exchanged.json.is_object() && exchanged.json.contains("data"));
    const QByteArray token = corekit::jsonfield::stringOf(exchanged.json["data"], "token").value_or(QString()).toUtf8();
    ASSERT_FALSE(token.isEmpty());
    const SignInGot info = signInGet(server.httpBase() + QStringLiteral("/userinfo"), token);
    EXPECT_EQ(info.status, 200);
    EXPECT_EQ(info.json["data"]["nick"], "钻石VIP");
    // The code counts once.
    EXPECT_EQ(signInGet(server.httpBase() + QStringLiteral("/sso_rpl_token?code=") + code).json["status"], 1005);
}

TEST_F(WebSignIn, AWrongPasswordStaysOnThePageWithItsErrorAndCallsNothing)
{
    openAndSubmit(QStringLiteral("13800000002"), QStringLiteral("wrong"));
    QTRY_VERIFY_WITH_TIMEOUT((page->runJavaScript(QStringLiteral("document.getElementById('error').textContent"),
                                                  [this](const QVariant& v) { error = v.toString(); }),
                              error == QStringLiteral("账号或密码错误")),
                             kSignInWait);
    EXPECT_TRUE(callbacks().isEmpty());
}

#include "websignin_test.moc"

#include "accounttestutil.h"
#include "fakeservice.h"

#include "app/account/loginmanager.h"
#include "app/account/loginrequestmag.h"
#include "app/account/userinfomag.h"
#include "platform/fake/fakeplatform.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;
using accounttest::js;

namespace {
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

TEST(ProtocolUrl, CallbackParsing)
{
    struct Row { const char* url; bool isCallback; bool success; std::optional<QString> code; };
    const Row rows[] = {
        {"quviodesktop://login-callback?success=true&code=X", true, true, QStringLiteral("X")},
        {"quviodesktop://LOGIN-CALLBACK?success=TRUE&code=a%20b", true, true, QStringLiteral("a b")},
        {"quviodesktop://login-callback?success=false&code=Y", true, false, QStringLiteral("Y")},
        {"quviodesktop://login-callback?success=true", true, true, std::nullopt},
        {"quviodesktop://other?success=true&code=X", false, false, std::nullopt},
        {"https://login-callback?success=true&code=X", false, false, std::nullopt},
        {"not a url at all", false, false, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        const auto m = MyProtocolHandler::parseCallback(QString::fromUtf8(r.url));
        ASSERT_EQ(m.has_value(), r.isCallback);
        if (m) {
            EXPECT_EQ(m->success, r.success);
            EXPECT_EQ(m->token, r.code);
        }
    }
    EXPECT_EQ(MyProtocolHandler::windowsCommandData(QStringLiteral("C:\\Apps\\x.exe")),
              QStringLiteral("\"C:\\\\Apps\\\\x.exe\" \"%1\""));
    EXPECT_EQ(MyProtocolHandler::desktopExecLine(QStringLiteral("/opt/my app/run$x")),
              QStringLiteral("\"/opt/my app/run\\\\$x\" %u"));
    EXPECT_TRUE(MyProtocolHandler::desktopExecLine(QStringLiteral("/bad\npath")).isEmpty());
}

TEST(ProtocolRegistration, LinuxHandlerIsWrittenAndMadeDefaultWithArgv)
{
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fake(dirs.root());
    MyProtocolHandler::setExecutablePath(QStringLiteral("/opt/orvanta/orvanta_app"));
    QString defaultHandler;
    fake.processes->respond = [&](const platform::fake::FakeProcessLauncher::Call& c) {
        platform::ProcessResult r;
        r.started = true;
        r.exitCode = 0;
        if (c.arguments.value(0) == QLatin1String("default"))
            defaultHandler = c.arguments.value(1);
        if (c.arguments.value(0) == QLatin1String("query"))
            r.standardOutput = defaultHandler.toUtf8() + "\n";
        return r;
    };
    QObject ctx;
    std::optional<bool> handedOver;
    MyProtocolHandler::registerProtocol({}, &ctx, [&](bool h) { handedOver = h; });
    QTRY_VERIFY(handedOver.has_value());
    EXPECT_FALSE(*handedOver);
    ASSERT_EQ(fake.processes->calls.size(), 1);
    EXPECT_EQ(fake.processes->calls[0].program, QStringLiteral("xdg-mime"));
    EXPECT_EQ(fake.processes->calls[0].arguments,
              (QStringList{QStringLiteral("default"), MyProtocolHandler::kDesktopFile,
                           QStringLiteral("x-scheme-handler/quviodesktop")}));
    QFile f(MyProtocolHandler::desktopFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/orvanta/orvanta_app\" %u")));
    EXPECT_TRUE(text.contains(QStringLiteral("MimeType=x-scheme-handler/quviodesktop;")));
    EXPECT_TRUE(f.fileName().startsWith(dirs.root())) << "per-user handler";

    // Second start: already registered, only the query runs.
    fake.processes->calls.clear();
    handedOver.reset();
    MyProtocolHandler::registerProtocol({}, &ctx, [&](bool h) { handedOver = h; });
    QTRY_VERIFY(handedOver.has_value());
    ASSERT_EQ(fake.processes->calls.size(), 1);
    EXPECT_EQ(fake.processes->calls[0].arguments.value(0), QStringLiteral("query"));
    MyProtocolHandler::setExecutablePath({});
}

// Run only as the second process of the hand-over test below.
TEST(HandOverChild, SendsItsCallbackUrl)
{
    const QString url = qEnvironmentVariable("ORVANTA_HANDOVER_URL");
    if (url.isEmpty())
        GTEST_SKIP() << "second-process half of BrowserLogin.SecondProcessHandsOverTheCallback";
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fake(dirs.root());
    QObject ctx;
    std::optional<bool> handedOver;
    MyProtocolHandler::registerProtocol({url}, &ctx, [&](bool h) { handedOver = h; },
                                        quint16(qEnvironmentVariableIntValue("ORVANTA_HANDOVER_PORT")));
    QTRY_VERIFY_WITH_TIMEOUT(handedOver.has_value(), 10000);
    ::exit(*handedOver ? 0 : 3);
}

TEST(BrowserLogin, SecondProcessHandsOverTheCallback)
{
    accounttest::StoreFixture store;
    accounttest::FakeService service;
    UserInfoMag users;
    LoginRequestMag requests(&users);
    SingleInstanceApp guard;
    const quint16 port = freePort();
    ASSERT_TRUE(guard.ensureSingleInstance(port));
    SingleInstanceApp other;
    EXPECT_FALSE(other.ensureSingleInstance(port)) << "a second instance finds the port taken";

    QList<QUrl> opened;
    LoginManager::setUrlLauncher({[](const QUrl&) { return true; }, [&](const QUrl& u) { opened << u; return true; }});
    LoginManager manager(&requests);
    std::optional<LoginResultModel> result;
    manager.login([&](std::optional<LoginResultModel> r, const QString&) { result = r; });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].toString().endsWith(QStringLiteral("/login/index.html?clientid=1&redirect=quviodesktop&dark=1")));

    service.replies << accounttest::ok(js(R"({"token":"sso-token"})")) << accounttest::ok(accounttest::user(R"({"token":null})"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANTA_HANDOVER_URL"), QStringLiteral("quviodesktop://login-callback?success=true&code=X"));
    env.insert(QStringLiteral("ORVANTA_HANDOVER_PORT"), QString::number(port));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=HandOverChild.*")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QSignalSpy finished(&child, &QProcess::finished);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    QTRY_VERIFY_WITH_TIMEOUT(users.hasUser(), 10000);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->success);
    EXPECT_EQ(result->token, QStringLiteral("X"));
    ASSERT_GE(service.sent.size(), 2);
    EXPECT_TRUE(service.sent[0].url.endsWith(QStringLiteral("/sso_rpl_token")));
    EXPECT_EQ(service.sent[0].params["code"], "X");
    EXPECT_EQ(users.token(), QStringLiteral("sso-token"));
    MyProtocolHandler::clearLoginCallback();
    LoginManager::setUrlLauncher({});
}

TEST(BrowserLogin, BrowserThatCannotOpenFailsAndACodelessCallbackWaits)
{
    accounttest::StoreFixture store;
    accounttest::FakeService service;
    UserInfoMag users;
    LoginRequestMag requests(&users);
    LoginManager::setUrlLauncher({[](const QUrl&) { return false; }, [](const QUrl&) { return false; }});
    LoginManager manager(&requests);
    QString error;
    manager.login([&](std::optional<LoginResultModel> r, const QString& e) { EXPECT_FALSE(r); error = e; });
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法打开浏览器: ")));

    LoginManager::setUrlLauncher({[](const QUrl&) { return true; }, [](const QUrl&) { return true; }});
    int completions = 0;
    manager.login([&](std::optional<LoginResultModel>, const QString&) { ++completions; });
    MyProtocolHandler::handleProtocol(QStringLiteral("quviodesktop://login-callback?success=true"));
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(service.sent.isEmpty());
    MyProtocolHandler::handleProtocol(QStringLiteral("quviodesktop://login-callback?success=false&code=late"));
    MyProtocolHandler::handleProtocol(QStringLiteral("quviodesktop://login-callback?success=true&code=later"));
    EXPECT_EQ(completions, 1) << "a completed login stays completed";
    EXPECT_EQ(service.sent.size(), 2) << "a late code is still exchanged";
    MyProtocolHandler::clearLoginCallback();
    LoginManager::setUrlLauncher({});
}

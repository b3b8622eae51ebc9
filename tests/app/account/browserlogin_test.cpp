/*
 * Follows a browser login on its way back into the running app: reading the callback url,
 * registering the url scheme on Linux, guarding the single-instance channel, and passing a url
 * from a second process to the first. Temporary folders, ScopedEnv and FakePlatform stand between
 * the tests and the real desktop. The executable path, the url launcher and the login callback are
 * set through static calls, so a test that sets them clears them before it ends. Answers arrive on
 * the event loop, which is why a lambda fills an optional and a QTRY macro waits for it.
 * BrowserLogin joins the parts with LoginManager and a queue of service replies.
 */
#include "accounttestutil.h"
#include "fakeservice.h"

#include "app/account/loginmanager.h"
#include "app/account/loginrequestmag.h"
#include "app/account/userinfomag.h"
#include "platform/fake/fakeplatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace app;
using accounttest::js;

namespace {

// Sets environment variables for one test and puts them back.
class ScopedEnv {
public:
    // Each call saves the value it replaces, so setting one name several times is allowed. The
    // single-instance test moves XDG_RUNTIME_DIR from runA to runB and back this way.
    void set(const char* name, const QString& value)
    {
        // The old value must be read before qputenv overwrites it. qgetenv gives an empty array
        // both for an unset and for an empty variable, so the separate flag is what tells them
        // apart on restore.
        m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        // Restored newest first, so that a name set more than once ends at its first saved value.
        // After runA, runB, runA the steps back are runB, runA and then the value from before the
        // test.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->had)
                qputenv(it->name.constData(), it->value);
            else
                qunsetenv(it->name.constData());
        }
    }

private:
    struct Saved { QByteArray name; QByteArray value; bool had; };
    std::vector<Saved> m_saved;
};

bool writeText(const QString& path, const QString& text)
{
    // The rows name files in folders that do not exist yet, such as data/applications, and
    // QFile::open creates no folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

// The ids are a semicolon-separated list in order of preference, so "other.desktop;ours;" asks for
// other.desktop first.
QString mimeappsList(const QString& ids)
{
    return QStringLiteral("[Default Applications]\nx-scheme-handler/quviodesktop=") + ids + QStringLiteral("\n");
}

// Only the permission bits are kept, so the result compares directly with 0600. A failed stat
// gives 0, which no expected mode here matches.
mode_t fileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

} // namespace

TEST(ProtocolUrl, CallbackParsing)
{
    struct Row { const char* url; bool isCallback; bool success; std::optional<QString> code; };
    // A callback needs both the quviodesktop scheme and the login-callback host. The host and the
    // success value are matched without regard to case, and the code is percent-decoded, so a%20b
    // gives "a b". A missing code still makes a callback, with an empty optional as its token,
    // while a foreign host or scheme gives no result at all.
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
    // The Windows command doubles each backslash and quotes both the program and the %1
    // placeholder, so C:\Apps\x.exe is written as "C:\\Apps\\x.exe" "%1".
    EXPECT_EQ(MyProtocolHandler::windowsCommandData(QStringLiteral("C:\\Apps\\x.exe")),
              QStringLiteral("\"C:\\\\Apps\\\\x.exe\" \"%1\""));
    // Exec values are escaped twice: quoting turns $ into \$, and the string rule of desktop files
    // then doubles that backslash, giving run\\$x inside the quotes.
    EXPECT_EQ(MyProtocolHandler::desktopExecLine(QStringLiteral("/opt/my app/run$x")),
              QStringLiteral("\"/opt/my app/run\\\\$x\" %u"));
    // A line break would end the Exec key early and start a new line in the desktop file, so such
    // a path yields an empty line instead.
    EXPECT_TRUE(MyProtocolHandler::desktopExecLine(QStringLiteral("/bad\npath")).isEmpty());
}

// Takes a first start from an unregistered state to a registered one, then starts again to show
// that the files left behind are enough to decide that nothing needs doing.
TEST(ProtocolRegistration, LinuxHandlerIsWrittenAndMadeDefaultWithArgv)
{
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fake(dirs.root());
    MyProtocolHandler::setExecutablePath(QStringLiteral("/opt/orvanta/orvanta_app"));
    ScopedEnv env;
    // The system-wide lookup folders are moved under the test root as well, so handlers installed
    // on the machine running the test cannot change the outcome.
    env.set("XDG_CONFIG_DIRS", dirs.root() + QStringLiteral("/etc-xdg"));
    env.set("XDG_DATA_DIRS", dirs.root() + QStringLiteral("/usr-share"));
    // xdg-mime default writes the user's mimeapps.list, as the real one does.
    fake.processes->respond = [&](const platform::fake::FakeProcessLauncher::Call& c) {
        platform::ProcessResult r;
        r.started = true;
        r.exitCode = 0;
        // This write is what lets the second start below find itself registered. The arguments are
        // "default", the desktop file and the scheme type, so value(1) is the id to put in the
        // list.
        if (c.arguments.value(0) == QLatin1String("default"))
            writeText(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"),
                      mimeappsList(c.arguments.value(1) + QLatin1Char(';')));
        return r;
    };
    QObject ctx;
    // An empty optional means the callback has not run yet, which a plain bool could not tell
    // apart from the answer false.
    std::optional<bool> handedOver;
    MyProtocolHandler::registerProtocol({}, &ctx, [&](bool h) { handedOver = h; });
    QTRY_VERIFY(handedOver.has_value());
    // There is no callback url among the arguments, so nothing is handed over and this process
    // carries on as the app.
    EXPECT_FALSE(*handedOver);
    ASSERT_EQ(fake.processes->calls.size(), 1);
    EXPECT_EQ(fake.processes->calls[0].program, QStringLiteral("xdg-mime"));
    EXPECT_EQ(fake.processes->calls[0].arguments,
              (QStringList{QStringLiteral("default"), MyProtocolHandler::kDesktopFile,
                           QStringLiteral("x-scheme-handler/quviodesktop")}));
    QFile f(MyProtocolHandler::desktopFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=/opt/orvanta/orvanta_app %u\n"))) << "a plain path unquoted";
    // The line breaks on both sides pin the whole line, so extra text before or after the name
    // would fail the check.
    EXPECT_TRUE(text.contains(QStringLiteral("\nName[zh_CN]=Quvio桌面端\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("MimeType=x-scheme-handler/quviodesktop;")));
    EXPECT_TRUE(f.fileName().startsWith(dirs.root())) << "per-user handler";

    // Second start: already registered, decided from the files, no process at all.
    fake.processes->calls.clear();
    // Without the reset the wait below would pass at once on the answer of the first start.
    handedOver.reset();
    MyProtocolHandler::registerProtocol({}, &ctx, [&](bool h) { handedOver = h; });
    QTRY_VERIFY(handedOver.has_value());
    EXPECT_TRUE(fake.processes->calls.isEmpty());
    MyProtocolHandler::setExecutablePath({});
}

// The registration check reads the handler file and the mimeapps.list files by the
// freedesktop lookup; only a missing or foreign default starts xdg-mime.
TEST(ProtocolRegistration, MissingOrForeignDefaultIsRegisteredAndAPresentOneStartsNoProcess)
{
    // A file entry named "stale" is not a path. It tells the loop to change the executable path,
    // so that the handler file already on disk no longer fits.
    struct Row {
        const char* name;
        QList<QPair<const char*, QString>> files; // path under the test root -> text
        const char* desktop;                      // XDG_CURRENT_DESKTOP
        bool registers;
    };
    const QString ours = MyProtocolHandler::kDesktopFile;
    const QString other = QStringLiteral("[Desktop Entry]\nType=Application\nName=Other\nExec=other %u\n");
    // The first id in the list whose desktop file is installed wins. With "other.desktop;ours;"
    // and other.desktop present the default is foreign and xdg-mime runs; with
    // "gone.desktop;ours;" there is no file for gone, so ours is the default and no process
    // starts. XDG_CURRENT_DESKTOP is a colon-separated list whose names are lowercased for the
    // file name, so "ubuntu:GNOME" leads to gnome-mimeapps.list, which is read before the plain
    // list.
    const QList<Row> rows = {
        {"no mimeapps.list at all", {}, "", true},
        {"ours is the default", {{"config/mimeapps.list", mimeappsList(ours + ';')}}, "", false},
        {"a foreign handler is the default",
         {{"config/mimeapps.list", mimeappsList("other.desktop;" + ours + ';')}, {"data/applications/other.desktop", other}}, "", true},
        {"a foreign default that is not installed is skipped",
         {{"config/mimeapps.list", mimeappsList("gone.desktop;" + ours + ';')}}, "", false},
        {"ours only among the added associations",
         {{"config/mimeapps.list", "[Added Associations]\nx-scheme-handler/quviodesktop=" + ours + ";\n"}}, "", true},
        {"the user's list outranks the system's",
         {{"config/mimeapps.list", mimeappsList(ours + ';')}, {"etc-xdg/mimeapps.list", mimeappsList("other.desktop;")},
          {"data/applications/other.desktop", other}}, "", false},
        {"a system default of another app",
         {{"etc-xdg/mimeapps.list", mimeappsList("other.desktop;")}, {"usr-share/applications/other.desktop", other}}, "", true},
        {"the desktop's own list outranks the plain one",
         {{"config/mimeapps.list", mimeappsList(ours + ';')}, {"config/gnome-mimeapps.list", mimeappsList("other.desktop")},
          {"data/applications/other.desktop", other}}, "ubuntu:GNOME", true},
        {"ours in the data folder's list",
         {{"data/applications/mimeapps.list", mimeappsList(ours)}}, "", false},
        {"our handler file is written for another executable",
         {{"config/mimeapps.list", mimeappsList(ours + ';')}, {"stale", {}}}, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::ScopedTestDirs dirs;
        platform::fake::FakePlatform fake(dirs.root());
        ScopedEnv env;
        env.set("XDG_CONFIG_DIRS", dirs.root() + QStringLiteral("/etc-xdg"));
        env.set("XDG_DATA_DIRS", dirs.root() + QStringLiteral("/usr-share"));
        env.set("XDG_CURRENT_DESKTOP", QString::fromLatin1(row.desktop));
        MyProtocolHandler::setExecutablePath(QStringLiteral("/opt/orvanta/orvanta_app"));
        // Our handler file as a first registration wrote it.
        fake.processes->respond = [](const platform::fake::FakeProcessLauncher::Call&) {
            // This responder reports a started process but writes no mimeapps.list, so after the
            // setup the default is still open and only the files of the row decide it.
            platform::ProcessResult r;
            r.started = true;
            return r;
        };
        QObject ctx;
        bool finished = false;
        // Has to finish before the row's files are written: the handler file must exist for ours
        // to count as installed, and the stale row needs one written for the earlier path.
        MyProtocolHandler::registerSchemeHandler(&ctx, [&](bool) { finished = true; });
        QTRY_VERIFY(finished);
        // Forgets the xdg-mime call of the setup, so the counts below cover only the start under
        // test.
        fake.processes->calls.clear();
        for (const auto& [rel, text] : row.files) {
            if (QLatin1String(rel) == QLatin1String("stale"))
                MyProtocolHandler::setExecutablePath(QStringLiteral("/opt/orvanta-2/orvanta_app"));
            else
                ASSERT_TRUE(writeText(dirs.root() + QLatin1Char('/') + QLatin1String(rel), text));
        }

        std::optional<bool> handedOver;
        MyProtocolHandler::registerProtocol({}, &ctx, [&](bool h) { handedOver = h; });
        QTRY_VERIFY(handedOver.has_value());
        EXPECT_FALSE(*handedOver);
        if (row.registers) {
            ASSERT_EQ(fake.processes->calls.size(), 1);
            EXPECT_EQ(fake.processes->calls[0].program, QStringLiteral("xdg-mime"));
            EXPECT_EQ(fake.processes->calls[0].arguments.value(0), QStringLiteral("default"));
        } else {
            EXPECT_TRUE(fake.processes->calls.isEmpty()) << fake.processes->calls.value(0).program.toStdString();
        }
        MyProtocolHandler::setExecutablePath({});
    }
}

// Every user's app has its own channel in its own runtime folder: the second user's app
// no longer finds a machine-wide port taken, and a callback reaches the right user's app.
TEST(SingleInstance, EachRuntimeFolderHasItsOwnChannelAndASecondStartOfTheSameUserHandsOver)
{
    // Two temporary folders play the runtime folders of two users within one process.
    QTemporaryDir runA, runB;
    ::chmod(QFile::encodeName(runA.path()).constData(), 0700);
    ::chmod(QFile::encodeName(runB.path()).constData(), 0700);
    ScopedEnv env;

    // The variable is read when ensureSingleInstance runs. userA therefore binds under runA and
    // keeps that channel after the variable moves on to runB.
    env.set("XDG_RUNTIME_DIR", runA.path());
    SingleInstanceApp userA;
    ASSERT_TRUE(userA.ensureSingleInstance());
    env.set("XDG_RUNTIME_DIR", runB.path());
    SingleInstanceApp userB;
    ASSERT_TRUE(userB.ensureSingleInstance()) << "another runtime folder, another instance";

    // Mode 0600 leaves the socket to its owner, since connecting to a Unix socket on Linux needs
    // write permission on it.
    const QString socketA = runA.path() + QStringLiteral("/quvio-instance");
    EXPECT_EQ(fileMode(socketA), mode_t(0600));

    // Going back to runA also steers sendToRunningInstance below, which is called without a path
    // and so picks its channel from the environment.
    env.set("XDG_RUNTIME_DIR", runA.path());
    SingleInstanceApp secondOfA;
    EXPECT_FALSE(secondOfA.ensureSingleInstance()) << "a second start of the same user";

    QSignalSpy shownA(&userA, &SingleInstanceApp::showMainWindowRequested);
    QSignalSpy shownB(&userB, &SingleInstanceApp::showMainWindowRequested);
    QObject ctx;
    std::optional<bool> delivered;
    SingleInstanceApp::sendToRunningInstance(QStringLiteral("show_main_window"), &ctx, [&](bool ok) { delivered = ok; });
    QTRY_VERIFY(delivered.has_value());
    EXPECT_TRUE(*delivered);
    QTRY_COMPARE(shownA.size(), 1);
    // A signal that must not come cannot be waited for, so the event loop gets 50 ms in which a
    // misdirected message would show up.
    QTest::qWait(50);
    EXPECT_EQ(shownB.size(), 0);

    // Nothing listening: not delivered.
    QTemporaryDir empty;
    delivered.reset();
    SingleInstanceApp::sendToRunningInstance(QStringLiteral("show_main_window"), &ctx, [&](bool ok) { delivered = ok; },
                                             empty.path() + QStringLiteral("/quvio-instance"));
    QTRY_VERIFY(delivered.has_value());
    EXPECT_FALSE(*delivered);
}

// A socket name stays in the file system when its process dies, so its presence alone does not
// prove that an instance is running.
TEST(SingleInstance, ASocketLeftByAKilledInstanceIsTakenOver)
{
    QTemporaryDir run;
    const QString path = run.path() + QStringLiteral("/quvio-instance");
    // Bound and closed without removing the name, as a killed process leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The zeroed struct supplies the null that ends the path, since memcpy copies only the bytes
    // of the name. The path has to be shorter than sun_path for that.
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(addr.sun_path, encoded.constData(), size_t(encoded.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    // Confirms the leftover is really there; without it the takeover below would be an ordinary
    // first start.
    ASSERT_TRUE(QFileInfo::exists(path));

    SingleInstanceApp guard;
    // Binding to a name that already exists fails with "address in use", so success here means the
    // dead socket was recognised and replaced.
    ASSERT_TRUE(guard.ensureSingleInstance(path));
    QSignalSpy shown(&guard, &SingleInstanceApp::showMainWindowRequested);
    QObject ctx;
    std::optional<bool> delivered;
    // Sending over the same path shows that the guard really listens there and did not merely
    // claim the name.
    SingleInstanceApp::sendToRunningInstance(QStringLiteral("show_main_window"), &ctx, [&](bool ok) { delivered = ok; }, path);
    QTRY_VERIFY(delivered.has_value());
    EXPECT_TRUE(*delivered);
    QTRY_COMPARE(shown.size(), 1);
}

// Run only as the second process of the hand-over test below.
TEST(HandOverChild, SendsItsCallbackUrl)
{
    // The parent test sets this variable for its child only, so in an ordinary run of the whole
    // suite this test skips itself.
    const QString url = qEnvironmentVariable("ORVANTA_HANDOVER_URL");
    if (url.isEmpty())
        GTEST_SKIP() << "second-process half of BrowserLogin.SecondProcessHandsOverTheCallback";
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fake(dirs.root());
    QObject ctx;
    std::optional<bool> handedOver;
    MyProtocolHandler::registerProtocol({url}, &ctx, [&](bool h) { handedOver = h; },
                                        qEnvironmentVariable("ORVANTA_HANDOVER_CHANNEL"));
    // The answer goes back as the exit status, 0 for handed over and 3 for not. The limit of 10 s
    // lies below the 30 s the parent waits, so a child that gets no answer still ends first.
    QTRY_VERIFY_WITH_TIMEOUT(handedOver.has_value(), 10000);
    ::exit(*handedOver ? 0 : 3);
}

// Plays the whole login with a real second process. The login opens the page, the child passes the
// callback url over the channel, and this process exchanges the code for a token and then loads
// the user.
TEST(BrowserLogin, SecondProcessHandsOverTheCallback)
{
    accounttest::StoreFixture store;
    accounttest::FakeService service;
    UserInfoMag users;
    LoginRequestMag requests(&users);
    SingleInstanceApp guard;
    QTemporaryDir run;
    const QString channel = run.path() + QStringLiteral("/quvio-instance");
    ASSERT_TRUE(guard.ensureSingleInstance(channel));
    SingleInstanceApp other;
    EXPECT_FALSE(other.ensureSingleInstance(channel)) << "a second instance finds the channel taken";

    QList<QUrl> opened;
    // The second function is the one handed the page to open; it records the url instead of
    // starting a browser.
    LoginManager::setUrlLauncher({[](const QUrl&) { return true; }, [&](const QUrl& u) { opened << u; return true; }});
    LoginManager manager(&requests);
    std::optional<LoginResultModel> result;
    manager.login([&](std::optional<LoginResultModel> r, const QString&) { result = r; });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].toString().endsWith(QStringLiteral("/login/index.html?clientid=1&redirect=quviodesktop&dark=1")));

    // Queued before the child starts, because the callback can arrive as soon as the event loop
    // runs and FakeService answers an empty queue with a transport failure. Replies are taken in
    // order: first the token, then the user. The null token in the user record must not displace
    // "sso-token", which is checked at the end.
    service.replies << accounttest::ok(js(R"({"token":"sso-token"})")) << accounttest::ok(accounttest::user(R"({"token":null})"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANTA_HANDOVER_URL"), QStringLiteral("quviodesktop://login-callback?success=true&code=X"));
    env.insert(QStringLiteral("ORVANTA_HANDOVER_CHANNEL"), channel);
    child.setProcessEnvironment(env);
    // The child is this same test program, narrowed by the filter to the one test that sends the
    // url.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=HandOverChild.*")});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Waiting through a spy keeps this process's event loop running, so the guard can accept the
    // child's message. QProcess::waitForFinished would block that loop while the child waits for
    // its delivery.
    QSignalSpy finished(&child, &QProcess::finished);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    // The child may be gone before the login is complete, since the two service replies come in on
    // later turns of the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(users.hasUser(), 10000);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->success);
    // The login result carries the code from the url, "X", whereas the user store below holds the
    // token that was received for it.
    EXPECT_EQ(result->token, QStringLiteral("X"));
    ASSERT_GE(service.sent.size(), 2);
    EXPECT_TRUE(service.sent[0].url.endsWith(QStringLiteral("/sso_rpl_token")));
    EXPECT_EQ(service.sent[0].params["code"], "X");
    EXPECT_EQ(users.token(), QStringLiteral("sso-token"));
    // The launcher refers to the local list of opened urls, so it has to be dropped before this
    // function returns.
    MyProtocolHandler::clearLoginCallback();
    LoginManager::setUrlLauncher({});
}

// Covers the two ways a login gets no code: the browser does not open, which fails the login at
// once, or the callback arrives without one, which leaves the login pending.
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
    // Checked without waiting, so the failure has to be reported before login returns.
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法打开浏览器: ")));

    LoginManager::setUrlLauncher({[](const QUrl&) { return true; }, [](const QUrl&) { return true; }});
    int completions = 0;
    manager.login([&](std::optional<LoginResultModel>, const QString&) { ++completions; });
    // Success without a code gives nothing to exchange, so the login neither completes nor sends a
    // request and can still be finished by a later callback.
    MyProtocolHandler::handleProtocol(QStringLiteral("quviodesktop://login-callback?success=true"));
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(service.sent.isEmpty());
    MyProtocolHandler::handleProtocol(QStringLiteral("quviodesktop://login-callback?success=false&code=late"));
    MyProtocolHandler::handleProtocol(QStringLiteral("quviodesktop://login-callback?success=true&code=later"));
    EXPECT_EQ(completions, 1) << "a completed login stays completed";
    // FakeService records a request when it is sent but answers through a timer, and no event loop
    // runs here. The two entries are therefore one exchange for each code, the one marked
    // success=false included, with no follow-up request among them.
    EXPECT_EQ(service.sent.size(), 2) << "a late code is still exchanged";
    MyProtocolHandler::clearLoginCallback();
    LoginManager::setUrlLauncher({});
}

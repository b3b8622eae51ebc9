// A main process told to end by a signal leaves the way the tray's "退出" does: its float
// window ends with it and the crash log closes its run. Read from a real start.
#include "procinfo.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/stat.h>

#ifndef ORVANTA_APP_BINARY
#define ORVANTA_APP_BINARY ""
#endif

namespace {

// Joins the matching files in name order. A directory that does not exist yet lists nothing and a
// file that cannot be opened is skipped, so the callers can poll this while the app is still
// starting and simply find less text.
QString readAllIn(const QString& dir, const QString& pattern)
{
    QString text;
    const QDir d(dir);
    for (const QString& name : d.entryList({pattern}, QDir::Files, QDir::Name)) {
        QFile f(d.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

} // namespace

// Each round depends on its order: the simulator's ports, the app started with them, its float
// window seen and logged, and only then the signal. The checks after the signal are EXPECTs, so a
// failure there still reaches the killing of the children. A failed ASSERT before it returns from
// the whole test, and the remaining signals are not tried.
TEST(StartupSignals, TermIntAndHupQuitInOrderWithTheFloatWindowAndTheRunEndBlock)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        testkit::ScopedTestDirs dirs;
        QTemporaryDir runtime; // a channel of its own, whatever other tests run
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
        const QString support = dirs.root() + QStringLiteral("/support-app");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ORVANTA_SUPPORT_DIR"), support);
        env.insert(QStringLiteral("ORVANTA_CACHE_DIR"), dirs.cacheDir());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // These loopback addresses are only a base. The ports file read below is inserted later
        // and replaces entries of the same name, so a service it does not list keeps pointing at
        // this machine.
        for (const char* family : {"QUVIO_MAIN_URL", "QUVIO_USER_URL", "QUVIO_APPSERVER_URL", "QUVIO_FLASH_URL",
                                   "QUVIO_FLASH_EXTRAS_URL", "QUVIO_MARKET_URL", "QUVIO_LOG_URL", "QUVIO_FILES_URL"})
            env.insert(QString::fromLatin1(family), QStringLiteral("http://127.0.0.1:1"));
        env.insert(QStringLiteral("QUVIO_FLASH_WS_URL"), QStringLiteral("ws://127.0.0.1:1/"));
        // The market bootstrap must succeed before the home page (and its float window) opens.
        QProcess sim;
        const QString ports = runtime.path() + QStringLiteral("/sim.ports");
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(testkit::simulatorBinary(), {QStringLiteral("--ports-file"), ports});
        ASSERT_TRUE(sim.waitForStarted(10000));
        // The size is polled, not mere existence, because a file can exist before anything is
        // written to it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(ports).size() > 0; }, 10000)) << "the simulator wrote no ports file";
        {
            QFile f(ports);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            for (const QByteArray& line : f.readAll().split('\n')) {
                const int eq = line.indexOf('=');
                // Splits at the first "=" only, so a value may hold more of them: "A=b=c" gives A
                // and "b=c". The empty piece after a final newline has no "=" and is skipped.
                if (eq > 0)
                    env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
            }
        }
        // Stops the simulator on every way out from here, a failed ASSERT included. It is declared
        // after sim, so it is destroyed first and its reference is still valid.
        struct SimStop {
            QProcess& p;
            ~SimStop() { p.kill(); p.waitForFinished(); }
        } simStop{sim};
        QProcess app;
        // The environment is handed over by value, so this has to follow the reading of the ports
        // file.
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(ORVANTA_APP_BINARY), {});
        ASSERT_TRUE(app.waitForStarted(10000));

        // The home page opens the news float window a few seconds after its first frame.
        QList<qint64> children;
        const bool opened = QTest::qWaitFor([&] {
            // Starts afresh on each poll, so the list ends up holding only processes found in the
            // last look.
            children.clear();
            for (qint64 pid : testkit::childrenOf(app.processId())) {
                QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
                if (cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains("multi_window"))
                    children << pid; // not the background xdg-mime of a first run
            }
            return !children.isEmpty();
        }, 30000);
        if (!opened) {
            // FAIL returns at once, so the app has to be ended before it.
            app.kill();
            app.waitForFinished();
            FAIL() << "no float window came up\n" << readAllIn(support + QStringLiteral("/log"), QStringLiteral("log_*.txt")).toStdString();
        }

        // The app has taken note of its started child.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return readAllIn(support + QStringLiteral("/log"), QStringLiteral("log_*.txt")).contains(QStringLiteral("子窗口，windowId: "));
        }, 15000));
        ::kill(pid_t(app.processId()), sig);
        const bool ended = app.waitForFinished(10000);
        if (!ended)
            app.kill();
        EXPECT_TRUE(ended);
        // Qt reports CrashExit for a process that dies of a signal. NormalExit therefore shows
        // that the app handled it and exited by itself.
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "the process quit, it was not killed by the signal";
        EXPECT_EQ(app.exitCode(), 0);
        // The float window is the app's child, not this test's, so it cannot be waited for with
        // QProcess and is polled by pid. The result is kept before the SIGKILL below, which would
        // otherwise make the check pass by itself.
        const bool childrenGone = QTest::qWaitFor([&] {
            for (qint64 pid : children) {
                if (testkit::isRunning(pid))
                    return false;
            }
            return true;
        }, 2000);
        for (qint64 pid : children)
            ::kill(pid_t(pid), SIGKILL); // leave nothing running, whatever the outcome
        EXPECT_TRUE(childrenGone) << "the float window outlived the main process";

        const QString crash = readAllIn(support + QStringLiteral("/crash_logs"), QStringLiteral("crash_*"));
        EXPECT_TRUE(crash.contains(QStringLiteral("=== 应用程序关闭 ==="))) << crash.toStdString();
        const QString log = readAllIn(support + QStringLiteral("/log"), QStringLiteral("log_*.txt"));
        // The signal's number is part of the text: SIGTERM looks for one ending in 15.
        EXPECT_TRUE(log.contains(QStringLiteral("收到退出信号 %1").arg(sig)));
        EXPECT_TRUE(log.contains(QStringLiteral("关闭所有子窗口，共 1 个"))) << log.toStdString();
    }
}

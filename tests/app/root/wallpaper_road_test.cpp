// The wallpaper's road from a real start: the main window loads the watcher plug-in, the
// calendar set on the desktop is the listener's first event, and the restore program run
// beside the app is seen as a change.
#include "procinfo.h"
#include "platform/savedwallpaper.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#ifndef ORVANTA_APP_BINARY
#define ORVANTA_APP_BINARY ""
#endif
#ifndef ORVANTA_REVERTO_BINARY
#define ORVANTA_REVERTO_BINARY ""
#endif

namespace {
QString wallpaperRoadLogs(const QString& dir)
{
    QString text;
    const QDir d(dir);
    for (const QString& name : d.entryList({QStringLiteral("log_*.txt")}, QDir::Files, QDir::Name)) {
        QFile f(d.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}
} // namespace

TEST(WallpaperRoad, TheListenerGetsTheFirstEventAndARestoreIsSeen)
{
    testkit::ScopedTestDirs dirs;
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    const QString support = dirs.root() + QStringLiteral("/support-app");
    QDir().mkpath(support);
    {
        QFile store(support + QStringLiteral("/local_storage.json"));
        ASSERT_TRUE(store.open(QIODevice::WriteOnly));
        store.write(R"({"enableDesktopWallpaper": true})");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("ORVANTA_SUPPORT_DIR"), support);
    env.insert(QStringLiteral("ORVANTA_CACHE_DIR"), dirs.cacheDir());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Whatever reaches gsettings stays in memory: never this machine's desktop.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // A GNOME of the test's own: a gsettings stub first on PATH keeps what is set and reads
    // it back, as the desktop would; only a picture the desktop took reaches the registry.
    const QString bin = dirs.root() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    {
        QFile stub(bin + QStringLiteral("/gsettings"));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        stub.write("#!/bin/sh\n"
                   "case \"$1\" in\n"
                   "  set) printf '%s %s=%s\\n' \"$2\" \"$3\" \"$4\" >> \"$GS_KEPT\" ;;\n"
                   "  get) grep -F \"$2 $3=\" \"$GS_KEPT\" 2>/dev/null | tail -n 1 | sed 's/^[^=]*=//' ;;\n"
                   "  reset) printf '%s %s=%s\\n' \"$2\" \"$3\" \"''\" >> \"$GS_KEPT\" ;;\n"
                   "esac\n");
        stub.close();
        stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("GS_KEPT"), dirs.root() + QStringLiteral("/gsettings.kept"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));

    QProcess sim;
    const QString ports = runtime.path() + QStringLiteral("/sim.ports");
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(testkit::simulatorBinary(), {QStringLiteral("--ports-file"), ports});
    ASSERT_TRUE(sim.waitForStarted(10000));
    struct SimStop {
        QProcess& p;
        ~SimStop() { p.kill(); p.waitForFinished(); }
    } simStop{sim};
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(ports).size() > 0; }, 10000));
    {
        QFile f(ports);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QByteArray& line : f.readAll().split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
        }
    }

    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(ORVANTA_APP_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    QString out;
    const QString logDir = support + QStringLiteral("/log");
    const bool heard = QTest::qWaitFor([&] {
        out += QString::fromUtf8(app.readAllStandardOutput());
        return out.contains(QStringLiteral("[QUVIO] EventChannel onListen"))
            && wallpaperRoadLogs(logDir).contains(QStringLiteral("壁纸变化事件: "));
    }, 30000);
    // The listener keeps the user's picture; the restore program puts it back.
    const QString saved = support + QStringLiteral("/Pictures/Wallpapers/original/TranscodedWallpaper.png");
    const bool savedFirst = heard && QTest::qWaitFor([&] { return QFileInfo(saved).isFile(); }, 15000);
    int revertoCode = -1;
    bool restoreSeen = false;
    if (savedFirst) {
        // The composition's own change has been handled: the restore's is not dropped as part of it.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QString logs = wallpaperRoadLogs(logDir);
            const qsizetype begun = logs.count(QStringLiteral("设置状态锁，开始壁纸处理"));
            return begun > 0 && logs.count(QStringLiteral("壁纸变化处理结束，释放状态锁")) == begun;
        }, 15000)) << wallpaperRoadLogs(logDir).right(3000).toStdString();
        // What the saved copy stands for: the user's own file while it still holds the
        // picture, "" (the desktop's default) for the black stand-in.
        const QString shown = platform::pictureForSavedCopy(saved, false, {}).path;
        QProcess reverto;
        reverto.setProcessEnvironment(env);
        reverto.start(QStringLiteral(ORVANTA_REVERTO_BINARY), {});
        if (reverto.waitForFinished(20000))
            revertoCode = reverto.exitCode();
        restoreSeen = QTest::qWaitFor([&] {
            return wallpaperRoadLogs(logDir).contains(QStringLiteral("\"path\":\"") + shown + QLatin1Char('"'));
        }, 10000);
    }
    out += QString::fromUtf8(app.readAllStandardOutput());
    QList<qint64> children = testkit::childrenOf(app.processId());
    ::kill(pid_t(app.processId()), SIGTERM);
    if (!app.waitForFinished(10000))
        app.kill();
    for (qint64 pid : children)
        if (testkit::isRunning(pid))
            ::kill(pid_t(pid), SIGKILL);

    ASSERT_TRUE(heard) << out.toStdString() << wallpaperRoadLogs(logDir).right(3000).toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[QUVIO] InitializeWallpaperWatcher")));
    ASSERT_TRUE(savedFirst);
    EXPECT_EQ(revertoCode, 0) << "found, and the desktop took it";
    EXPECT_TRUE(restoreSeen) << "the watcher reports the restored picture";
    EXPECT_TRUE(QFileInfo(saved).isFile()) << "the saved picture stays";
}

// The main window's start-up runs its steps in order: read from the app log of a real
// start that quits after the first painted frame.
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#ifndef ORVANTA_APP_BINARY
#define ORVANTA_APP_BINARY ""
#endif

namespace {

QString readLog(const QString& supportDir)
{
    QString text;
    const QDir dir(supportDir + QStringLiteral("/log"));
    for (const QString& name : dir.entryList({QStringLiteral("log_*.txt")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

} // namespace

TEST(StartupOrder, MainWindowStepsRunInOrderUpToTheFirstFrame)
{
    testkit::ScopedTestDirs dirs;
    const QStringList steps = {
        QStringLiteral("主窗口初始化完成"), QStringLiteral("主窗口参数: --quit-after-first-frame"),
        QStringLiteral("plugins loaded: backdrop_sentry soundbridge"),
        QStringLiteral("sWindSize"),        QStringLiteral("set frame size: "),
        QStringLiteral("MultiMainIpcServer"), QStringLiteral("入口程序已启动"),   QStringLiteral("界面树已启动"),
    };
    const QString support = dirs.root() + QStringLiteral("/support-app");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVANTA_SUPPORT_DIR"), support);
    env.insert(QStringLiteral("ORVANTA_CACHE_DIR"), dirs.cacheDir());
    // The wallpaper watcher reads the desktop's setting: never this machine's.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    // A single-instance channel of its own: an app the user runs, or another test's, would
    // take the start over and end it before its start-up.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dirs.runtimeDir());
    for (const char* family : {"QUVIO_MAIN_URL", "QUVIO_USER_URL", "QUVIO_APPSERVER_URL", "QUVIO_FLASH_URL",
                               "QUVIO_FLASH_EXTRAS_URL", "QUVIO_MARKET_URL", "QUVIO_LOG_URL", "QUVIO_FILES_URL"})
        env.insert(QString::fromLatin1(family), QStringLiteral("http://127.0.0.1:1"));
    env.insert(QStringLiteral("QUVIO_FLASH_WS_URL"), QStringLiteral("ws://127.0.0.1:1/"));
    env.insert(QStringLiteral("QUVIO_MARKET_WS_URL"), QStringLiteral("ws://127.0.0.1:1/"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVANTA_APP_BINARY), {QStringLiteral("--quit-after-first-frame")});
    ASSERT_TRUE(p.waitForFinished(60000)) << "the app did not quit after its first frame";
    EXPECT_EQ(p.exitCode(), 0);
    const QString log = readLog(support);
    qsizetype at = 0;
    for (const QString& step : steps) {
        const qsizetype found = log.indexOf(step, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << step.toStdString() << "\n" << log.toStdString();
        at = found + step.size();
    }
}

/*
 * Drives the static logger against a temporary support folder and a fixed clock, so that line text
 * and file names can be compared exactly. Lines collect in the pending text until flush() appends
 * them to the current file and empties it. This state outlives a single test, so a test that
 * checks the whole text flushes first, and one that registers a secret unregisters it at the end.
 */
#include "corekit/logutils.h"
#include "corekit/stringutil.h"
#include "corekittestutil.h"
#include "testenv.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace corekit;
using corekit_test::ScopedClock;

TEST(LogUtils, LineIsTimeLevelTextAndReachesTheFileOnlyWhenThereIsText)
{
    testkit::ScopedTestDirs dirs;
    ScopedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 15, 2)));
    LogUtils::init();
    const QString path = LogUtils::currentFilePath();
    EXPECT_EQ(path, dirs.supportDir() + QStringLiteral("/log/log_20240305_091502.txt"));

    LogUtils::flush(); // lines left by earlier tests
    // With old lines flushed and the file gone, only the next flush, which has nothing pending,
    // could bring it back.
    QFile::remove(path);
    LogUtils::flush();
    EXPECT_FALSE(QFileInfo::exists(path)) << "a tick without lines creates no file";

    LogUtils::e(QStringLiteral("连接失败"));
    // A line break inside the text is kept as it is: only the first part gets a time and level, so
    // two calls give three lines of text.
    LogUtils::i(QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(LogUtils::pendingText(),
              QStringLiteral("2024-03-05 09:15:02 [E] 连接失败\n2024-03-05 09:15:02 [I] 第一行\n第二行\n"));
    LogUtils::flush();
    EXPECT_TRUE(LogUtils::pendingText().isEmpty());
    EXPECT_EQ(QString::fromUtf8(corekit_test::readAll(path)),
              QStringLiteral("2024-03-05 09:15:02 [E] 连接失败\n2024-03-05 09:15:02 [I] 第一行\n第二行\n"));

    LogUtils::i(QStringLiteral("追加"));
    LogUtils::flush();
    EXPECT_TRUE(QString::fromUtf8(corekit_test::readAll(path)).endsWith(QStringLiteral("[I] 追加\n")))
        << "the file is only appended to";
}

TEST(LogUtils, CleanUpDeletesByNameTimeOnlyMatchingFiles)
{
    testkit::ScopedTestDirs dirs;
    const QString logDir = dirs.supportDir() + QStringLiteral("/log");
    QDir().mkpath(logDir);
    // The clock below reads 7 March 10:00:00, so the limit of 48 hours falls on 5 March 10:00:00:
    // 095959 is one second too old, 100001 is just young enough. All files are written now, so age
    // can only come from the name. The other names are old but each misses the pattern: no time,
    // another prefix, capitals, an extra suffix.
    const QStringList files{QStringLiteral("log_20240305_095959.txt"), QStringLiteral("log_20240305_100001.txt"),
                            QStringLiteral("log_old.txt"), QStringLiteral("crash_20240101_000000.log"),
                            QStringLiteral("LOG_20200101_000000.txt"), QStringLiteral("log_20200101_000000.txt.bak")};
    for (const QString& f : files)
        ASSERT_TRUE(corekit_test::writeAll(logDir + QLatin1Char('/') + f, "x\n"));
    QDir().mkpath(logDir + QStringLiteral("/log_20200101_000000.txt")); // a folder with a matching name

    ScopedClock clock(QDateTime(QDate(2024, 3, 7), QTime(10, 0, 0)));
    LogUtils::init();

    EXPECT_FALSE(QFileInfo::exists(logDir + QStringLiteral("/log_20240305_095959.txt")));
    for (const QString& f : files.mid(1))
        EXPECT_TRUE(QFileInfo::exists(logDir + QLatin1Char('/') + f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo(logDir + QStringLiteral("/log_20200101_000000.txt")).isDir());
}

TEST(LogUtils, RegisteredSecretsNeverReachALineOrTheConsoleText)
{
    const QString token = QStringLiteral("tk_9f8e7d6c5b4a39281706");
    LogUtils::registerSecret(token);
    LogUtils::i(QStringLiteral("x-token: ") + token);
    const QString pending = LogUtils::pendingText();
    EXPECT_FALSE(pending.contains(token));
    EXPECT_TRUE(pending.contains(QStringLiteral("x-token: ") + StringUtil::maskSecret(token)));
    EXPECT_FALSE(LogUtil::compose(QStringLiteral("token ") + token, QStringLiteral("net")).contains(token));
    EXPECT_EQ(LogUtil::compose(QStringLiteral("boom"), QStringLiteral("net")), QStringLiteral("tag: corekit-net boom"));
    // Characters 2 to 7 of the token are "_9f8e7", so the mask must not show this stretch near its
    // start.
    EXPECT_FALSE(StringUtil::maskSecret(token).contains(token.mid(2, 6)));
    LogUtils::unregisterSecret(token);
}

TEST(StringUtil, Blankness)
{
    EXPECT_TRUE(StringUtil::isBlank(QStringLiteral("  ")));
    EXPECT_TRUE(StringUtil::isBlank(QString()));
    EXPECT_FALSE(StringUtil::isBlank(QStringLiteral(" a ")));
    EXPECT_TRUE(StringUtil::isNotBlank(QStringLiteral(" a ")));
}

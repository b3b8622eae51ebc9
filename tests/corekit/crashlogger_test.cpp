/*
 * Drives the crash logger and reads its files back as text. The fixture redirects the application
 * folders, pins the clock and then calls init, so file names and timestamps can be compared
 * literally. Direct reports are on disk when the call returns, while async ones wait in a queue
 * until flush. Tests step the clock to reach throttling and rotation. A process cannot outlive a
 * fatal signal or terminate, so those cases die in a child and the parent reads the file it left.
 */
#include "corekit/apppaths.h"
#include "corekit/crashlogger.h"
#include "corekit/logutils.h"
#include "corekittestutil.h"
#include "testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

using namespace corekit;
using corekit_test::ConsoleCapture;
using corekit_test::readAll;
using corekit_test::ScopedClock;

namespace {

int occurrences(const QString& text, const QString& part) { return int(text.count(part)); }

// Member order matters: the folders and the clock are set before the logger is built, and the
// logger is destroyed before either is undone.
class CrashLoggerTest : public ::testing::Test {
protected:
    testkit::ScopedTestDirs dirs;
    ScopedClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 15, 2))};
    CrashLogger logger;

    void SetUp() override { ASSERT_TRUE(logger.init()); }
    QString fileText() const { return QString::fromUtf8(readAll(logger.currentFilePath())); }
};

TEST_F(CrashLoggerTest, RunStartBlockOpensTheFileOfTheRun)
{
    EXPECT_EQ(logger.currentFilePath(), dirs.supportDir() + QStringLiteral("/crash_logs/crash_20240305_091502.log"));
    EXPECT_TRUE(fileText().startsWith(QStringLiteral("=== 应用程序启动 ===\n启动时间: 2024-03-05 09:15:02\n应用版本: ")));
    logger.logAppShutdown();
    EXPECT_TRUE(fileText().endsWith(QStringLiteral("=== 应用程序关闭 ===\n关闭时间: 2024-03-05 09:15:02\n\n")));
}

// Reports come at 0, 10, 20 and 61 seconds. The first is queued, the next two fall inside its
// window and are only counted, and the fourth is queued again. That makes two reports in the file
// and a note of 2 repeats.
TEST_F(CrashLoggerTest, SameFingerprintWithinSixtySecondsIsCountedAndNotedWithTheNextReport)
{
    const CrashError error{QStringLiteral("FormatException"), QStringLiteral("Unexpected extension byte"), false};
    logger.logExceptionAsync(error, QStringLiteral("#0 decode"));
    clock.advanceMs(10'000);
    logger.logExceptionAsync(error, QStringLiteral("#0 decode"));
    clock.advanceMs(10'000);
    logger.logExceptionAsync(error, QStringLiteral("#0 decode"));
    EXPECT_EQ(logger.queuedCount(), 1);
    EXPECT_TRUE(logger.isFlushPending());
    clock.advanceMs(41'000); // 61 s after the first
    logger.logExceptionAsync(error, QStringLiteral("#0 decode"));
    logger.flush();
    EXPECT_EQ(logger.queuedCount(), 0);

    const QString text = fileText();
    EXPECT_EQ(occurrences(text, QStringLiteral("=== 异常报告 ===")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("异常上下文: 平台级未捕获异常\n异常类型: FormatException\n异常信息: Unexpected extension byte\n\n堆栈跟踪:\n#0 decode\n\n=== 异常报告结束 ===\n")));
    const QString note = QStringLiteral("⚠️  上述异常在限流窗口内重复了 2 次");
    ASSERT_TRUE(text.contains(note));
    // 09:15:02 plus 61 seconds is 09:16:03, the time of the second report; the note has to come
    // after it.
    EXPECT_GT(text.indexOf(note), text.indexOf(QStringLiteral("异常时间: 2024-03-05 09:16:03")))
        << "the note follows the second report";
    EXPECT_TRUE(text.endsWith(note + QLatin1Char('\n')));
}

// The head fills all 100 compared characters, so A and B sit at character 101 and the second call
// is a repeat. The third has the second's message but another type, which gives 2 queued entries
// from 3 calls.
TEST_F(CrashLoggerTest, FingerprintUsesTheFirstHundredCharacters)
{
    const QString head(100, QLatin1Char('x'));
    logger.logExceptionAsync({QStringLiteral("StateError"), head + QStringLiteral("A"), false});
    logger.logExceptionAsync({QStringLiteral("StateError"), head + QStringLiteral("B"), false});
    logger.logExceptionAsync({QStringLiteral("RangeError"), head + QStringLiteral("B"), false});
    EXPECT_EQ(logger.queuedCount(), 2) << "differing after character 100 is the same error; another type is not";
}

TEST_F(CrashLoggerTest, QueueKeepsTheNewestThousandEntries)
{
    ConsoleCapture console;
    // The loop includes the limit, so 1001 reports go in and exactly one, err 0, is pushed out.
    // The number in each message keeps throttling from merging them.
    for (int i = 0; i <= CrashLogger::kQueueLimit; ++i)
        logger.logExceptionAsync({QStringLiteral("E"), QStringLiteral("err %1").arg(i), false});
    EXPECT_EQ(logger.queuedCount(), CrashLogger::kQueueLimit);
    EXPECT_TRUE(console.contains(QStringLiteral("警告：日志队列已满，丢弃旧日志")));
    logger.flush();
    const QString text = fileText();
    EXPECT_EQ(occurrences(text, QStringLiteral("=== 异常报告 ===")), 1000);
    EXPECT_FALSE(text.contains(QStringLiteral("异常信息: err 0\n")));
    // The newline ends the match; without it "err 1" would also be found in "err 10".
    EXPECT_TRUE(text.contains(QStringLiteral("异常信息: err 1\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("异常信息: err 1000\n")));
}

// Type alone does not bring the analysis block: both errors are FormatException, and only the one
// whose last field is true gets it.
TEST_F(CrashLoggerTest, SocketDecodeErrorsCarryTheAnalysisBlock)
{
    logger.logException({QStringLiteral("FormatException"), QStringLiteral("bad utf-8"), true}, QStringLiteral("#0"));
    logger.logException({QStringLiteral("FormatException"), QStringLiteral("bad date"), false}, QStringLiteral("#0"));
    const QString text = fileText();
    EXPECT_EQ(occurrences(text, QStringLiteral("⚠️  网络数据解码异常分析:")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("异常信息: bad utf-8\n\n⚠️  网络数据解码异常分析:\n可能原因:\n1. 网络传输数据损坏\n"
                                             "2. 数据编码不匹配\n3. Socket连接不稳定\n4. 服务器返回了非UTF-8数据\n\n\n堆栈跟踪:\n#0\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("异常信息: bad date\n\n堆栈跟踪:\n#0\n")));
}

TEST_F(CrashLoggerTest, CrashReportLayoutAndCredentialMasking)
{
    const QString token = QStringLiteral("crash-token-3141592653");
    LogUtils::registerSecret(token);
    logger.logCrash({QStringLiteral("StateError"), QStringLiteral("token ") + token, false},
                    QStringLiteral("#0 main\n#1 start"), QStringLiteral("应用启动过程"));
    // Unregistering here is fine because logCrash has already written its text. The layout check
    // below stops after "token ", so it does not depend on what the mask looks like.
    LogUtils::unregisterSecret(token);
    const QString text = fileText();
    EXPECT_FALSE(text.contains(token));
    EXPECT_TRUE(text.contains(QStringLiteral("=== 崩溃报告 ===\n崩溃时间: 2024-03-05 09:15:02\n崩溃上下文: 应用启动过程\n"
                                             "错误类型: StateError\n错误信息: token ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\n堆栈跟踪:\n#0 main\n#1 start\n\n=== 崩溃报告结束 ===\n\n")));
}

// runGuarded swallows the exception, reports it with its type name and message, and tells the
// caller by returning false.
TEST_F(CrashLoggerTest, GuardedStartUpTurnsAnExceptionIntoACrashReport)
{
    EXPECT_FALSE(logger.runGuarded([] { throw std::runtime_error("settings broken"); }));
    EXPECT_TRUE(logger.runGuarded([] {}));
    const QString text = fileText();
    EXPECT_TRUE(text.contains(QStringLiteral("崩溃上下文: 应用启动过程\n错误类型: std::runtime_error\n错误信息: settings broken\n")));
}

struct RotationCase {
    const char* name;
    qint64 size;
    bool rotates;
};
// GoogleTest picks this up to print a parameter by its name instead of its raw bytes.
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

class CrashRotationTest : public CrashLoggerTest, public ::testing::WithParamInterface<RotationCase> {};

// Size is looked at before an entry is written. A file of exactly 10485760 bytes (10 x 1024 x
// 1024) is moved aside and the entry opens a new file; at 10485759 the entry is appended, even
// though the file then grows past the limit.
TEST_P(CrashRotationTest, RotatesOnlyPastTheLimitBeforeTheNextEntry)
{
    const RotationCase& c = GetParam();
    const QString first = logger.currentFilePath();
    ASSERT_TRUE(QFile::resize(first, c.size));
    // File names carry whole seconds, so the clock moves by one to give the new file a name of its
    // own.
    clock.advanceMs(1000);
    logger.logException({QStringLiteral("E"), QStringLiteral("after"), false}, QStringLiteral("#0"));

    const QString dir = QFileInfo(first).absolutePath();
    if (c.rotates) {
        // The old file keeps its start time and gains the time of rotation: 091502 becomes
        // 091502_20240305_091503.
        const QString rotated = dir + QStringLiteral("/crash_20240305_091502_20240305_091503.log");
        EXPECT_EQ(QFileInfo(rotated).size(), c.size) << "the full file moved aside untouched";
        EXPECT_EQ(logger.currentFilePath(), dir + QStringLiteral("/crash_20240305_091503.log"));
        EXPECT_TRUE(fileText().startsWith(QStringLiteral("=== 日志文件轮转 ===\n轮转时间: 2024-03-05 09:15:03\n"
                                                         "前一个文件: crash_20240305_091502_20240305_091503.log\n\n"
                                                         "=== 异常报告 ===\n")));
    } else {
        EXPECT_EQ(logger.currentFilePath(), first);
        EXPECT_GT(QFileInfo(first).size(), c.size);
        EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(CrashLog, CrashRotationTest,
                         ::testing::Values(RotationCase{"Exactly10MiB", 10485760, true},
                                           RotationCase{"OneByteLess", 10485759, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The flush of queued entries has its own route to the file, and the size check has to come before
// that write too.
TEST_F(CrashLoggerTest, QueuedBatchAlsoRotatesFirst)
{
    ASSERT_TRUE(QFile::resize(logger.currentFilePath(), 10485760));
    clock.advanceMs(1000);
    logger.logExceptionAsync({QStringLiteral("E"), QStringLiteral("queued"), false});
    logger.flush();
    EXPECT_TRUE(logger.currentFilePath().endsWith(QStringLiteral("crash_20240305_091503.log")));
    EXPECT_TRUE(fileText().contains(QStringLiteral("异常信息: queued")));
}

// The limit is 48 hours, bracketed by files of 47 and 49 hours. The 100-hour notes.txt stays
// because it is not named like a crash log, and it is missing from the list as well, leaving the
// recent file and the current one.
TEST_F(CrashLoggerTest, CleanUpRemovesFilesModifiedMoreThanTwoDaysAgo)
{
    const QString dir = CrashLogger::crashLogDir();
    const QDateTime now = Clock::now();
    auto make = [&](const QString& name, qint64 hoursAgo) {
        const QString path = dir + QLatin1Char('/') + name;
        corekit_test::writeAll(path, "x");
        QFile f(path);
        // setFileTime needs an open file, and ReadWrite opens it without truncating.
        f.open(QIODevice::ReadWrite);
        f.setFileTime(now.addSecs(-hoursAgo * 3600), QFileDevice::FileModificationTime);
        return path;
    };
    const QString recent = make(QStringLiteral("crash_20240303_101502.log"), 47);
    const QString old = make(QStringLiteral("crash_20240303_081502.log"), 49);
    const QString foreign = make(QStringLiteral("notes.txt"), 100);
    logger.cleanOldLogs();
    EXPECT_TRUE(QFileInfo::exists(recent));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    EXPECT_TRUE(QFileInfo::exists(logger.currentFilePath()));
    const QFileInfoList files = logger.getCrashLogFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.first().filePath(), logger.currentFilePath()) << "newest first";
}

TEST_F(CrashLoggerTest, QtCriticalMessagesAreThePlatformErrorSource)
{
    logger.initZoneErrorHandling();
    // The guard runs at the end of the test body, before the fixture destroys the logger that the
    // handlers report to.
    const auto handlers = qScopeGuard([] { CrashLogger::removeZoneErrorHandling(); });
    const QString token = QStringLiteral("qt-token-271828182845");
    LogUtils::registerSecret(token);
    qCritical("QWindow failed with %s", qPrintable(token));
    // The secret is gone before flush writes the entry, so the text must already be masked when it
    // enters the queue.
    LogUtils::unregisterSecret(token);
    EXPECT_EQ(logger.queuedCount(), 1);
    logger.flush();
    const QString text = fileText();
    EXPECT_TRUE(text.contains(QStringLiteral("异常上下文: 平台级未捕获异常\n异常类型: QtCriticalMsg\n异常信息: QWindow failed with ")));
    EXPECT_FALSE(text.contains(token));
}

// ---- fatal paths, each in a child process ----

enum class Fatal { Segv, Abort, Terminate };

// The signal is what the parent sees kill the child; type and context are what the report must
// say. They differ for an uncaught exception, which ends in SIGABRT but is reported under the
// exception's type.
struct FatalCase {
    const char* name;
    Fatal kind;
    int signal;
    const char* type;
    const char* context;
};
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class CrashHandlerDeathTest : public ::testing::TestWithParam<FatalCase> {};

[[noreturn]] void die(Fatal kind)
{
    switch (kind) {
    case Fatal::Segv: std::raise(SIGSEGV); break;
    case Fatal::Abort: std::abort();
    case Fatal::Terminate:
        // Terminating inside the catch block keeps the exception current, so a terminate handler
        // can still read its type and message.
        try {
            throw std::runtime_error("boom with die-token-161803398874");
        } catch (...) {
            std::terminate();
        }
    }
    // Reached if the raised signal does not kill the process. A normal exit then fails the
    // parent's KilledBySignal check.
    std::_Exit(0);
}

// The threadsafe style starts the test binary again, so the child shares no memory with the parent
// and learns the folder through the environment. Finding it set, the child makes no temporary
// folder of its own; the parent owns the folder and keeps it until the file has been read.
TEST_P(CrashHandlerDeathTest, WritesOneCrashBlockToTheFileOpenedBeforehand)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FatalCase& c = GetParam();
    // The child re-runs this test from the start: hand it the parent's folder.
    std::unique_ptr<QTemporaryDir> tmp;
    QString dir = qEnvironmentVariable("CRASH_DEATH_TEST_DIR");
    if (dir.isEmpty()) {
        tmp = std::make_unique<QTemporaryDir>();
        dir = tmp->path();
        qputenv("CRASH_DEATH_TEST_DIR", dir.toUtf8());
    }
    // This body runs in the child alone. init comes before the handlers and the death, so the
    // report goes into a file that is already open.
    auto crash = [&] {
        AppPaths::setSupportDirOverride(dir);
        LogUtils::registerSecret(QStringLiteral("die-token-161803398874"));
        CrashLogger logger;
        logger.init();
        logger.initZoneErrorHandling();
        die(c.kind);
    };
    EXPECT_EXIT(crash(), ::testing::KilledBySignal(c.signal), "");
    // Left set, the variable would send the next case to this case's folder instead of a new one.
    qunsetenv("CRASH_DEATH_TEST_DIR");

    const QStringList files = QDir(dir + QStringLiteral("/crash_logs")).entryList({QStringLiteral("crash_*.log")});
    ASSERT_EQ(files.size(), 1);
    const QString text = QString::fromUtf8(readAll(dir + QStringLiteral("/crash_logs/") + files.first()));
    EXPECT_TRUE(text.startsWith(QStringLiteral("=== 应用程序启动 ===")));
    // Terminate is followed by abort, so one death can pass through two handlers; the count of 1
    // demands a single report.
    EXPECT_EQ(occurrences(text, QStringLiteral("=== 崩溃报告 ===\n崩溃时间: ")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("崩溃上下文: ") + QString::fromUtf8(c.context) + QStringLiteral("\n错误类型: ")
                              + QString::fromUtf8(c.type) + QLatin1Char('\n')))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("堆栈跟踪:\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("=== 崩溃报告结束 ===\n\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("die-token-161803398874")));
}

INSTANTIATE_TEST_SUITE_P(
    CrashLog, CrashHandlerDeathTest,
    ::testing::Values(FatalCase{"Segv", Fatal::Segv, SIGSEGV, "SIGSEGV", "致命信号"},
                      FatalCase{"Abort", Fatal::Abort, SIGABRT, "SIGABRT", "致命信号"},
                      FatalCase{"UncaughtException", Fatal::Terminate, SIGABRT, "std::runtime_error", "Isolate错误"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

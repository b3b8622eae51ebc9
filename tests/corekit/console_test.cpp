#include "corekit/console.h"
#include "corekit/crashlogger.h"
#include "corekit/logutils.h"
#include "corekit/netconsole.h"
#include "corekit/stringutil.h"
#include "corekittestutil.h"
#include "testenv.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace corekit;

namespace {

const QString kToken = QStringLiteral("tk_5c1e9a77d2b84f03");

class ScopedSecret {
public:
    explicit ScopedSecret(const QString& v) : m_value(v) { LogUtils::registerSecret(v); }
    ~ScopedSecret() { LogUtils::unregisterSecret(m_value); }
private:
    QString m_value;
};

// What the process writes to its standard output while the object lives.
class StdoutCapture {
public:
    StdoutCapture()
    {
        m_file.open();
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }
    QString text()
    {
        restore();
        QFile f(m_file.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

// Every way a line reaches the console masks a registered credential: the four levels of the
// console, the network layer's lines, the crash logger's own lines, and what is printed
// when nothing records the lines (Qt's message handler and standard output).
TEST(Console, ALineCarryingTheTokenPrintsMaskedOnEveryPath)
{
    ScopedSecret secret(kToken);
    const QString masked = QStringLiteral("x-token: ") + StringUtil::maskSecret(kToken);
    const QString line = QStringLiteral("x-token: ") + kToken;

    struct Path {
        const char* name;
        std::function<void()> print;
        ConsoleLevel level;
    };
    const Path paths[] = {
        {"debug", [&] { Console::debug(line); }, ConsoleLevel::Debug},
        {"info", [&] { Console::info(line); }, ConsoleLevel::Info},
        {"warning", [&] { Console::warning(line); }, ConsoleLevel::Warning},
        {"standard output", [&] { Console::out(line); }, ConsoleLevel::Out},
        {"network layer", [&] { NetConsole::write(line); }, ConsoleLevel::Out},
    };
    for (const Path& p : paths) {
        ConsoleRecorder console;
        p.print();
        ASSERT_EQ(console.lines().size(), 1) << p.name;
        EXPECT_EQ(console.lines().first(), masked) << p.name;
        EXPECT_EQ(console.levels().first(), p.level) << p.name;
    }

    {
        // The crash logger writes its console lines through the same console.
        testkit::ScopedTestDirs dirs;
        ConsoleRecorder console;
        CrashLogger logger;
        ASSERT_TRUE(logger.init());
        ASSERT_FALSE(console.lines().isEmpty());
        EXPECT_TRUE(console.lines().first().startsWith(QStringLiteral("crashLogDir: ")));
    }

    {
        // Nothing recording: the Qt levels go out through Qt's message handler, masked.
        corekit_test::ConsoleCapture qt;
        Console::warning(line);
        LogUtil::e(line); // prints in debug builds only
        ASSERT_FALSE(qt.lines().isEmpty());
        EXPECT_EQ(qt.lines().first(), masked);
        for (const QString& l : qt.lines())
            EXPECT_FALSE(l.contains(kToken)) << l.toStdString();
    }

    {
        // Nothing recording: standard output carries the masked line.
        StdoutCapture out;
        Console::out(line);
        NetConsole::write(line);
        const QString text = out.text();
        EXPECT_EQ(text, masked + QLatin1Char('\n') + masked + QLatin1Char('\n'));
    }
}

TEST(Console, QtsOwnMessagesAreMaskedByTheCrashLoggersHandler)
{
    testkit::ScopedTestDirs dirs;
    ScopedSecret secret(kToken);
    corekit_test::ConsoleCapture qt; // stands in for the handler Qt had before
    CrashLogger logger;
    ASSERT_TRUE(logger.init());
    logger.initZoneErrorHandling();
    // Off again before the capture gives Qt its handler back.
    const auto handlers = qScopeGuard([] { CrashLogger::removeZoneErrorHandling(); });
    qWarning().noquote() << QStringLiteral("QNetworkReply: ") + kToken;
    EXPECT_TRUE(qt.contains(QStringLiteral("QNetworkReply: ") + StringUtil::maskSecret(kToken)));
    EXPECT_FALSE(qt.contains(kToken));
}

TEST(Console, ARecorderTakesTheLinesAndGivesTheConsoleBack)
{
    ConsoleRecorder outer;
    {
        ConsoleRecorder inner;
        Console::info(QStringLiteral("inner"));
        EXPECT_EQ(inner.lines(), QStringList{"inner"});
    }
    Console::info(QStringLiteral("outer"));
    EXPECT_EQ(outer.lines(), QStringList{"outer"});
}

/*
 * Writes run, crash and exception reports to a log file and hooks the process's fatal paths so
 * that they end up there. Crash reports are written at once through writeBlock(); Qt's critical
 * messages are throttled, queued and written in batches by a timer. The signal handler uses
 * neither path: it can only read the atomics below and write to a descriptor that openSignalFd()
 * keeps open on the current file. One recursive mutex guards the logger's path, queue and throttle
 * tables, because the public methods call each other while holding it.
 */
#include "corekit/crashlogger.h"

#include "corekit/apppaths.h"
#include "corekit/appversion.h"
#include "corekit/clock.h"
#include "corekit/console.h"
#include "corekit/logutils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <typeinfo>
#include <unistd.h>

namespace corekit {
namespace {

// ---- state read by the fatal-signal handler (async-signal-safe access only) ----
std::atomic<int> g_signalFd{-1};
// Cached because the signal handler cannot do a time-zone lookup. It is refreshed when a log file
// is opened and when the handlers are set up.
std::atomic<long> g_utcOffsetSec{0};
// Tells the SIGABRT handler that the abort it sees was already reported by onTerminate() or a
// fatal Qt message.
std::atomic<bool> g_crashBlockWritten{false};
std::atomic<CrashLogger*> g_target{nullptr};
QtMessageHandler g_previousQtHandler = nullptr;
bool g_handlersInstalled = false;

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// Same index as kFatalSignals: entry i holds the action that signal i had before ours.
struct sigaction g_previousSignalActions[std::size(kFatalSignals)];
std::terminate_handler g_previousTerminate = nullptr;

void console(const QString& text) { Console::info(text); }

// Falls back to the raw name when it cannot be demangled. __cxa_demangle() returns malloc'ed
// memory, hence std::free as the deleter.
QString demangle(const char* name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && out ? out.get() : name);
}

void refreshUtcOffset() { g_utcOffsetSec = QDateTime::currentDateTime().offsetFromUtc(); }

// A fixed buffer filled without allocation, for the signal handler.
struct SafeBuf {
    // Not null-terminated: len says how much is valid, and text past the end is dropped.
    char data[1024];
    size_t len = 0;
    void add(const char* s)
    {
        while (*s && len < sizeof data)
            data[len++] = *s++;
    }
    // Digits come out lowest first, so they are collected in tmp and copied backwards: addNum(7,
    // 2) stores '7', '0' and emits "07". The width counts digits only, not the minus sign.
    void addNum(long v, int width)
    {
        char tmp[24];
        int n = 0;
        bool neg = v < 0;
        // Negating as unsigned gives the right magnitude even for the smallest long, where -v
        // would overflow.
        unsigned long u = neg ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        do {
            tmp[n++] = char('0' + u % 10);
            u /= 10;
        } while (u && n < 22);
        while (n < width && n < 22)
            tmp[n++] = '0';
        if (neg && len < sizeof data)
            data[len++] = '-';
        while (n && len < sizeof data)
            data[len++] = tmp[--n];
    }
    void addLocalTime()
    {
        timespec ts {};
        clock_gettime(CLOCK_REALTIME, &ts);
        long t = long(ts.tv_sec) + g_utcOffsetSec.load();
        long days = t / 86400;
        long secs = t % 86400;
        // Division truncates toward zero, so a time before 1970 leaves a negative remainder: t =
        // -1 gives day 0 and -1 s, corrected to day -1 and 86399 s.
        if (secs < 0) {
            secs += 86400;
            --days;
        }
        // Civil date from days since 1970-01-01 (proleptic Gregorian).
        const long z = days + 719468;
        // Years are counted from 1 March so that the leap day falls last, in eras of 400 years
        // (146097 days). For days = 0: z = 719468, era = 4, doe = 135080, yoe = 369, doy = 306, mp
        // = 10, which gives d = 1, m = 1 and y = 369 + 1600 + 1 = 1970. January and February
        // belong to the previous March-based year, hence the added 1.
        const long era = (z >= 0 ? z : z - 146096) / 146097;
        const long doe = z - era * 146097;
        const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const long mp = (5 * doy + 2) / 153;
        const long d = doy - (153 * mp + 2) / 5 + 1;
        const long m = mp < 10 ? mp + 3 : mp - 9;
        const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
        addNum(y, 4); add("-"); addNum(m, 2); add("-"); addNum(d, 2); add(" ");
        addNum(secs / 3600, 2); add(":"); addNum(secs / 60 % 60, 2); add(":"); addNum(secs % 60, 2);
    }
};

// write() may take only part of the data or be interrupted, so it goes on from where it stopped.
// Any other failure ends it silently, as the signal handler has nowhere to report it.
void writeAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        p += w;
        n -= size_t(w);
    }
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    default: return "SIGNAL";
    }
}

const char* signalText(int sig)
{
    switch (sig) {
    case SIGSEGV: return "段错误（非法内存访问）";
    case SIGABRT: return "程序中止";
    case SIGBUS: return "总线错误";
    case SIGFPE: return "算术异常";
    case SIGILL: return "非法指令";
    default: return "致命信号";
    }
}

void onFatalSignal(int sig)
{
    const int saved = errno;
    // The terminate handler already wrote the block for the abort that follows it.
    if (!(sig == SIGABRT && g_crashBlockWritten.load())) {
        // Without an open crash log the report goes to standard error.
        int fd = g_signalFd.load();
        if (fd < 0)
            fd = STDERR_FILENO;
        SafeBuf b;
        b.add("=== 崩溃报告 ===\n崩溃时间: ");
        b.addLocalTime();
        b.add("\n崩溃上下文: 致命信号\n错误类型: ");
        b.add(signalName(sig));
        b.add("\n错误信息: ");
        b.add(signalText(sig));
        b.add(" (signal ");
        b.addNum(sig, 1);
        b.add(")\n\n堆栈跟踪:\n");
        // The header goes out before the stack is walked, so it is already in the file if the
        // unwinding itself faults.
        writeAll(fd, b.data, b.len);
        void* frames[64];
        const int n = backtrace(frames, 64);
        // Writes straight to the descriptor; backtrace_symbols(), used in currentStackTrace(),
        // allocates with malloc and must not be called here.
        backtrace_symbols_fd(frames, n, fd);
        static const char tail[] = "\n=== 崩溃报告结束 ===\n\n";
        writeAll(fd, tail, sizeof tail - 1);
        ::fsync(fd);
        if (fd != STDERR_FILENO) {
            static const char note[] = "fatal signal: crash report written to the crash log\n";
            writeAll(STDERR_FILENO, note, sizeof note - 1);
        }
    }
    errno = saved;
    // SA_RESETHAND restored the default action: die the way the signal intends.
    ::raise(sig);
}

void onTerminate()
{
    static std::atomic<bool> busy{false};
    // Only the first entry reports. A terminate raised while reporting, or on a second thread,
    // goes straight to abort().
    if (!busy.exchange(true)) {
        CrashError error{QStringLiteral("std::terminate"),
                         QStringLiteral("terminate called without an active exception"), false};
        // With no current exception, std::terminate was called directly and the default text above
        // stands.
        if (std::exception_ptr p = std::current_exception()) {
            try {
                // Rethrowing is the way to get at the exception's type: the first catch takes
                // what() from standard ones, the second can only name the type, such as int.
                std::rethrow_exception(p);
            } catch (const std::exception& e) {
                error = CrashError::fromException(e);
            } catch (...) {
                const std::type_info* t = abi::__cxa_current_exception_type();
                error = {t ? demangle(t->name()) : QStringLiteral("unknown"),
                         QStringLiteral("non-standard exception"), false};
            }
        }
        if (CrashLogger* logger = g_target.load()) {
            logger->logCrash(error, CrashLogger::currentStackTrace(), QStringLiteral("Isolate错误"));
            // logCrash() writes directly, so entries still waiting for the timer need this last
            // chance before the abort.
            logger->flush();
        }
        // Must be set before abort(), or onFatalSignal() would add a second block for the same
        // crash.
        g_crashBlockWritten = true;
    }
    std::abort();
}

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Console lines never carry a registered credential either.
    const QString safe = LogUtils::redact(message);
    // Reporting can itself print through Qt and come back here. The flag keeps such a message from
    // being reported in turn; being per thread, it does not hold back reports from other threads.
    thread_local bool inside = false;
    CrashLogger* logger = g_target.load();
    if (logger && !inside && (type == QtCriticalMsg || type == QtFatalMsg)) {
        inside = true;
        QString where;
        if (context.file)
            where = QStringLiteral("%1:%2 %3").arg(QString::fromUtf8(context.file)).arg(context.line)
                        .arg(QString::fromUtf8(context.function ? context.function : ""));
        // The message's source position, when Qt supplies one, goes on top of the stack.
        const QString stack = where.isEmpty() ? CrashLogger::currentStackTrace()
                                              : where + QLatin1Char('\n') + CrashLogger::currentStackTrace();
        if (type == QtFatalMsg) {
            // Qt aborts right after this handler: write now, not through the queue.
            logger->logCrash({QStringLiteral("QtFatalMsg"), safe, false}, stack, QStringLiteral("Qt致命错误"));
            logger->flush();
            g_crashBlockWritten = true;
        } else {
            // The program goes on after a critical message, so this one can wait in the queue and
            // be throttled.
            logger->logExceptionAsync({QStringLiteral("QtCriticalMsg"), safe, false}, stack);
        }
        inside = false;
    }
    if (g_previousQtHandler)
        g_previousQtHandler(type, context, safe);
    else {
        const QByteArray line = qFormatLogMessage(type, context, safe).toLocal8Bit() + '\n';
        writeAll(STDERR_FILENO, line.constData(), size_t(line.size()));
    }
}

} // namespace

CrashError CrashError::fromException(const std::exception& e, bool socketDecode)
{
    // typeid on a reference to a polymorphic type gives the dynamic type, so a std::runtime_error
    // is named as such and not as std::exception.
    return {demangle(typeid(e).name()), QString::fromUtf8(e.what()), socketDecode};
}

CrashLogger::CrashLogger(QObject* parent)
    : QObject(parent)
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushDelayMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &CrashLogger::flushLogs);
}

CrashLogger::~CrashLogger()
{
    CrashLogger* self = this;
    // Unhooks only if this logger is still the target; another one registered since then keeps its
    // place. The shared descriptor is cleared before the close below, so the signal handler does
    // not pick up a closed number. Queued entries are not written here; call flush() first.
    if (g_target.compare_exchange_strong(self, nullptr))
        g_signalFd = -1;
    if (m_signalFd >= 0)
        ::close(m_signalFd);
}

CrashLogger& CrashLogger::instance()
{
    static CrashLogger* logger = new CrashLogger; // never destroyed: the handlers outlive main()
    return *logger;
}

QString CrashLogger::crashLogDir() { return AppPaths::supportDir() + QStringLiteral("/crash_logs"); }

QString CrashLogger::stamp() { return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Allocates, so it is for ordinary code and the terminate and Qt handlers, not for the signal
// handler. At most 64 frames are taken.
QString CrashLogger::currentStackTrace()
{
    void* frames[64];
    const int n = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, n);
    QStringList lines;
    for (int i = 1; i < n; ++i) // frame 0 is this function
        lines << (symbols ? QString::fromLocal8Bit(symbols[i]) : QStringLiteral("?"));
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

// Repeated calls after a success do nothing, so logCrash() and logException() can call it each
// time. After a failure the logger stays uninitialised and the next call tries again with a new
// file name.
bool CrashLogger::init()
{
    std::lock_guard lock(m_mutex);
    if (m_initialised)
        return true;
    const QString dir = crashLogDir();
    if (!AppPaths::ensurePrivateDir(dir)) {
        console(QStringLiteral("初始化崩溃日志系统失败: cannot create ") + dir);
        return false;
    }
    console(QStringLiteral("crashLogDir: ") + dir);
    m_path = dir + QStringLiteral("/crash_") + Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"))
        + QStringLiteral(".log");
    const QString version = QCoreApplication::applicationVersion();
    const QStringList lines{
        QStringLiteral("=== 应用程序启动 ==="),
        QStringLiteral("启动时间: ") + stamp(),
        QStringLiteral("应用版本: ") + appVersionText(version),
        QStringLiteral("平台: ") + QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()
            + QStringLiteral(" (") + QSysInfo::prettyProductName() + QLatin1Char(')'),
        QStringLiteral("Qt版本: ") + QString::fromLatin1(qVersion()),
        QString(),
    };
    QString error;
    if (!append((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &error)) {
        console(QStringLiteral("初始化崩溃日志系统失败: ") + error);
        // An empty path makes writeBlock() skip its work until a later init() succeeds.
        m_path.clear();
        return false;
    }
    openSignalFd();
    m_initialised = true;
    return true;
}

void CrashLogger::openSignalFd()
{
    refreshUtcOffset();
    // O_APPEND puts the handler's output after whatever append() has written through its own
    // QFile. If the open fails, -1 is stored and the handler falls back to standard error.
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    const int old = m_signalFd;
    m_signalFd = fd;
    // The new descriptor is published before the old one is closed, so g_signalFd is not left
    // naming a closed file. A logger that is not the target leaves it alone.
    if (g_target.load() == this)
        g_signalFd = fd;
    if (old >= 0)
        ::close(old);
}

void CrashLogger::initZoneErrorHandling()
{
    // May run before init(): the descriptor is then still -1, and openSignalFd() publishes the
    // real one later because this logger is already the target.
    g_target = this;
    {
        std::lock_guard lock(m_mutex);
        g_signalFd = m_signalFd;
    }
    refreshUtcOffset();
    // Installing twice would record our own handlers as the previous ones, and onQtMessage() would
    // then forward to itself.
    if (g_handlersInstalled)
        return;
    g_handlersInstalled = true;

    // Load the unwinder now: backtrace() may allocate on its first call, not allowed in a handler.
    void* warm[2];
    backtrace(warm, 2);

    // A handler for a stack overflow needs a stack of its own.
    static char altStack[64 * 1024];
    stack_t ss {};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);

    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESETHAND restores the default action on entry, so a second fault of the same kind inside
    // the handler ends the process instead of looping. SA_ONSTACK selects the stack set above.
    sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        sigaction(kFatalSignals[i], &sa, &g_previousSignalActions[i]);

    g_previousTerminate = std::set_terminate(onTerminate);
    g_previousQtHandler = qInstallMessageHandler(onQtMessage);
}

void CrashLogger::removeZoneErrorHandling()
{
    if (!g_handlersInstalled)
        return;
    g_handlersInstalled = false;
    g_target = nullptr;
    g_signalFd = -1;
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        sigaction(kFatalSignals[i], &g_previousSignalActions[i], nullptr);
    std::set_terminate(g_previousTerminate);
    // A handler installed over ours keeps its place; it still forwards to ours, and ours on.
    const QtMessageHandler current = qInstallMessageHandler(g_previousQtHandler);
    // The current handler can only be learned by replacing it, so a foreign one is put back after
    // the swap.
    if (current != onQtMessage)
        qInstallMessageHandler(current);
}

// Opens the file anew on each call, so a path changed by rotation takes effect at once. *error is
// set only on failure.
bool CrashLogger::append(const QByteArray& bytes, QString* error)
{
    QFile f(m_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = f.errorString();
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

bool CrashLogger::shouldRotateFile() const
{
    if (m_path.isEmpty())
        return false;
    const QFileInfo info(m_path);
    // Strictly above the limit: 10485759 bytes stay, 10485760 rotate. The check comes before a
    // write, so a file can pass the limit by one block or batch.
    return info.exists() && info.size() > kRotateAbove;
}

// Call with m_mutex held. With start time A and rotation time B, crash_A.log is renamed
// crash_A_B.log and writing goes on in crash_B.log.
void CrashLogger::rotateLogFile()
{
    const QString now = Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString rotated = m_path;
    if (rotated.endsWith(QStringLiteral(".log")))
        rotated.chop(4);
    rotated += QLatin1Char('_') + now + QStringLiteral(".log");
    if (QFileInfo::exists(m_path) && !QFile::rename(m_path, rotated)) {
        console(QStringLiteral("轮转日志文件失败: cannot rename ") + m_path);
        return; // keep writing into the old file
    }
    m_path = QFileInfo(m_path).absolutePath() + QStringLiteral("/crash_") + now + QStringLiteral(".log");
    // Needed after the path change: the old descriptor follows the renamed file, and a fatal
    // signal would be written there.
    openSignalFd();
    const QStringList lines{
        QStringLiteral("=== 日志文件轮转 ==="),
        QStringLiteral("轮转时间: ") + stamp(),
        QStringLiteral("前一个文件: ") + QFileInfo(rotated).fileName(),
        QString(),
    };
    QString error;
    if (!append((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &error))
        console(QStringLiteral("轮转日志文件失败: ") + error);
}

void CrashLogger::writeBlock(const QStringList& lines)
{
    std::lock_guard lock(m_mutex);
    if (m_path.isEmpty())
        return;
    // One block at a time and whole, so the lines of a report stay together.
    if (shouldRotateFile())
        rotateLogFile();
    QString error;
    // The join puts no newline after the last line, so one is added. A trailing empty string
    // therefore becomes a blank line: {"a", ""} is written as "a\n\n".
    if (!append((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &error))
        console(QStringLiteral("写入崩溃日志失败: ") + error);
}

void CrashLogger::logCrash(const CrashError& error, const QString& stack, const QString& context)
{
    // Opens the log if needed, so a crash during early start-up is recorded too.
    if (!init())
        return;
    writeBlock({
        QStringLiteral("=== 崩溃报告 ==="),
        QStringLiteral("崩溃时间: ") + stamp(),
        QStringLiteral("崩溃上下文: ") + LogUtils::redact(context),
        QStringLiteral("错误类型: ") + LogUtils::redact(error.type),
        QStringLiteral("错误信息: ") + LogUtils::redact(error.message),
        QString(),
        QStringLiteral("堆栈跟踪:"),
        LogUtils::redact(stack),
        QString(),
        QStringLiteral("=== 崩溃报告结束 ==="),
        QString(),
    });
}

// Returns the whole report as one string, so it takes a single place in the queue; logException()
// splits it again for writeBlock().
QString CrashLogger::formatException(const CrashError& error, const QString& stack,
                                     const QString& context) const
{
    QStringList lines{
        QStringLiteral("=== 异常报告 ==="),
        QStringLiteral("异常时间: ") + stamp(),
        QStringLiteral("异常上下文: ") + context,
        QStringLiteral("异常类型: ") + LogUtils::redact(error.type),
        QStringLiteral("异常信息: ") + LogUtils::redact(error.message),
    };
    if (error.socketDecode) {
        lines << QString() << QStringLiteral("⚠️  网络数据解码异常分析:") << QStringLiteral("可能原因:")
              << QStringLiteral("1. 网络传输数据损坏") << QStringLiteral("2. 数据编码不匹配")
              << QStringLiteral("3. Socket连接不稳定") << QStringLiteral("4. 服务器返回了非UTF-8数据")
              << QString();
    }
    lines << QString() << QStringLiteral("堆栈跟踪:") << LogUtils::redact(stack) << QString()
          << QStringLiteral("=== 异常报告结束 ===") << QString();
    return lines.join(QLatin1Char('\n'));
}

void CrashLogger::logException(const CrashError& error, const QString& stack)
{
    if (!init())
        return;
    const QString entry = formatException(error, stack.isEmpty() ? currentStackTrace() : stack,
                                          QStringLiteral("UI框架错误"));
    writeBlock(entry.split(QLatin1Char('\n')));
}

void CrashLogger::logExceptionAsync(const CrashError& error, const QString& stack)
{
    std::lock_guard lock(m_mutex);
    // Messages of the same type that differ only after their first 100 characters count as the
    // same exception.
    const QString fingerprint = error.type + QLatin1Char(':')
        + (error.message.size() > 100 ? error.message.left(100) : error.message);
    const qint64 now = Clock::nowMs();
    auto last = m_lastExceptionTime.constFind(fingerprint);
    // The window runs from the last entry queued, and repeats do not extend it. With the same
    // error at 0, 10, 20 and 70 s, the first is queued, the next two are only counted, and the one
    // at 70 s is queued with a note of 2 repeats. The count is reported only if the error comes
    // again after the window.
    if (last != m_lastExceptionTime.constEnd() && now - *last < kThrottleMs) {
        ++m_exceptionCount[fingerprint];
        return;
    }
    enqueueLog(formatException(error, stack, QStringLiteral("平台级未捕获异常")));
    m_lastExceptionTime.insert(fingerprint, now);
    const int suppressed = m_exceptionCount.value(fingerprint);
    if (suppressed > 0) {
        m_exceptionCount.insert(fingerprint, 0);
        enqueueLog(QStringLiteral("⚠️  上述异常在限流窗口内重复了 ") + QString::number(suppressed)
                   + QStringLiteral(" 次"));
    }
    scheduleFlush();
}

// Call with m_mutex held. At kQueueLimit entries the oldest makes room, so the latest reports are
// kept.
void CrashLogger::enqueueLog(const QString& entry)
{
    if (m_queue.size() >= kQueueLimit) {
        m_queue.removeFirst();
        console(QStringLiteral("警告：日志队列已满，丢弃旧日志"));
    }
    m_queue.append(entry);
}

void CrashLogger::scheduleFlush()
{
    // The timer lives on the logger's thread; a report from another thread arms it there.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { scheduleFlush(); }, Qt::QueuedConnection);
        return;
    }
    // Armed once: the batch goes 5 s after the entry that armed it, not after the latest.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

// Writes on the calling thread without waiting for the timer, as the terminate and fatal-message
// paths need.
void CrashLogger::flush()
{
    std::lock_guard lock(m_mutex);
    if (!m_queue.isEmpty())
        flushLogs();
}

void CrashLogger::flushLogs()
{
    std::lock_guard lock(m_mutex);
    // The mutex is recursive and does not stop the same thread from coming back in, for example
    // through a console tap; m_flushing does.
    if (m_flushing || m_queue.isEmpty())
        return;
    m_flushing = true;
    // A QTimer may be stopped only from its own thread. After a flush from elsewhere it still
    // fires, finds nothing queued and returns.
    if (QThread::currentThread() == thread())
        m_flushTimer.stop();
    if (shouldRotateFile())
        rotateLogFile();
    QStringList batch;
    batch.swap(m_queue);
    if (!batch.isEmpty() && !m_path.isEmpty()) {
        QString error;
        if (!append((batch.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &error)) {
            console(QStringLiteral("批量写入日志失败: ") + error);
            // Kept in order for the next flush. The timer is not armed again here, so the retry
            // waits for a new entry or a call to flush().
            m_queue = batch + m_queue; // back to the front; the limit is not applied here
        }
    }
    m_flushing = false;
}

void CrashLogger::logAppShutdown()
{
    std::lock_guard lock(m_mutex);
    if (!m_initialised)
        return;
    // Written directly, ahead of anything still queued; call flush() first to keep the closing
    // block last.
    writeBlock({QStringLiteral("=== 应用程序关闭 ==="), QStringLiteral("关闭时间: ") + stamp(), QString()});
}

QFileInfoList CrashLogger::getCrashLogFiles() const
{
    const QDir dir(crashLogDir());
    if (!dir.exists())
        return {};
    QFileInfoList files;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (info.fileName().contains(QStringLiteral("crash_")))
            files << info;
    }
    // Sorted by modification time, not by the time in the name, so a long-running log ranks by its
    // last write.
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    return files;
}

void CrashLogger::cleanOldLogs()
{
    const QDateTime limit = Clock::now().addSecs(-48 * 3600);
    for (const QFileInfo& info : getCrashLogFiles()) {
        // A file last written 49 hours ago goes, one of 47 hours stays, whatever time its name
        // holds.
        if (info.lastModified() < limit && !QFile::remove(info.filePath())) {
            console(QStringLiteral("清理旧崩溃日志失败: cannot remove ") + info.filePath());
            // The first failure ends the clean-up; the remaining files wait for the next call.
            return;
        }
    }
}

QString CrashLogger::currentFilePath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

bool CrashLogger::isInitialised() const
{
    std::lock_guard lock(m_mutex);
    return m_initialised;
}

int CrashLogger::queuedCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_queue.size());
}

// Reads the timer, not the queue: a report from another thread shows here only once its queued
// scheduleFlush() has run on the logger's thread.
bool CrashLogger::isFlushPending() const { return m_flushTimer.isActive(); }

} // namespace corekit

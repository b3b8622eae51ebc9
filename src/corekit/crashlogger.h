#pragma once

#include <QFileInfoList>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <exception>
#include <mutex>

namespace corekit {

// What a crash or exception report says about the error.
struct CrashError {
    QString type;    // the error's type name
    QString message; // the error's text
    // A data-format error raised while decoding data that arrived on a network socket: its
    // exception report carries the decoding analysis block. Set by the socket layer.
    bool socketDecode = false;

    [[nodiscard]] static CrashError fromException(const std::exception& e, bool socketDecode = false);
};

// Crash-log files "<support>/crash_logs/crash_<yyyyMMdd_HHmmss>.log": run start and end,
// crash reports, exception reports (the asynchronous ones queued, throttled per fingerprint
// for 60 s and written in 5 s batches), rotation past 10485759 bytes, 2-day clean-up.
//
// initZoneErrorHandling() routes the process's own fatal paths here: std::terminate (an
// uncaught C++ exception), the fatal signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL: a block
// written with write() to a descriptor opened beforehand), and Qt's critical and fatal
// messages (the platform error source). Every text is passed through LogUtils::redact.
class CrashLogger : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRotateAbove = 10485759;
    static constexpr int kQueueLimit = 1000;
    static constexpr qint64 kThrottleMs = 60 * 1000;
    static constexpr int kFlushDelayMs = 5000;

    explicit CrashLogger(QObject* parent = nullptr);
    ~CrashLogger() override;
    static CrashLogger& instance();

    // Opens the crash log of this run and writes the run-start block; true once initialised.
    bool init();
    // Installs the terminate handler, the fatal-signal handlers and the Qt message handler,
    // all reporting to this logger (once per process; a later call moves them here).
    void initZoneErrorHandling();
    // Puts back the handlers found before initZoneErrorHandling() (a Qt message handler
    // installed over ours stays), so a test leaves the process as it found it.
    static void removeZoneErrorHandling();

    void logCrash(const CrashError& error, const QString& stack, const QString& context);
    void logException(const CrashError& error, const QString& stack = {});
    void logExceptionAsync(const CrashError& error, const QString& stack = {});
    void flush();
    void logAppShutdown();
    void cleanOldLogs();
    // Files of the crash-log folder whose names hold "crash_", newest first.
    [[nodiscard]] QFileInfoList getCrashLogFiles() const;

    // Runs start-up work; an exception leaving it becomes a crash report ("应用启动过程").
    template <class Fn>
    bool runGuarded(Fn&& fn)
    {
        try {
            fn();
            return true;
        } catch (const std::exception& e) {
            logCrash(CrashError::fromException(e), currentStackTrace(), QStringLiteral("应用启动过程"));
        } catch (...) {
            logCrash({QStringLiteral("unknown"), QStringLiteral("non-standard exception"), false},
                     currentStackTrace(), QStringLiteral("应用启动过程"));
        }
        return false;
    }

    [[nodiscard]] static QString currentStackTrace();
    [[nodiscard]] static QString crashLogDir();
    [[nodiscard]] QString currentFilePath() const;
    [[nodiscard]] bool isInitialised() const;
    [[nodiscard]] int queuedCount() const;
    [[nodiscard]] bool isFlushPending() const;

private:
    QString formatException(const CrashError& error, const QString& stack, const QString& context) const;
    void enqueueLog(const QString& entry);
    void scheduleFlush();
    void flushLogs();
    bool shouldRotateFile() const;
    void rotateLogFile();
    void writeBlock(const QStringList& lines);
    bool append(const QByteArray& bytes, QString* error);
    void openSignalFd();
    static QString stamp();

    mutable std::recursive_mutex m_mutex;
    QString m_path;
    bool m_initialised = false;
    bool m_flushing = false;
    QStringList m_queue;
    QTimer m_flushTimer;
    QHash<QString, qint64> m_lastExceptionTime;
    QHash<QString, int> m_exceptionCount;
    int m_signalFd = -1;
};

} // namespace corekit

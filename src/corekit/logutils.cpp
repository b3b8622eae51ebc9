#include "corekit/logutils.h"

#include "corekit/apppaths.h"
#include "corekit/clock.h"
#include "corekit/console.h"
#include "corekit/stringutil.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <vector>

namespace corekit {
namespace {

constexpr int kAppendIntervalMs = 5000;
constexpr qint64 kKeepMs = 2LL * 24 * 3600 * 1000;

struct LogState {
    std::mutex mutex;
    QString pending;
    QString filePath;
    QPointer<QTimer> timer;
};

LogState& state()
{
    static LogState s;
    return s;
}

struct SecretList {
    std::mutex mutex;
    std::vector<QString> values; // longest first, so a value containing another is masked whole
};

SecretList& secrets()
{
    static SecretList s;
    return s;
}

void collect(QChar level, const QString& text)
{
    const QString line = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QStringLiteral(" [") + level + QStringLiteral("] ") + LogUtils::redact(text)
        + QLatin1Char('\n');
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.pending += line;
}

QString logDir() { return AppPaths::supportDir() + QStringLiteral("/log"); }

} // namespace

void LogUtils::i(const QString& text) { collect(QLatin1Char('I'), text); }
void LogUtils::e(const QString& text) { collect(QLatin1Char('E'), text); }

void LogUtils::init()
{
    const QString support = AppPaths::supportDir();
    Console::info(QStringLiteral("日志系统路径:") + support);
    const QString dir = logDir();
    QDir().mkpath(dir);
    {
        LogState& s = state();
        std::lock_guard lock(s.mutex);
        s.filePath = dir + QStringLiteral("/log_")
            + Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".txt");
    }
    cleanupOldLogs();

    LogState& s = state();
    if (!s.timer && QCoreApplication::instance()) {
        // Owned by the application so it dies with the event loop it runs on.
        s.timer = new QTimer(QCoreApplication::instance());
        s.timer->setInterval(kAppendIntervalMs);
        QObject::connect(s.timer, &QTimer::timeout, s.timer, [] { flush(); });
        s.timer->start();
    }
}

void LogUtils::flush()
{
    QString text;
    QString path;
    {
        LogState& s = state();
        std::lock_guard lock(s.mutex);
        // Lines collected before init stay pending until there is a file.
        if (s.pending.isEmpty() || s.filePath.isEmpty())
            return;
        text.swap(s.pending);
        path = s.filePath;
    }
    // A failed append loses this batch only; the next tick tries again with new lines.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(text.toUtf8());
}

QString LogUtils::pendingText()
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.pending;
}

QString LogUtils::currentFilePath()
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.filePath;
}

void LogUtils::cleanupOldLogs()
{
    const QDir dir(logDir());
    if (!dir.exists())
        return;
    static const QRegularExpression pattern(QStringLiteral("^log_(\\d{8})_(\\d{6})\\.txt$"));
    const QDateTime limit = Clock::now().addMSecs(-kKeepMs);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& info : entries) {
        const auto m = pattern.match(info.fileName());
        if (!m.hasMatch())
            continue;
        const QDateTime named = QDateTime::fromString(m.captured(1) + m.captured(2),
                                                      QStringLiteral("yyyyMMddHHmmss"));
        if (named.isValid() && named < limit)
            QFile::remove(info.filePath()); // a failed deletion is ignored
    }
}

void LogUtils::registerSecret(const QString& value)
{
    if (value.size() < 4)
        return;
    SecretList& s = secrets();
    std::lock_guard lock(s.mutex);
    if (std::find(s.values.begin(), s.values.end(), value) != s.values.end())
        return;
    s.values.push_back(value);
    std::stable_sort(s.values.begin(), s.values.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

void LogUtils::unregisterSecret(const QString& value)
{
    SecretList& s = secrets();
    std::lock_guard lock(s.mutex);
    s.values.erase(std::remove(s.values.begin(), s.values.end(), value), s.values.end());
}

QString LogUtils::redact(const QString& text)
{
    SecretList& s = secrets();
    std::lock_guard lock(s.mutex);
    if (s.values.empty())
        return text;
    QString out = text;
    for (const QString& v : s.values) {
        if (out.contains(v))
            out.replace(v, StringUtil::maskSecret(v));
    }
    return out;
}

QString LogUtil::compose(const QString& message, const QString& tag)
{
    QString head = QStringLiteral("tag: corekit");
    if (!tag.isEmpty())
        head += QLatin1Char('-') + tag;
    return LogUtils::redact(head + QLatin1Char(' ') + message);
}

void LogUtil::e(const QString& message, const QString& tag)
{
#ifdef NDEBUG
    Q_UNUSED(message);
    Q_UNUSED(tag);
#else
    Console::warning(compose(message, tag));
#endif
}

} // namespace corekit

#include "corekit/logutils.h"

#include "corekit/apppaths.h"
#include "corekit/byteneedles.h"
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
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace corekit {
namespace {

constexpr int kAppendIntervalMs = 5000;
constexpr qint64 kKeepMs = 2LL * 24 * 3600 * 1000;

// Pending text is kept in blocks: a line goes to the end of the last block without moving
// what is already there, and written blocks keep their memory for later lines (fresh memory
// costs a page fault per page, more than the lines written into it).
constexpr size_t kBlockBytes = size_t(1) << 20;
constexpr size_t kSpareBlocks = 8; // memory kept after a burst, at most
// A burst that fills this many blocks before the tick is appended at once, so its blocks come
// back for the lines that follow instead of the pending text growing into fresh memory.
constexpr size_t kEarlyAppendBlocks = 4;

struct LogState {
    std::mutex mutex;
    std::vector<std::string> pending; // UTF-8, as the file takes it
    std::vector<std::string> spare;   // empty blocks with their memory
    std::vector<std::string> writing; // the batch being appended, owned by whoever holds flushMutex
    std::mutex flushMutex;              // appends never overlap
    std::atomic<bool> appending{false}; // a tick's append runs
    QString filePath;
    QPointer<QTimer> timer;
    // The registered values' scan as of their last change, for lines checked under `mutex`
    // (so that a line takes one lock, not two).
    ByteNeedles scan;
    std::size_t secretCount = 0;
};

LogState& state()
{
    static LogState s;
    return s;
}

// A registered value, its mask and both in UTF-8 for lines that are bytes already.
struct Secret {
    QString value;
    QString mask;
    QByteArray valueUtf8;
    QByteArray maskUtf8;
};

struct SecretList {
    std::mutex mutex;
    std::vector<Secret> values; // longest first, so a value containing another is masked whole
    // values.size(), readable without the lock: most lines are written while none is held.
    std::atomic<std::size_t> count{0};
    ByteNeedles scan; // the values' UTF-8, for the check every line goes through

    // After a change of the values.
    void valuesChanged()
    {
        std::vector<QByteArray> utf8;
        for (const Secret& v : values)
            utf8.push_back(v.valueUtf8);
        scan = ByteNeedles(utf8);
        count.store(values.size(), std::memory_order_release);
        LogState& log = state(); // this lock, then the log's: never the other way round
        std::lock_guard lock(log.mutex);
        log.scan = scan;
        log.secretCount = values.size();
    }
};

SecretList& secrets()
{
    static SecretList s;
    return s;
}

void redactUtf8(QByteArray& text)
{
    SecretList& s = secrets();
    if (s.count.load(std::memory_order_acquire) == 0)
        return;
    std::lock_guard lock(s.mutex);
    if (!s.scan.anyIn(text))
        return;
    for (const Secret& v : s.values)
        if (text.contains(v.valueUtf8))
            text.replace(v.valueUtf8, v.maskUtf8);
}

// Whether a registered value occurs in `text`. Holds the log state's mutex.
bool holdsSecret(const LogState& s, QByteArrayView text) { return s.secretCount != 0 && s.scan.anyIn(text); }

// A block at the end of the pending text with room for `bytes` more. Holds the state's mutex.
std::string& blockWithRoom(LogState& s, size_t bytes)
{
    if (!s.pending.empty() && s.pending.back().capacity() - s.pending.back().size() >= bytes)
        return s.pending.back();
    if (!s.spare.empty() && s.spare.back().capacity() >= bytes) {
        s.pending.push_back(std::move(s.spare.back()));
        s.spare.pop_back();
    } else {
        s.pending.emplace_back();
        s.pending.back().reserve(std::max(kBlockBytes, bytes));
    }
    return s.pending.back();
}

// One line, formed in place at the end of the pending text: stamp, level, the caller's text
// with registered values masked, line feed.
void tick();

void collect(char level, QByteArray text)
{
    redactUtf8(text);
    LogState& s = state();
    std::unique_lock lock(s.mutex);
    // The stamp is 19 characters; room for a longer one (a year past 9999) all the same.
    std::string& out = blockWithRoom(s, size_t(text.size()) + 64);
    Clock::appendLocalStamp(out);
    out.append(" [", 2);
    out.push_back(level);
    out.append("] ", 2);
    out.append(text.constData(), size_t(text.size()));
    out.push_back('\n');
    const bool early = s.pending.size() >= kEarlyAppendBlocks && !s.filePath.isEmpty();
    lock.unlock();
    if (early)
        tick();
}

// A line formed in place at the end of the pending text: the stamp and level, then what
// writeParts(out) appends (false: it could not), with room for `bytes` of it. It stays only
// when no registered value occurs in the parts (across their seams too): false, with nothing
// written, otherwise, and the general path forms and masks the line.
template <class WriteParts>
bool collectInPlace(char level, size_t bytes, WriteParts writeParts)
{
    LogState& s = state();
    std::unique_lock lock(s.mutex);
    std::string& out = blockWithRoom(s, bytes + 64);
    const size_t lineStart = out.size();
    Clock::appendLocalStamp(out);
    out.append(" [", 2);
    out.push_back(level);
    out.append("] ", 2);
    const size_t partsAt = out.size();
    if (!writeParts(out) || holdsSecret(s, QByteArrayView(out.data() + partsAt, qsizetype(out.size() - partsAt)))) {
        out.resize(lineStart);
        return false;
    }
    out.push_back('\n');
    const bool early = s.pending.size() >= kEarlyAppendBlocks && !s.filePath.isEmpty();
    lock.unlock();
    if (early)
        tick();
    return true;
}

// A line of two UTF-8 parts, without a copy of the caller's text on the way.
bool collectParts(char level, QByteArrayView head, QByteArrayView text)
{
    return collectInPlace(level, size_t(head.size() + text.size()), [head, text](std::string& out) {
        out.append(head.data(), size_t(head.size()));
        out.append(text.data(), size_t(text.size()));
        return true;
    });
}

// UTF-16 to UTF-8 into `out` (room for 3 bytes per unit); -1 for a lone surrogate, which
// the general conversion writes in its own way.
qsizetype utf8Into(QStringView text, char* out)
{
    char* p = out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t u = text[i].unicode();
        if (u < 0x80) {
            *p++ = char(u);
        } else if (u < 0x800) {
            *p++ = char(0xC0 | (u >> 6));
            *p++ = char(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u < 0xE000) {
            if (u >= 0xDC00 || i + 1 == text.size() || !text[i + 1].isLowSurrogate())
                return -1;
            const char32_t c = QChar::surrogateToUcs4(char16_t(u), text[++i].unicode());
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        } else {
            *p++ = char(0xE0 | (u >> 12));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        }
    }
    return p - out;
}

// A line of UTF-16 parts, each converted once straight into its place in the line; a part
// with a lone surrogate (the general conversion writes those its own way) leaves the line to
// the general path.
bool collectUtf16Parts(char level, std::initializer_list<QStringView> parts)
{
    std::size_t units = 0;
    for (QStringView p : parts)
        units += std::size_t(p.size());
    return collectInPlace(level, units * 3, [parts, units](std::string& out) {
        const size_t at = out.size();
        out.resize(at + units * 3); // within the block's room
        char* w = out.data() + at;
        for (QStringView p : parts) {
            const qsizetype n = utf8Into(p, w);
            if (n < 0)
                return false;
            w += n;
        }
        out.resize(size_t(w - out.data()));
        return true;
    });
}

QString logDir() { return AppPaths::supportDir() + QStringLiteral("/log"); }

// Moves the pending text into the batch; false when there is nothing to append (or no file
// yet: lines collected before init stay pending until there is one). Holds flushMutex.
bool takeBatch(LogState& s, QString* path)
{
    std::lock_guard lock(s.mutex);
    if (s.pending.empty() || s.filePath.isEmpty())
        return false;
    s.writing.swap(s.pending);
    *path = s.filePath;
    return true;
}

// Appends the batch to the file and keeps some of its blocks for later lines. Holds flushMutex.
void appendBatch(LogState& s, const QString& path)
{
    // A failed append loses this batch only; the next tick tries again with new lines.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        for (const std::string& block : s.writing)
            f.write(block.data(), qint64(block.size()));
    std::lock_guard lock(s.mutex);
    for (std::string& block : s.writing) {
        if (s.spare.size() >= kSpareBlocks)
            break;
        block.clear();
        s.spare.push_back(std::move(block));
    }
    s.writing.clear();
}

// True when a burst's worth of text waits to be appended.
bool burstPending(LogState& s)
{
    std::lock_guard lock(s.mutex);
    return s.pending.size() >= kEarlyAppendBlocks && !s.filePath.isEmpty();
}

// The 5 s tick (or a burst's early append): the append runs off the UI thread, so no line
// waits for the disk. A tick that comes while the previous append still runs leaves the text
// to that append, which goes on while a burst's worth has gathered meanwhile, and otherwise
// to the next tick.
void tick()
{
    LogState& s = state();
    if (s.appending.exchange(true))
        return;
    (void)QtConcurrent::run([&s] {
        do {
            {
                std::lock_guard appending(s.flushMutex);
                QString path;
                if (takeBatch(s, &path))
                    appendBatch(s, path);
            }
            s.appending = false;
            // A tick that came after the flag dropped owns whatever is left.
        } while (burstPending(s) && !s.appending.exchange(true));
    });
}

} // namespace

void LogUtils::i(const QString& text) { collect('I', text.toUtf8()); }
void LogUtils::e(const QString& text) { collect('E', text.toUtf8()); }

void LogUtils::i(std::initializer_list<QStringView> parts)
{
    if (collectUtf16Parts('I', parts))
        return;
    QString text;
    for (QStringView p : parts)
        text += p;
    i(text);
}

void LogUtils::i(QStringView head, QByteArrayView utf8)
{
    // The head is a short label, mostly the same one line after line: its UTF-8 is kept with
    // it, and the line is formed once in its block.
    thread_local struct {
        char16_t units[64];
        qsizetype size = -1;
        char utf8[64 * 3];
        qsizetype length = -1;
    } last;
    if (head.size() != last.size || std::memcmp(head.utf16(), last.units, size_t(head.size()) * 2) != 0) {
        last.size = -1;
        if (head.size() <= qsizetype(std::size(last.units))) {
            last.length = utf8Into(head, last.utf8);
            std::memcpy(last.units, head.utf16(), size_t(head.size()) * 2);
            last.size = head.size();
        }
    }
    const qsizetype headLen = last.size >= 0 ? last.length : -1;
    if (headLen >= 0 && collectParts('I', QByteArrayView(last.utf8, headLen), utf8))
        return;
    QByteArray text = head.toUtf8();
    text.append(utf8);
    collect('I', std::move(text));
}

void LogUtils::init()
{
    const QString support = AppPaths::supportDir();
    Console::info(QStringLiteral("日志系统路径:") + support);
    const QString dir = logDir();
    AppPaths::ensurePrivateDir(dir);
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
        QObject::connect(s.timer, &QTimer::timeout, s.timer, [] { tick(); });
        s.timer->start();
    }
}

void LogUtils::flush()
{
    LogState& s = state();
    std::lock_guard appending(s.flushMutex); // waits for an append that is still running
    QString path;
    if (takeBatch(s, &path))
        appendBatch(s, path);
}

QString LogUtils::pendingText()
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    std::string text;
    for (const std::string& block : s.pending)
        text += block;
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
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
    if (std::any_of(s.values.begin(), s.values.end(), [&](const Secret& v) { return v.value == value; }))
        return;
    const QString mask = StringUtil::maskSecret(value);
    s.values.push_back({value, mask, value.toUtf8(), mask.toUtf8()});
    std::stable_sort(s.values.begin(), s.values.end(),
                     [](const Secret& a, const Secret& b) { return a.value.size() > b.value.size(); });
    s.valuesChanged();
}

void LogUtils::unregisterSecret(const QString& value)
{
    SecretList& s = secrets();
    std::lock_guard lock(s.mutex);
    s.values.erase(std::remove_if(s.values.begin(), s.values.end(), [&](const Secret& v) { return v.value == value; }),
                   s.values.end());
    s.valuesChanged();
}

QString LogUtils::redact(const QString& text)
{
    SecretList& s = secrets();
    std::lock_guard lock(s.mutex);
    if (s.values.empty())
        return text;
    QString out = text;
    for (const Secret& v : s.values) {
        if (out.contains(v.value))
            out.replace(v.value, v.mask);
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

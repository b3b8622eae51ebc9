#include "corekit/clock.h"

#include "corekit/filestamp.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>

namespace corekit {
namespace {
std::function<QDateTime()>& source() { static std::function<QDateTime()> s; return s; }
QDateTime& fixedTime() { static QDateTime t; return t; }
} // namespace

QDateTime Clock::now()
{
    if (source())
        return source()();
    return QDateTime::currentDateTime();
}

qint64 Clock::nowMs() { return source() ? now().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch(); }

void Clock::setSource(std::function<QDateTime()> s)
{
    source() = std::move(s);
    fixedTime() = QDateTime();
}

void Clock::setFixed(const QDateTime& t)
{
    fixedTime() = t;
    source() = [] { return fixedTime(); };
}

void Clock::advanceMs(qint64 ms)
{
    if (fixedTime().isValid())
        fixedTime() = fixedTime().addMSecs(ms);
}

namespace {

// The stamp text of the current minute, per thread, so that a log line costs no zone lookup:
// the offset is read again when the minute changes (a zone's offset changes only at a whole
// minute) or after zoneMayHaveChanged().
struct MinuteStamp {
    qint64 minute = std::numeric_limits<qint64>::min();
    qint64 lookedSecond = std::numeric_limits<qint64>::min();
    quint64 generation = 0;
    bool wholeMinuteOffset = false;
    char prefix[17] = {}; // "yyyy-MM-dd HH:mm:"
};

std::atomic<quint64>& zoneGeneration()
{
    static std::atomic<quint64> g{1};
    return g;
}

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The current second since the epoch. A stamp needs whole seconds only: the coarse clock
// (the time at the last tick, a few ms behind at most, and a fraction of the cost) gives
// them unless its time is this close to the next second, where the precise one decides.
constexpr long kCoarseGuardNs = 100'000'000;

qint64 currentSecond()
{
#ifdef CLOCK_REALTIME_COARSE
    timespec t;
    if (clock_gettime(CLOCK_REALTIME_COARSE, &t) == 0 && t.tv_nsec < 1'000'000'000L - kCoarseGuardNs)
        return qint64(t.tv_sec);
#endif
    return floorDiv(QDateTime::currentMSecsSinceEpoch(), 1000);
}

// The zone file looked at once a second at most by each thread that stamps: /etc/localtime is
// replaced (a new link or file), not written, when the zone is set. A look where a file watch
// would keep an inotify instance, whose release holds up every exit.
void lookAtZoneFile()
{
    static std::mutex mutex;
    static std::optional<FileStamp> seen;
    const FileStamp now = fileStampOf(QStringLiteral("/etc/localtime"));
    bool changed = false;
    {
        std::lock_guard lock(mutex);
        changed = seen && !(*seen == now);
        seen = now;
    }
    if (changed)
        Clock::zoneMayHaveChanged();
}

} // namespace

void Clock::appendLocalStamp(std::string& out)
{
    if (source()) {
        out += now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        return;
    }
    thread_local MinuteStamp cache;
    const qint64 sec = currentSecond();
    const qint64 minute = floorDiv(sec, 60);
    if (sec != cache.lookedSecond) {
        cache.lookedSecond = sec;
        lookAtZoneFile();
    }
    const quint64 generation = zoneGeneration().load(std::memory_order_relaxed);
    if (minute != cache.minute || generation != cache.generation) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(minute * 60);
        cache.minute = minute;
        cache.generation = generation;
        cache.wholeMinuteOffset = local.offsetFromUtc() % 60 == 0;
        const QByteArray text = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:")).toLatin1();
        cache.wholeMinuteOffset = cache.wholeMinuteOffset && text.size() == 17;
        if (cache.wholeMinuteOffset)
            std::memcpy(cache.prefix, text.constData(), 17);
    }
    if (!cache.wholeMinuteOffset) {
        // A zone whose offset has seconds (historic local mean time): the plain way.
        out += QDateTime::fromSecsSinceEpoch(sec).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        return;
    }
    const int s = int(sec - minute * 60);
    char stamp[19];
    std::memcpy(stamp, cache.prefix, 17);
    stamp[17] = char('0' + s / 10);
    stamp[18] = char('0' + s % 10);
    out.append(stamp, sizeof stamp);
}

void Clock::zoneMayHaveChanged() { zoneGeneration().fetch_add(1, std::memory_order_relaxed); }

} // namespace corekit

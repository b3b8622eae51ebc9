/*
 * Answers local UTC offsets and local dates for instants in seconds, asking Qt for the zone as
 * seldom as it can. Days are checked once and remembered; a day with a change is split into hours,
 * and in an hour with one the zone is asked for each instant. clockAt builds on offsetAt, while
 * steadyOffset shares its day cache and keeps one run of days with equal offset.
 */
#include "corekit/localoffsets.h"

#include <QDateTime>

namespace corekit {
namespace {

// Outside these instants the zone is asked every time.
constexpr qint64 kFrom = 0;
constexpr qint64 kTo = 32503680000LL; // 3000-01-01
constexpr qint64 kDay = 86400;
constexpr qint64 kJulianDayOfEpoch = 2440588;

int exactOffset(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs).offsetFromUtc(); }

} // namespace

// Compares the first and last second of the span; kExact marks a span whose ends differ.
int LocalOffsets::spanOffset(qint64 from, qint64 length)
{
    const int first = exactOffset(from);
    return first == exactOffset(from + length - 1) ? first : kExact;
}

int LocalOffsets::offsetAt(qint64 secs)
{
    if (secs < kFrom || secs >= kTo)
        return exactOffset(secs);
    const qint64 day = secs / kDay;
    if (day == m_lastDay)
        return m_lastOffset;
    auto d = m_days.constFind(day);
    if (d == m_days.cend())
        d = m_days.insert(day, spanOffset(day * kDay, kDay));
    if (*d != kExact) {
        // Set only for a day with a single offset, as the shortcut above answers for all its
        // seconds.
        m_lastDay = day;
        m_lastOffset = *d;
        return *d;
    }
    const qint64 hour = secs / 3600;
    auto h = m_hours.constFind(hour);
    if (h == m_hours.cend())
        h = m_hours.insert(hour, spanOffset(hour * 3600, 3600));
    return *h != kExact ? *h : exactOffset(secs);
}

std::optional<int> LocalOffsets::steadyOffset(qint64 from, qint64 to)
{
    if (from < kFrom || to >= kTo || from > to)
        return std::nullopt;
    const qint64 first = from / kDay, last = to / kDay;
    if (first >= m_steadyFrom && last <= m_steadyTo)
        return m_steadyOffset;
    std::optional<int> offset;
    for (qint64 day = first; day <= last; ++day) {
        auto d = m_days.constFind(day);
        if (d == m_days.cend())
            d = m_days.insert(day, spanOffset(day * kDay, kDay));
        if (*d == kExact || (offset && *offset != *d))
            return std::nullopt;
        offset = *d;
    }
    // Joined to the run kept when it touches it with the same offset, else the new run.
    if (m_steadyFrom <= m_steadyTo && *offset == m_steadyOffset && first <= m_steadyTo + 1 && last + 1 >= m_steadyFrom) {
        // No gap may be joined, as its days were not checked: a run from 100 to 110 takes in 111
        // to 115 but not 112 to 115.
        m_steadyFrom = std::min(m_steadyFrom, first);
        m_steadyTo = std::max(m_steadyTo, last);
    } else {
        m_steadyFrom = first;
        m_steadyTo = last;
        m_steadyOffset = *offset;
    }
    return offset;
}

LocalOffsets::Clock LocalOffsets::clockAt(qint64 secs)
{
    const qint64 local = secs + offsetAt(secs);
    // Division rounds toward zero, so a negative local time needs one day less: -3600 gives day -1
    // and 82800 seconds, which is 23:00.
    const qint64 day = local / kDay - (local % kDay < 0 ? 1 : 0);
    if (day != m_lastLocalDay) {
        m_lastLocalDay = day;
        m_lastDate = QDate::fromJulianDay(kJulianDayOfEpoch + day);
        int y = 0, m = 0, d = 0;
        m_lastDate.getDate(&y, &m, &d);
        m_lastDateNumber = qint64(y) * 10000 + m * 100 + d;
    }
    return {m_lastDate, m_lastDateNumber, int(local - day * kDay)};
}

} // namespace corekit

#pragma once

#include <QDate>
#include <QHash>
#include <QtGlobal>

#include <limits>
#include <optional>

namespace corekit {

// The local zone's offset from UTC at many instants, as QDateTime's local conversion gives
// it, for long runs of bar times. Each local conversion asks the C library, which looks at
// the zone file again every time; this asks it twice per UTC day (the offset at both ends;
// zones change it at most once a day), per hour on a day it changes, and exactly within an
// hour that holds the change. Make one per run: a zone changed meanwhile is not seen.
class LocalOffsets {
public:
    // Seconds east of UTC at the instant.
    [[nodiscard]] int offsetAt(qint64 secs);
    // The one offset the zone keeps through every UTC day from `from` to `to` (a few days),
    // or none when it changes there or the days lie outside the fast range. Consecutive
    // asks about nearby days cost a comparison: the steady run found so far is kept.
    [[nodiscard]] std::optional<int> steadyOffset(qint64 from, qint64 to);

    // The local wall clock at the instant.
    struct Clock {
        QDate date;
        qint64 dateNumber = 0; // yyyymmdd of date
        int secondsOfDay = 0;
        [[nodiscard]] int hour() const { return secondsOfDay / 3600; }
        [[nodiscard]] int minute() const { return secondsOfDay / 60 % 60; }
    };
    [[nodiscard]] Clock clockAt(qint64 secs);

private:
    static constexpr int kExact = std::numeric_limits<int>::min(); // the span holds a change: ask for each instant
    [[nodiscard]] int spanOffset(qint64 from, qint64 length);

    qint64 m_lastDay = std::numeric_limits<qint64>::min();
    int m_lastOffset = 0;
    // Consecutive bars share a local day: its date and number are made once.
    qint64 m_lastLocalDay = std::numeric_limits<qint64>::min();
    QDate m_lastDate;
    qint64 m_lastDateNumber = 0;
    // UTC days m_steadyFrom..m_steadyTo all keep m_steadyOffset (none while from > to).
    qint64 m_steadyFrom = 1, m_steadyTo = 0;
    int m_steadyOffset = 0;
    QHash<qint64, int> m_days;  // UTC day -> offset, or kExact
    QHash<qint64, int> m_hours; // UTC hour of a changing day -> offset, or kExact
};

} // namespace corekit

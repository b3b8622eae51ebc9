/*
 * Converts between epoch seconds, Beijing wall-clock time and a display offset taken from a table.
 * Beijing is handled as a fixed eight hours ahead of UTC, without time zone rules. Some results
 * are true instants, while others only carry the right clock fields under a different zone label.
 */
#include "corekit/timezonedata.h"

#include "corekit/clock.h"

#include <QTimeZone>

#include <cmath>

namespace corekit {

// Hours ahead of UTC, found by position: inserting or reordering entries shifts the meaning of
// stored indexes. The offsets are fixed and know no daylight saving.
const std::array<double, 83> TimeZoneData::vtUtcTimeZone = {
    -10,                                                               // 0
    -9, -9, -8, -8, -7, -7, -6, -6, -6,                                 // 1-9
    -5, -5, -5, -5, -4, -3, -3, 0, 0, 0, 0,                             // 10-20
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,            // 21-39
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,                                    // 40-50
    3, 3, 3.5, 4, 4, 4, 4.5, 5, 5, 5.5, 5.5, 5.75, 6, 6.5, 7, 7, 7,     // 51-67
    8, 8, 8, 8, 8, 8, 8, 8, 8,                                          // 68-76
    9, 9, 9.5, 10, 10, 12.75,                                           // 77-82
};

void TimeZoneData::updateTimeZone() { m_offsetSec = int(std::trunc(vtUtcTimeZone[kBeijingIndex] * 3600)); }

QDateTime TimeZoneData::getTimeZone(qint64 secsSinceEpoch) const
{
    // The offset is added to the seconds and the result labelled UTC, so its fields read as the
    // shifted clock but its epoch value is no longer the original instant.
    return QDateTime::fromSecsSinceEpoch(secsSinceEpoch + m_offsetSec, Qt::UTC);
}

QString TimeZoneData::formatTime(const QDateTime& t) const
{
    return getTimeZone(t.toSecsSinceEpoch()).toString(QStringLiteral("HH:mm:ss"));
}

QDateTime TimeZoneData::beiJingTimeToUtc(const QString& text)
{
    QString iso = text.trimmed();
    // Position 10 is the place just after "yyyy-MM-dd".
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // Second try for the compact form, such as 20240102T030405.
    if (!parsed.isValid())
        parsed = QDateTime::fromString(iso, QStringLiteral("yyyyMMdd'T'HHmmss"));
    // Unreadable text gives the current time, so a caller cannot tell the failure from the result.
    if (!parsed.isValid())
        return Clock::now().toUTC();
    // The fields are a Beijing wall clock whatever zone suffix the text carried.
    const QTime t = parsed.time();
    // UTC serves only as a neutral label for the fields; milliseconds are dropped.
    const QDateTime wall(parsed.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
    // 03:00 in Beijing becomes 19:00 UTC on the day before.
    return wall.addSecs(-8 * 3600);
}

QDateTime TimeZoneData::beijingNow() { return Clock::now().toOffsetFromUtc(8 * 3600); }

QDateTime TimeZoneData::beijingAt(qint64 secsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secsSinceEpoch, QTimeZone(8 * 3600));
}

QDateTime TimeZoneData::serverClockAt(qint64 serverSecs)
{
    // No offset is added here, unlike in getTimeZone().
    return QDateTime::fromSecsSinceEpoch(serverSecs, QTimeZone::utc());
}

QDateTime TimeZoneData::beijingWallNow()
{
    const QDateTime bj = beijingNow();
    // Beijing's date and time relabelled as local time: fit for showing or comparing fields, but
    // not the real instant unless the machine itself runs at UTC+8.
    return QDateTime(bj.date(), bj.time());
}

} // namespace corekit

#pragma once

#include <QDateTime>
#include <QString>

#include <array>

namespace corekit {

// Converts between instants and Beijing wall-clock values for display.
class TimeZoneData {
public:
    // UTC offsets in hours; entry 68 is Beijing (+8).
    static const std::array<double, 83> vtUtcTimeZone;
    static constexpr int kBeijingIndex = 68;

    // Display offset = entry 68 x 3600 = 28800 s. There is no way to pick another zone.
    void updateTimeZone();
    [[nodiscard]] int displayOffset() const { return m_offsetSec; }

    // A UTC date-time at (secs + display offset) since the epoch: its fields read as the wall
    // clock of the display zone.
    [[nodiscard]] QDateTime getTimeZone(qint64 secsSinceEpoch) const;
    // "HH:mm:ss" of the instant on the display zone's wall clock (milliseconds dropped).
    [[nodiscard]] QString formatTime(const QDateTime& t) const;

    // A Beijing wall-clock text ("yyyy-MM-dd HH:mm:ss" or another ISO-8601 form) as a UTC
    // date-time with whole seconds; the current UTC time when the text does not parse.
    [[nodiscard]] static QDateTime beiJingTimeToUtc(const QString& text);

    // Now (the app's clock) on the Beijing wall clock, the zone of every server time: what
    // the screens show, whatever zone the machine is in.
    [[nodiscard]] static QDateTime beijingNow();
    // The same wall-clock fields as a zone-less (local) value, to compare with server texts
    // that were read without a zone.
    [[nodiscard]] static QDateTime beijingWallNow();
    // An instant (epoch seconds) at UTC+8: its fields read as the Beijing wall clock.
    [[nodiscard]] static QDateTime beijingAt(qint64 secsSinceEpoch);
    // A time of the market feed's clock, which counts the Beijing wall clock as epoch seconds
    // (UTC + 8 h): its fields read as that wall clock, whatever the machine's zone.
    [[nodiscard]] static QDateTime serverClockAt(qint64 serverSecs);

private:
    int m_offsetSec = 0;
};

} // namespace corekit

#pragma once

#include <QDateTime>
#include <functional>
#include <string>

namespace corekit {

// The one clock the app reads, so tests can drive time.
class Clock {
public:
    [[nodiscard]] static QDateTime now();           // local time
    [[nodiscard]] static qint64 nowMs();            // ms since the epoch
    // Tests: a fixed or scripted time; an empty function restores the system clock.
    static void setSource(std::function<QDateTime()> source);
    static void setFixed(const QDateTime& t);
    static void advanceMs(qint64 ms); // only with a fixed time

    // Appends the local time now as "yyyy-MM-dd HH:mm:ss", the text now() gives in that
    // format, for log lines. The zone's offset is read when the minute changes (offsets
    // change only at whole minutes), after the zone file changed (looked at once a second) or
    // after zoneMayHaveChanged(), not on every call: with TZ unset every local-time read costs
    // a look at the zone file.
    static void appendLocalStamp(std::string& out);
    // The machine's zone may be another one now (its zone file changed, TZ was set).
    static void zoneMayHaveChanged();
};

} // namespace corekit

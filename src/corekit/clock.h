#pragma once

#include <QDateTime>
#include <functional>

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
};

} // namespace corekit

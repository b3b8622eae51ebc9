#include "corekit/clock.h"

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

qint64 Clock::nowMs() { return now().toMSecsSinceEpoch(); }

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

} // namespace corekit

/*
 * Keeps a count of seconds that setTime sets and a repeating timer advances, telling the listeners
 * after each change. The timer does not run until the first setTime.
 */
#include "app/market/servertimeutil.h"

#include "corekit/clock.h"

namespace app {

ServerTimeUtil& ServerTimeUtil::instance()
{
    static ServerTimeUtil s;
    return s;
}

ServerTimeUtil::ServerTimeUtil(int tickMs, QObject* parent) : QObject(parent)
{
    m_tick.setInterval(tickMs);
    connect(&m_tick, &QTimer::timeout, this, &ServerTimeUtil::updateTime);
}

void ServerTimeUtil::setTime(qint64 seconds)
{
    constexpr qint64 kBeijingOffset = 8 * 3600;
    // With a local clock at 1000000 s, the fallback is 1000000 + 28800 + 1 = 1028801.
    m_time = seconds >= 1 ? seconds : corekit::Clock::nowMs() / 1000 + kBeijingOffset + 1;
    notify();
    // Starting a running timer restarts it, so the next tick comes a full interval after this
    // value.
    m_tick.start();
}

void ServerTimeUtil::updateTime()
{
    ++m_time;
    notify();
}

void ServerTimeUtil::notify()
{
    const qint64 t = m_time;
    m_listeners.forEach([t](const Listener& fn) { fn(t); });
}

void ServerTimeUtil::addTimeChangedListener(const void* owner, Listener fn)
{
    m_listeners.add(owner, std::move(fn), OwnerRegistry<const void*, Listener>::OnRepeat::replaceAtEnd);
}

void ServerTimeUtil::removeTimeChangedListener(const void* owner) { m_listeners.remove(owner); }

} // namespace app

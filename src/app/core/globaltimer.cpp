/*
 * Runs a callback every second and decides what each tick has to do. GlobalTimer only keeps time;
 * AppTickRoutine is handed the current time and holds the counters, so it depends on no clock of
 * its own. Missing hooks are skipped.
 */
#include "app/core/globaltimer.h"

#include "corekit/logutils.h"

namespace app {

GlobalTimer& GlobalTimer::instance()
{
    static GlobalTimer s;
    return s;
}

GlobalTimer::GlobalTimer()
{
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_onTick)
            m_onTick();
    });
}

void GlobalTimer::start(std::function<void()> onTick)
{
    // Starting again replaces the callback and begins a full new second.
    m_timer.stop();
    m_onTick = std::move(onTick);
    m_timer.start();
}

void GlobalTimer::dispose()
{
    m_timer.stop();
    m_onTick = nullptr;
}

AppTickRoutine::AppTickRoutine(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

void AppTickRoutine::reset(const QDateTime& now)
{
    m_ticks = 0;
    m_lastDailyRun = now.date();
}

void AppTickRoutine::tick(const QDateTime& now)
{
    // Without a prior reset the first tick only adopts its date and does no daily work.
    if (!m_lastDailyRun.isValid())
        m_lastDailyRun = now.date();
    // Tests for a different date, not for midnight: if the last run was on the 3rd and the machine
    // wakes on the 5th, the work runs once.
    if (now.date() != m_lastDailyRun) {
        m_lastDailyRun = now.date();
        corekit::LogUtils::i(QStringLiteral("每天检查一次，在整点检查"));
        if (m_hooks.requestWeekCalendar)
            m_hooks.requestWeekCalendar();
        if (m_hooks.refreshWallpaperStyle)
            m_hooks.refreshWallpaperStyle(now);
        if (m_hooks.forceFlush)
            m_hooks.forceFlush();
        // Bound to m_context, so a pending re-post is dropped if the routine is destroyed within
        // the five seconds.
        if (m_hooks.repostHomeTab)
            QTimer::singleShot(5000, &m_context, m_hooks.repostHomeTab);
    }
    if (m_hooks.checkReminders)
        m_hooks.checkReminders(now);
    if (m_hooks.checkFlashActions)
        m_hooks.checkFlashActions(now);
    // Fires on the 300th tick, about five minutes at one tick a second. The day's flush does not
    // restart this count.
    if (++m_ticks >= 300) {
        m_ticks = 0;
        if (m_hooks.forceFlush)
            m_hooks.forceFlush();
    }
}

} // namespace app

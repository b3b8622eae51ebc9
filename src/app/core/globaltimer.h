#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>

namespace app {

// One process-wide one-second timer (main engine only).
class GlobalTimer : public QObject {
    Q_OBJECT
public:
    static GlobalTimer& instance();
    GlobalTimer();

    void start(std::function<void()> onTick);
    void dispose();
    [[nodiscard]] bool isRunning() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_onTick;
};

// The work of each tick: per-second checks, a usage flush every 300 ticks, and the day's work
// once per local date. The day's work runs on the first tick whose date differs from the last
// run's, so a busy loop or a sleeping machine at midnight does not skip a day.
class AppTickRoutine {
public:
    struct Hooks {
        std::function<void(const QDateTime&)> checkReminders;      // calendar reminders
        std::function<void(const QDateTime&)> checkFlashActions;   // expired flash actions
        std::function<void()> forceFlush;                          // usage events
        std::function<void()> requestWeekCalendar;
        std::function<void(const QDateTime&)> refreshWallpaperStyle;
        std::function<void()> repostHomeTab;                       // called 5 s after the day's work
    };

    explicit AppTickRoutine(Hooks hooks);
    // Starts the day tracking at `now` (the start-up date counts as already run).
    void reset(const QDateTime& now);
    void tick(const QDateTime& now);

    [[nodiscard]] int tickCount() const { return m_ticks; }
    [[nodiscard]] QDate lastDailyRun() const { return m_lastDailyRun; }

private:
    Hooks m_hooks;
    int m_ticks = 0;
    QDate m_lastDailyRun;
    QObject m_context; // owns the delayed re-post
};

} // namespace app

#pragma once

#include "corekit/json.h"

#include <QString>
#include <memory>

namespace app {

struct NewsModel;

// What the news engine needs of the economic calendar. The calendar subsystem installs
// its own; until then nothing happens.
class CalendarBridge {
public:
    virtual ~CalendarBridge() = default;
    // Asks for the current week's macro data over the flash socket.
    virtual void reqRiliByWeekBySocket() {}
    // Copies a calendar-type flash item's value into that day's loaded record.
    virtual void updateRiliDate(const NewsModel& item) { (void)item; }

    static CalendarBridge& current();
    // Tests and the calendar subsystem; nullptr restores the do-nothing bridge.
    static void install(CalendarBridge* bridge);
};

// What the news engine needs of the sub windows (floating news windows run in other
// engines). The multi-window subsystem installs its own; until then no window is open.
class SubWindowBridge {
public:
    static constexpr const char* kNewsKind = "news";
    virtual ~SubWindowBridge() = default;
    [[nodiscard]] virtual bool hasWindowOfKind(const QString& kind) const { (void)kind; return false; }
    // Sends the method with its arguments to every open sub window of the kind.
    virtual void broadcastMessageToKind(const QString& kind, const QString& method, const ordered_json& args)
    {
        (void)kind; (void)method; (void)args;
    }

    static SubWindowBridge& current();
    static void install(SubWindowBridge* bridge);
};

} // namespace app

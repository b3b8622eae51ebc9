#include "app/news/newsbridges.h"

namespace app {

namespace {
CalendarBridge g_defaultCalendar;
CalendarBridge* g_calendar = &g_defaultCalendar;
SubWindowBridge g_defaultSubWindows;
SubWindowBridge* g_subWindows = &g_defaultSubWindows;
} // namespace

CalendarBridge& CalendarBridge::current() { return *g_calendar; }
void CalendarBridge::install(CalendarBridge* bridge) { g_calendar = bridge ? bridge : &g_defaultCalendar; }

SubWindowBridge& SubWindowBridge::current() { return *g_subWindows; }
void SubWindowBridge::install(SubWindowBridge* bridge) { g_subWindows = bridge ? bridge : &g_defaultSubWindows; }

} // namespace app

/*
 * Reads a kind code from a calendar reply and hands the date, request id and payload after it to
 * the manager registered for that kind.
 */
#include "app/news/calendarsocket.h"

#include "app/calendar/calendardamag.h"
#include "app/calendar/calendarevmag.h"
#include "app/calendar/calendarstockmags.h"

namespace app {

const std::map<int, WebSocket1CalendarHandlers::Processor>& WebSocket1CalendarHandlers::processors()
{
    using S = const QString&;
    // Built once, on first use. The managers are looked up inside the lambdas, so building the
    // table creates none of them. The codes have gaps: 5, for example, finds no entry.
    static const std::map<int, Processor> table{
        {0, [](S d, S id, S p) { CalendarDaMag::instance().processCalendarData(d, id, p); }},
        {2, [](S d, S id, S p) { CalendarEvMag::instance().processEventData(d, id, p); }},
        {3, [](S d, S id, S p) { CalendarHoMag::instance().processHolidayData(d, id, p); }},
        {4, [](S d, S id, S p) { CalendarAStockMag::instance().processAStockData(d, id, p); }},
        {6, [](S d, S id, S p) { CalendarFuMag::instance().processFuturesData(d, id, p); }},
        {9, [](S d, S id, S p) { CalendarUSStockMag::instance().processUSStockData(d, id, p); }},
        {12, [](S d, S id, S p) { CalendarHKStockMag::instance().processHKStockData(d, id, p); }},
    };
    return table;
}

void WebSocket1CalendarHandlers::handleCalendarSocketData(FlashBodyReader& body)
{
    const int kind = int(body.readInt32());
    const auto it = processors().find(kind);
    if (it == processors().end())
        return;
    // The cursor moves with each read, so these stay separate statements; as call arguments their
    // order would be unspecified.
    const QString date = body.readString();
    const QString requestId = QString::number(body.readInt32());
    const QString payload = body.readString();
    it->second(date, requestId, payload);
}

} // namespace app

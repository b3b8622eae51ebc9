#include "app/news/calendarsocket.h"

#include "app/news/newsbridges.h"

namespace app {

int calendarRequestCode(CalendarSocketDataRequestType t)
{
    switch (t) {
    case CalendarSocketDataRequestType::eData: return 0;
    case CalendarSocketDataRequestType::eEvent: return 2;
    case CalendarSocketDataRequestType::eHoliday: return 3;
    case CalendarSocketDataRequestType::eFutures: return 6;
    case CalendarSocketDataRequestType::eAStock: return 4;
    case CalendarSocketDataRequestType::eHKStock: return 12;
    case CalendarSocketDataRequestType::eUSStock: return 9;
    }
    return 0;
}

QString calendarRequestTypeText(CalendarSocketDataRequestType t)
{
    static const char* const names[] = {"eData", "eEvent", "eHoliday", "eFutures", "eAStock", "eHKStock", "eUSStock"};
    return QStringLiteral("CalendarSocketDataRequestType.") + QLatin1String(names[int(t)]);
}

const std::map<int, WebSocket1CalendarHandlers::Processor>& WebSocket1CalendarHandlers::processors()
{
    // The bridge is looked up at each call, so an installed calendar engine is reached.
    using B = CalendarBridge;
    auto route = [](void (B::*op)(const QString&, const QString&, const QString&)) {
        return [op](const QString& d, const QString& id, const QString& p) { (CalendarBridge::current().*op)(d, id, p); };
    };
    static const std::map<int, Processor> table{
        {0, route(&B::processCalendarData)}, {2, route(&B::processEventData)},  {3, route(&B::processHolidayData)},
        {6, route(&B::processFuturesData)},  {4, route(&B::processAStockData)}, {12, route(&B::processHKStockData)},
        {9, route(&B::processUSStockData)},
    };
    return table;
}

void WebSocket1CalendarHandlers::handleCalendarSocketData(FlashBodyReader& body)
{
    const int kind = int(body.readInt32());
    const auto it = processors().find(kind);
    if (it == processors().end())
        return;
    const QString date = body.readString();
    const QString requestId = QString::number(body.readInt32());
    const QString payload = body.readString();
    it->second(date, requestId, payload);
}

} // namespace app

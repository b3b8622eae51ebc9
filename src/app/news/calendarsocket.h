#pragma once

#include "app/calendar/calendarprotocol.h"
#include "app/news/flashbodyreader.h"

#include <QString>
#include <functional>
#include <map>

namespace app {

// Routes the flash socket's calendar replies (message 2006) to the calendar managers.
class WebSocket1CalendarHandlers {
public:
    using Processor = std::function<void(const QString& date, const QString& requestId, const QString& payload)>;
    // The body after the message id: kind, date, request id, payload. A kind without a
    // processor is ignored unread.
    static void handleCalendarSocketData(FlashBodyReader& body);
    // Kind code -> the reply processor of its manager.
    [[nodiscard]] static const std::map<int, Processor>& processors();
};

} // namespace app

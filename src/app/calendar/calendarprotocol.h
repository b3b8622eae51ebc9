#pragma once

#include "corekit/json.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace app {

// The calendar kinds asked for over the flash socket, in declaration order.
enum class CalendarSocketDataRequestType { eData, eEvent, eHoliday, eFutures, eAStock, eHKStock, eUSStock };

// The kind's wire code: 0, 2, 3, 6, 4, 12, 9.
[[nodiscard]] int calendarRequestCode(CalendarSocketDataRequestType t);
// "CalendarSocketDataRequestType.<name>".
[[nodiscard]] QString calendarRequestTypeText(CalendarSocketDataRequestType t);

// A day asked for by a screen, or one of the seven days of a week request.
enum class CalendarRequestType { singleDay, week };

// "2025-01-06" -> 20250106.
[[nodiscard]] qint64 calendarRequestId(const QString& dateKey);
// 20250106 -> "2025-01-06"; none with the error text when it is not eight digits.
[[nodiscard]] std::optional<QString> calendarIntToDateString(qint64 n, QString* error);

// Time-outs and spacings of the managers; tests shorten them.
struct CalendarTiming {
    int dayTimeoutMs = 5000;
    int weekTimeoutMs = 10000;
    int weekSpacingS = 3;
    int holidayTimeoutMs = 5000;
    int holidaySpacingS = 2;
    static CalendarTiming& current();
};

// Where the managers send their requests: the composition root installs the flash socket's
// calendar request. Without one a request is dropped with a log line, and the time-outs
// fall back to HTTP.
class CalendarSocketSender {
public:
    using Send = std::function<void(const QString& date, qint64 requestId, CalendarSocketDataRequestType kind, bool bIsWeek)>;
    static void install(Send send);
    static void send(const QString& date, qint64 requestId, CalendarSocketDataRequestType kind, bool bIsWeek = false);
};

// A reply payload {"data": Base64 of a zlib stream of UTF-8 JSON}, opened.
struct CalendarPayload {
    enum class Step { Empty, NoData, Failed, BadJson, Ok };
    Step step = Step::Empty;
    ordered_json json;       // when Ok
    QString error;           // when Failed or BadJson
    qsizetype encodedLength = 0;
    qsizetype inflatedLength = 0;
    [[nodiscard]] static CalendarPayload open(const QString& payload);
};

// "array", "object", "string", ... of a JSON value, for the log lines.
[[nodiscard]] QString calendarJsonTypeName(const ordered_json& v);
// The keys of an object as "[a, b]".
[[nodiscard]] QString calendarJsonKeys(const ordered_json& v);

// One calendar GET: the calendar host + path ("/get/data?") + "date=" + key + "&category=cj",
// with the calendar family's headers of this moment. Exactly one handler runs.
struct CalendarHttp {
    struct Handlers {
        std::function<void(const ordered_json& data)> data; // served: the reply's "data"
        // Not served: its integer status, else the HTTP status, and its message when it has one.
        std::function<void(int code, const std::optional<QString>& message)> refused;
        std::function<void(const QString& error)> broken; // the reply is not a JSON object
        std::function<void()> failed;                     // no reply (time-out, network error)
    };
    [[nodiscard]] static QString url(const QString& path, const QString& dateKey);
    static void get(const QString& url, QObject* context, Handlers handlers);
};

} // namespace app

#pragma once

#include "corekit/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace app {

enum class CalendarPublicState { Public, Unpublic };

[[nodiscard]] inline QString calendarPublicStateText(CalendarPublicState s)
{
    return s == CalendarPublicState::Public ? QStringLiteral("CalendarPublicState.Public")
                                            : QStringLiteral("CalendarPublicState.Unpublic");
}

// Service date-times ("2025-01-06 09:30:00" or with a T): Beijing wall-clock fields held
// without a zone, so they show as sent; invalid when the text does not parse.
[[nodiscard]] QDateTime readCalendarDateTime(const QString& text);
// The instant of such a Beijing wall-clock value, and back: reminders fire on instants and
// show Beijing times whatever zone the computer is in.
[[nodiscard]] qint64 beijingWallToSecs(const QDateTime& wall);
[[nodiscard]] QDateTime beijingWallOfSecs(qint64 secsSinceEpoch);
// "yyyy-MM-dd 星期X", with "（今天）" when the day is today.
[[nodiscard]] QString calendarDayTitle(const QDateTime& day);

struct CalendarGroup;

// One macro-data calendar item (also futures, Hong Kong and US stock items, and the value
// of a calendar flash item, which fills only the fields the flash item carries).
struct CalendarDateModel {
    std::optional<qint64> iDataId;
    QString strShowTime;
    QDateTime tdTime;
    std::optional<QString> strIndicatorName;
    std::optional<QString> strFlagUrl;
    std::optional<QString> strCountry;
    std::optional<qint64> iPubTimeUnix;
    qint64 iClock = 0; // lead time of the item's reminder in seconds, 0 when none
    QString strTimeStatus;
    qint64 iStarNum = 0;
    CalendarPublicState iPubState = CalendarPublicState::Unpublic;
    std::optional<QString> strPer;
    std::optional<QString> strExpected;
    std::optional<QString> strPub;
    double fActual = -10000;
    std::optional<QString> strConsensus;
    std::optional<QString> strPrevious;
    qint64 iAffect = -1;
    QString strUnit;
    // The service's "show_affect" (0 when it omits it); unset in values built from a flash
    // item, whose chip always shows. 0 hides the affect chip.
    std::optional<qint64> iShowAffect;

    // The service's item. Throws corekit::jsonfield::FormatError when a field has the wrong
    // kind, a required one is missing or "actual" is not a decimal number.
    [[nodiscard]] static CalendarDateModel fromJson(const ordered_json& j);

    // The record's own form inside a news item ("calendarMol"): "tdTime" as an ISO text
    // with milliseconds, the state as "CalendarPublicState.<name>", absent texts as null.
    [[nodiscard]] ordered_json toJson() const;
    // Reads that form back. A record is known by its time: without a readable "tdTime" the
    // rest is not read and the result has an invalid tdTime. A number field of another kind
    // throws corekit::jsonfield::FieldError.
    [[nodiscard]] static CalendarDateModel fromJsonForBroadcast(const ordered_json& j);

    // Groups a day in the order given: published, due within half an hour, the later times,
    // then the undetermined ones. By time, not by publication state.
    [[nodiscard]] static QList<CalendarGroup> groupCalendarItems(const QList<CalendarDateModel>& items);
};

struct CalendarGroup {
    QString title;
    QList<CalendarDateModel> items;
};

struct CalendarEventGroup;
struct CalendarHolidayGroup;
struct CalendarAStockGroup;

struct CalendarEventModel {
    std::optional<qint64> id;
    QDateTime eventTime;
    QString strShowTime;
    std::optional<QString> eventContent;
    std::optional<qint64> star;
    std::optional<QString> flagUrl;
    bool hasTime = true;
    qint64 iTimeUnix = 0; // 0 when the service marks the time as not fixed
    qint64 iClock = 0;
    std::optional<QString> country;

    [[nodiscard]] static CalendarEventModel fromJson(const ordered_json& j);
    // Sorts the list (by day, timed before untimed, then time) and groups it by day.
    [[nodiscard]] static QList<CalendarEventGroup> groupCalendarEventItems(QList<CalendarEventModel>& items);
    [[nodiscard]] static bool _isToday(const QDateTime& t);
};

struct CalendarEventGroup {
    QString title;
    QList<CalendarEventModel> items;
};

struct CalendarHolidayModel {
    std::optional<QString> strExchangeNote;
    std::optional<QString> flagUrl;
    std::optional<QString> strCountryName;
    QDateTime date;

    [[nodiscard]] static CalendarHolidayModel fromJson(const ordered_json& j);
    [[nodiscard]] static QList<CalendarHolidayGroup> groupCalendarEventItems(QList<CalendarHolidayModel>& items);
};

struct CalendarHolidayGroup {
    QString title;
    QList<CalendarHolidayModel> items;
};

struct CalendarAStockModel {
    std::optional<QDateTime> date;
    std::optional<QString> event;
    std::optional<ordered_json> region; // a list
    std::optional<qint64> star;
    std::optional<ordered_json> timeStatus;

    [[nodiscard]] static CalendarAStockModel fromJson(const ordered_json& j);
    [[nodiscard]] QString strRegion() const;
    [[nodiscard]] QString strTime() const;
    // Items without a date are in no group.
    [[nodiscard]] static QList<CalendarAStockGroup> groupCalendarAStockItems(QList<CalendarAStockModel>& items);
    // "2025-01-0609:30:00" -> "2025-01-06 09:30:00".
    [[nodiscard]] static QString repairDateText(const QString& text);
};

struct CalendarAStockGroup {
    QString title;
    QList<CalendarAStockModel> items;
};

} // namespace app

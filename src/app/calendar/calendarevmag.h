/*
 * Keeps the calendar's events in memory by date and plugs them into the shared week loader, which
 * does the asking and the reply handling. The overrides tell the loader which kind it serves, how
 * a day is filled and what follows a finished day or week. Next to it stand static HTTP requests
 * that report through callbacks, and a holder for holidays that does without the loader and keeps
 * its own timer, request flag and single list.
 */
#pragma once

#include "app/calendar/calendardatemodel.h"
#include "app/calendar/calendarweekloader.h"

#include <QList>
#include <QMap>

class QTimer;

namespace app {

// The event calendar: the macro-data machine's twin, with its own kind, texts and week end.
class CalendarEvMag : public CalendarWeekLoader {
    Q_OBJECT
public:
    static CalendarEvMag& instance();

    void reqByWeekBySocket() { requestWeek(); }
    void sendReqRiliEvBySocket(const QString& date, CalendarRequestType type = CalendarRequestType::singleDay)
    {
        requestDay(date, type);
    }
    void processEventData(const QString& date, const QString& requestId, const QString& payload)
    {
        processReply(date, requestId, payload);
    }
    // True for a day that is held but has no events as well; dayHasItems() is the stricter test
    // and wants at least one.
    [[nodiscard]] bool isDateHasData(const QString& date) const { return m_eventMap.contains(date); }
    // The day filtered by countries and importance; none when the day is not held.
    [[nodiscard]] std::optional<QList<CalendarEventModel>> getFilteredEvents(const QString& date) const;
    void updateEventClock(const QString& date, qint64 id);
    void _onDayDataReady(const QString& date);
    void _buildWeekPaperFromSocket();

    // Hands out the live map and not a copy, so later changes show through the reference and may
    // invalidate iterators taken from it.
    [[nodiscard]] const QMap<QString, QList<CalendarEventModel>>& eventMap() const { return m_eventMap; }
    QList<QList<CalendarEventModel>> weekEventLists;
    void clearForTests();

protected:
    [[nodiscard]] CalendarSocketDataRequestType kind() const override { return CalendarSocketDataRequestType::eEvent; }
    [[nodiscard]] const Texts& texts() const override;
    int fillDay(const QString& date, const ordered_json& items) override;
    // value() gives an empty list for a date that is not held, so a missing day and an empty one
    // both answer false, and the lookup adds no key.
    [[nodiscard]] bool dayHasItems(const QString& date) const override { return !m_eventMap.value(date).isEmpty(); }
    void onDayReady(const QString& date) override { _onDayDataReady(date); }
    void postKindNotification() override;
    void buildWeekPaper() override { _buildWeekPaperFromSocket(); }
    void onHttpWeekDone(bool ok) override;
    [[nodiscard]] bool sendsBeforeTimer() const override { return true; }
    void onHttpDayFilled(const QString& date, int count) override;

private:
    CalendarEvMag() = default;
    QMap<QString, QList<CalendarEventModel>> m_eventMap;
};

class HttpCalendarEvMag {
public:
    // Leaving out done passes an empty std::function, and calling an empty one throws, so it has
    // to be tested before the call.
    static void sendRequestRiliEvent(const QString& date, std::function<void(const QString&)> onDayDataReady,
                                     std::function<void(bool)> done = {});
    static void sendRequestRiliEventByWeek(const QStringList& dates, std::function<void(bool)> done);
};

// Market holidays: one list, asked for as "page=1" with an HTTP fallback after its time-out.
class CalendarHoMag : public QObject {
    Q_OBJECT
public:
    static CalendarHoMag& instance();

    void sendReqRiliHolidayBySocket(const QString& date);
    void processHolidayData(const QString& page, const QString& requestId, const QString& payload);
    void _sendRequestRiliHoliday(const QString& date);
    void _onDayDataReady(const QString& text, const QString& source);

    QList<CalendarHolidayModel> _holidayList;
    [[nodiscard]] bool holidayRequesting() const { return m_requesting; }
    void resetForTests();

private:
    CalendarHoMag() = default;
    void fill(const ordered_json& items);
    QTimer* m_timer = nullptr;
    bool m_requesting = false;
    // Starts without a value, which keeps "no time recorded" apart from every real time.
    std::optional<QDateTime> m_lastRequest;
    int m_generation = 0;
};

} // namespace app

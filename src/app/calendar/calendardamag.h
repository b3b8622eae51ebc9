#pragma once

#include "app/calendar/calendardatemodel.h"
#include "app/calendar/calendarweekloader.h"
#include "app/wallpaper/papercalendarmodel.h"

#include <QList>
#include <QMap>

namespace app {

// The macro-data calendar: the loaded days, the day and week requests with their HTTP
// fallback, the filtered day list, releases from the flash feed, and the wallpaper's week map.
class CalendarDaMag : public CalendarWeekLoader {
    Q_OBJECT
public:
    static CalendarDaMag& instance();

    int selectedKindIndex = 0;

    void reqRiliByDateBySocket(const QString& date, CalendarRequestType type = CalendarRequestType::singleDay)
    {
        requestDay(date, type);
    }
    void processCalendarData(const QString& date, const QString& requestId, const QString& payload)
    {
        processReply(date, requestId, payload);
    }
    void reqRiliByWeekBySocket() { requestWeek(); }
    [[nodiscard]] bool isDateHasData(const QString& date) const { return m_dateMap.contains(date); }
    // The day filtered by the stored countries, publication state and importance, each data id
    // once; none when the day is not held.
    [[nodiscard]] std::optional<QList<CalendarDateModel>> getCalenDateModel(const QString& date) const;
    // A calendar-value flash item in its JSON form ("time" and "calendarMol").
    void updateRiliDate(const ordered_json& newsItem);
    void updateRiliDataClock(const QString& date, qint64 dataId);
    void reQuestCalendarData();
    void _onDayDataReady(const QString& date);

    [[nodiscard]] const QMap<QString, QList<CalendarDateModel>>& dateMap() const { return m_dateMap; }
    QList<QList<CalendarDateModel>> weekDataLists;

    // The week map of the wallpaper.
    [[nodiscard]] QList<PaperCalendarModel> paperEntries(const QString& date) const { return m_paperMap.value(date); }
    [[nodiscard]] int paperDayCount() const { return int(m_paperMap.size()); }
    void _buildWeekPaperFromSocket();
    void processWeekResultsToPaperMap();
    void _persistPaperMap(const QStringList& keys);
    void _hydratePaperMapFromDisk();
    // Tests: forget every loaded day, the week state stays.
    void clearForTests();

protected:
    [[nodiscard]] CalendarSocketDataRequestType kind() const override { return CalendarSocketDataRequestType::eData; }
    [[nodiscard]] const Texts& texts() const override;
    int fillDay(const QString& date, const ordered_json& items) override;
    [[nodiscard]] bool dayHasItems(const QString& date) const override { return !m_dateMap.value(date).isEmpty(); }
    void onWeekStart() override { m_dateMap.clear(); }
    void onDayReady(const QString& date) override { _onDayDataReady(date); }
    void postKindNotification() override;
    void buildWeekPaper() override { _buildWeekPaperFromSocket(); }
    void onHttpWeekDone(bool ok) override
    {
        if (ok)
            _buildWeekPaperFromSocket();
    }

private:
    CalendarDaMag();
    QMap<QString, QList<CalendarDateModel>> m_dateMap;
    QMap<QString, QList<PaperCalendarModel>> m_paperMap;
};

// The HTTP fallback of the macro data.
class HttpCalendarMag {
public:
    // done(true) when the day was filled; onSuccess(date) then runs first.
    static void sendRequestRiliData(const QString& date, std::function<void(const QString&)> onSuccess,
                                    std::function<void(bool)> done = {});
    static void sendRequestRiliDataByWeek(const QStringList& dates, std::function<void(bool)> done);
};

} // namespace app

#pragma once

#include "app/calendar/calendardatemodel.h"
#include "app/calendar/calendarprotocol.h"

#include <QList>
#include <QMap>

namespace app {

// Futures, Hong Kong and US stock days: over the socket only, with no time-out, retry or
// guard; a day is replaced when answered again.
class CalendarDayKindMag {
public:
    struct Texts {
        CalendarSocketDataRequestType kind;
        QString requestLine;   // %1 date
        QString word;          // 期货, 港股, 美股
        QString arrayLength;   // %1 length; empty: no line
        QString summary;       // %1 date, %2 count
        QString objectLine;    // %1 keys
        QString unknownJson;   // %1 type
        QString payloadFailed; // %1 date, %2 error
        QString jsonFailed;    // %1 error
        bool printJson = false;
    };
    explicit CalendarDayKindMag(Texts texts) : m_texts(std::move(texts)) {}
    virtual ~CalendarDayKindMag() = default;

    void request(const QString& date);
    void process(const QString& date, const QString& requestId, const QString& payload);
    [[nodiscard]] bool isDateHasData(const QString& date) const { return m_map.contains(date); }
    // Filtered by countries and importance; none when the day is not held.
    [[nodiscard]] std::optional<QList<CalendarDateModel>> filtered(const QString& date) const;
    [[nodiscard]] const QMap<QString, QList<CalendarDateModel>>& dayMap() const { return m_map; }
    void clearForTests() { m_map.clear(); }

private:
    Texts m_texts;
    QMap<QString, QList<CalendarDateModel>> m_map;
};

class CalendarFuMag : public CalendarDayKindMag {
public:
    static CalendarFuMag& instance();
    void reqFuturesByDateBySocket(const QString& date) { request(date); }
    void processFuturesData(const QString& d, const QString& id, const QString& p) { process(d, id, p); }
    [[nodiscard]] std::optional<QList<CalendarDateModel>> getFilteredFutures(const QString& date) const { return filtered(date); }

private:
    CalendarFuMag();
};

class CalendarHKStockMag : public CalendarDayKindMag {
public:
    static CalendarHKStockMag& instance();
    void reqHKStockByDateBySocket(const QString& date) { request(date); }
    void processHKStockData(const QString& d, const QString& id, const QString& p) { process(d, id, p); }
    [[nodiscard]] std::optional<QList<CalendarDateModel>> getFilteredHKStocks(const QString& date) const { return filtered(date); }

private:
    CalendarHKStockMag();
};

class CalendarUSStockMag : public CalendarDayKindMag {
public:
    static CalendarUSStockMag& instance();
    void reqUSStockByDateBySocket(const QString& date) { request(date); }
    void processUSStockData(const QString& d, const QString& id, const QString& p) { process(d, id, p); }
    [[nodiscard]] std::optional<QList<CalendarDateModel>> getFilteredUSStocks(const QString& date) const { return filtered(date); }

private:
    CalendarUSStockMag();
};

// A-share days: one list for every answered date; a date's items are replaced only by a
// non-empty answer.
class CalendarAStockMag {
public:
    static CalendarAStockMag& instance();
    void reqAStockByDateBySocket(const QString& date);
    void processAStockData(const QString& date, const QString& requestId, const QString& payload);
    [[nodiscard]] bool isDateHasData() const { return !_aStockList.isEmpty(); }
    [[nodiscard]] std::optional<QList<CalendarAStockModel>> getCalenAStockModel() const;
    QList<CalendarAStockModel> _aStockList;

private:
    CalendarAStockMag() = default;
};

} // namespace app

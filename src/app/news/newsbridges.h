#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace app {

// What the news engine hands the calendar managers: the payload of a calendar reply of the
// flash socket, per kind. Do-nothing defaults until the calendar engine installs its own.
class CalendarBridge {
public:
    virtual ~CalendarBridge() = default;
    virtual void processCalendarData(const QString& /*date*/, const QString& /*requestId*/, const QString& /*payload*/) {}
    virtual void processEventData(const QString&, const QString&, const QString&) {}
    virtual void processHolidayData(const QString&, const QString&, const QString&) {}
    virtual void processFuturesData(const QString&, const QString&, const QString&) {}
    virtual void processAStockData(const QString&, const QString&, const QString&) {}
    virtual void processHKStockData(const QString&, const QString&, const QString&) {}
    virtual void processUSStockData(const QString&, const QString&, const QString&) {}

    static CalendarBridge& current();
    // nullptr puts the default back.
    static void install(std::shared_ptr<CalendarBridge> bridge);
};

// The calendar's variety filter as the impact label needs it.
class CalendarFilterManager {
public:
    static inline const QStringList kListA = {QStringLiteral("金银"), QStringLiteral("欧元"), QStringLiteral("英镑"),
                                              QStringLiteral("日元"), QStringLiteral("瑞郎"), QStringLiteral("澳元")};
    static inline const QStringList kListB = {QStringLiteral("美元"), QStringLiteral("加元")};

    static CalendarFilterManager& instance();
    // "calenderTypeABList", a JSON array text; [1] when absent or unreadable. Read at each use.
    [[nodiscard]] QList<qint64> selectedCodes() const;
    [[nodiscard]] bool isAType() const;
    // The variety at `index` of class A (isA) or class B becomes the one selection and is
    // stored; it replaces, never toggles. Posts nothing: the caller announces it.
    void changeType(bool isA, int index);
    // A variety's code: index + 1 in class A, index + 101 in class B.
    [[nodiscard]] static qint64 codeOf(bool isA, int index) { return isA ? index + 1 : index + 101; }
};

} // namespace app

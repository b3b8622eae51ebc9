#pragma once

#include "app/calendar/calendarprotocol.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class QTimer;

namespace app {

// The day and week request machine that the macro-data and the event managers share: a
// day over the socket with an HTTP fallback after its time-out, a week of seven socket
// requests with an HTTP fallback for the days still missing after the week's time-out.
class CalendarWeekLoader : public QObject {
    Q_OBJECT
public:
    // The log texts of one kind; %1, %2 are filled in order.
    struct Texts {
        QString weekRunning;     // a week request while one runs
        QString weekTooSoon;     // %1 seconds since the last, %2 the spacing
        QString dayIgnored;      // %1 date
        QString dayRequested;    // %1 date; empty: no line
        QString dayTimedOut;     // %1 seconds, %2 date
        bool dayTimeoutIsError = false;
        QString elementFailed;   // %1 index + 1, %2 error, %3 element
        QString timerCancelled;  // %1 date
        QString objectReply;     // %1 keys; empty: ignored silently
        QString unknownJson;     // %1 type name
        QString inflateFailed;   // %1 date, %2 error
        QString weekTimedOut;    // %1 seconds, %2 days missing
        QString weekHttpDates;   // %1 dates; empty: no line
        QString httpStatus;      // %1 date, %2 status
        QString httpWeekNone;    // no day of the HTTP week succeeded
        QString httpWeekError;   // %1 error
        QString httpPath;        // "/get/data?"
    };

    // Asks for one day (algorithm of the day request), or sends one day of a week.
    void requestDay(const QString& date, CalendarRequestType type);
    // A socket reply of this kind.
    void processReply(const QString& date, const QString& requestId, const QString& payload);
    void requestWeek();
    // The HTTP fallback of one day: done(true) when the day was filled. With notify, the
    // day's notification is posted whether it succeeded or not, so the list stops waiting.
    void httpDay(const QString& date, bool notify, std::function<void(bool)> done);
    // All dates at once; done(true) when at least one succeeded.
    void httpWeek(const QStringList& dates, std::function<void(bool)> done);

    [[nodiscard]] bool weekRequesting() const { return m_weekRequesting; }
    [[nodiscard]] const std::optional<QStringList>& weekDateSet() const { return m_weekDateSet; }
    [[nodiscard]] const QStringList& weekAnsweredSet() const { return m_weekAnswered; }
    [[nodiscard]] QStringList pendingDayTimers() const { return m_dayTimers.keys(); }
    // Tests: no timers, no week, no spacing.
    void resetLoaderForTests();

protected:
    explicit CalendarWeekLoader(QObject* parent = nullptr) : QObject(parent) {}
    [[nodiscard]] virtual CalendarSocketDataRequestType kind() const = 0;
    [[nodiscard]] virtual const Texts& texts() const = 0;
    // Empties the day (creating it) and appends each element; an element that fails is
    // skipped with the element line. Returns the number stored.
    virtual int fillDay(const QString& date, const ordered_json& items) = 0;
    [[nodiscard]] virtual bool dayHasItems(const QString& date) const = 0;
    virtual void onWeekStart() {}
    virtual void onDayReady(const QString& date) = 0;
    virtual void postKindNotification() = 0;
    virtual void buildWeekPaper() = 0;
    virtual void onHttpWeekDone(bool ok) = 0;
    // The frame goes out before the day's timer is set (events) or after (macro data).
    [[nodiscard]] virtual bool sendsBeforeTimer() const { return false; }
    virtual void onHttpDayFilled(const QString& /*date*/, int /*count*/) {}
    void logElementFailure(const QString& format, int index, const QString& error, const ordered_json& element);

private:
    void onDayTimeout(const QString& date);
    void onWeekTimeout();
    void cancelDayTimer(const QString& date);

    QHash<QString, QTimer*> m_dayTimers;
    QTimer* m_weekTimer = nullptr;
    std::optional<QStringList> m_weekDateSet;
    QStringList m_weekAnswered;
    bool m_weekRequesting = false;
    std::optional<QDateTime> m_lastWeekRequestTime;
    int m_generation = 0; // replies to requests made before a reset are dropped
};

} // namespace app

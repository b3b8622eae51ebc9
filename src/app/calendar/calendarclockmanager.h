#pragma once

#include "corekit/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace app {

// Which calendar a reminder belongs to: a macro item's "data_id" and an event's "id" number
// different records.
enum class CalendarReminderKind { Data, Event };

// One reminder.
struct CalendarClockModel {
    std::optional<qint64> id;
    std::optional<qint64> iTime; // trigger time, epoch seconds
    std::optional<QString> strMsg;
    std::optional<qint64> iAheadTime;
    std::optional<QString> strKey;
    // "data" or "event"; none for a record stored before reminders had kinds, which then
    // stands for either.
    std::optional<CalendarReminderKind> kind;

    [[nodiscard]] ordered_json toJson() const;
    // Throws corekit::jsonfield::FormatError on a value of the wrong type.
    [[nodiscard]] static CalendarClockModel fromJson(const ordered_json& j);
    [[nodiscard]] bool isFor(CalendarReminderKind k, qint64 itemId) const { return id == itemId && (!kind || *kind == k); }
};

struct ReminderOption {
    int seconds = 0;
    QString label;
};

// The reminder store ("jsonStringClock"), the minute check and its toast and notification.
class CalendarClockManager {
public:
    static CalendarClockManager& _getInstance();

    // Lead times by tag: 0 none, 1..6 five minutes to one hour.
    static constexpr int kAheadSeconds[] = {0, 300, 600, 900, 1800, 2700, 3600};

    void loadData();
    // Looks at the reminders only on the tick whose second is 0.
    void checkCalenderWarring(const QDateTime& now);
    // iTag 0 removes, 1..6 sets that lead time, anything else changes nothing.
    void changeWarring(qint64 iId, qint64 iPubTime, const QString& strMsg, int iTag, const QString& strKey,
                       CalendarReminderKind kind);
    // "%02d:%02d 提醒" of the trigger time, or "" without a reminder; appends the lead time.
    [[nodiscard]] QString getCalenderWarringTime(qint64 iId, QList<qint64>& leads, CalendarReminderKind kind) const;
    [[nodiscard]] const QList<ReminderOption>& getReminderOpList();
    // Removes the item's reminder if there is one, then rewrites the store.
    void removeCalenderWarring(qint64 iId, CalendarReminderKind kind);

    [[nodiscard]] const QList<CalendarClockModel>& reminders() const { return m_map; }
    void clearForTests() { m_map.clear(); }

    // The first 30 UTF-16 units, never half of a surrogate pair.
    [[nodiscard]] static QString notificationBody(const QString& text);

private:
    CalendarClockManager() = default;
    void _addCalenderWarring(qint64 iId, qint64 iPubTime, int seconds, const QString& strMsg, const QString& strKey,
                             CalendarReminderKind kind);
    void _saveData();
    void putInPlace(const CalendarClockModel& r);

    QList<CalendarClockModel> m_map; // in insertion order, one per (kind, id)
    QList<ReminderOption> m_options;
};

} // namespace app

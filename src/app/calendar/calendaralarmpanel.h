#pragma once

#include "app/calendar/calendarclockmanager.h"
#include "app/calendar/calendardatemodel.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace app {

class CustomSwitchAdvanced;

// The reminder panel of a calendar item: one row per lead time that still lies ahead, each
// with its send time and a switch. One change, then it closes.
class CalendarAlarmPanel : public QWidget {
    Q_OBJECT
public:
    struct Input {
        qint64 iId = 0;
        qint64 iPubTime = 0;   // epoch seconds; none (0) offers nothing
        qint64 iAheadTime = 0; // the lead time now set, 0 when none
        QString strMsg;
        QString strKey;
        CalendarReminderKind kind = CalendarReminderKind::Data;
        std::optional<CalendarDateModel> dateModel; // shown above the options when given
        std::function<void(qint64)> onChanged;
    };
    static constexpr int kRowHeight = 54;

    explicit CalendarAlarmPanel(Input input, QWidget* parent = nullptr);

    [[nodiscard]] const QList<ReminderOption>& offered() const { return m_offered; }
    // The panel's height for a number of offered options.
    [[nodiscard]] static int heightFor(int options) { return 130 + kRowHeight * options; }
    [[nodiscard]] QList<CustomSwitchAdvanced*> switches() const { return m_switches; }
    [[nodiscard]] bool hasCard() const { return m_card != nullptr; }

signals:
    void closeRequested();

private:
    void flip(int row, bool on);
    void applySkin();

    Input m_in;
    QList<ReminderOption> m_offered;
    QList<CustomSwitchAdvanced*> m_switches;
    QList<QWidget*> m_rows;
    QList<QLabel*> m_rowTexts;
    QWidget* m_card = nullptr;
    QLabel* m_cardLine = nullptr;
    QLabel* m_cardTitle = nullptr;
    bool m_done = false;
};

} // namespace app

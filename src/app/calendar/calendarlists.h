#pragma once

#include "app/calendar/calendardatemodel.h"
#include "uikit/widgets/basestate.h"

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <functional>

class QLabel;
class QStackedLayout;

namespace app {

class InfiniteListView;

enum class CalendarListKind { Data, Event, Holiday, Futures, AStock, HKStock, USStock };

// One day of one calendar kind: the column header, the sign-in prompt, the spinner or
// "暂无数据", or the grouped rows (cards in mini-window mode). Rows are keyed rows of an
// InfiniteListView, so a redraw builds only those in view.
class CalendarDayList : public QWidget, public BaseState {
    Q_OBJECT
public:
    using DateReport = std::function<void(const QString&)>;

    // One row of the list: a group bar or an item of the group.
    struct Entry {
        enum Type { Bar, Item };
        Type type = Bar;
        QString title;   // bars: the group title
        int item = -1;   // items: index into the kind's records
        bool showTime = false;
        bool firstOfGroup = false;
    };

    CalendarDayList(CalendarListKind kind, bool narrow, QString dateText, DateReport report, QWidget* parent = nullptr);
    ~CalendarDayList() override;

    [[nodiscard]] CalendarListKind kind() const { return m_kind; }
    [[nodiscard]] QString selectedDate() const { return m_date; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    // "prompt", "spinner", "empty" or "rows".
    [[nodiscard]] QString bodyState() const { return m_state; }
    [[nodiscard]] const QList<Entry>& entries() const { return m_entries; }
    [[nodiscard]] const QList<CalendarDateModel>& dataItems() const { return m_data; }
    [[nodiscard]] const QList<CalendarEventModel>& eventItems() const { return m_events; }
    [[nodiscard]] InfiniteListView* listView() const { return m_list; }
    [[nodiscard]] QWidget* header() const { return m_header; }
    [[nodiscard]] bool cards() const;

    void _getRequestDate(const QDateTime& day);
    void redraw();

    // What a row's reminder button shows: "lock00" (grey), "lock01" or "lock02".
    [[nodiscard]] QString reminderIcon(const CalendarDateModel& m) const;
    [[nodiscard]] static bool reminderEnabled(const CalendarDateModel& m);
    // Events: whether the button shows, and its text.
    [[nodiscard]] static bool eventRemindable(const CalendarEventModel& e);
    [[nodiscard]] QString eventReminderText(const CalendarEventModel& e) const;

    // Row actions, also reached by taps on the rows.
    void openDataReminder(int item);
    void openEventReminder(int item);
    void openVarietyPopup();

    // Painting of one entry (the row widgets call it).
    void paintEntry(QPainter& p, const QRect& r, int entry, bool hovered) const;
    void tapEntry(int entry, QPoint pos);
    [[nodiscard]] QRect reminderRect(const QRect& row) const;
    [[nodiscard]] QRect chipRect(const QRect& row) const;
    [[nodiscard]] QRect flagRect(const QRect& row, int entry) const;
    [[nodiscard]] QString flagUrl(int entry) const;
    // The reminder button of a macro entry, the kit's hover icon (none for other entries):
    // grey and without the hand while no reminder can be set.
    [[nodiscard]] QWidget* makeReminderButton(int entry, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    void buildEntries();
    [[nodiscard]] int entryHeight(int entry, int width) const;
    [[nodiscard]] bool needsSignIn() const;
    [[nodiscard]] bool hasChip() const { return m_kind == CalendarListKind::Data || m_kind == CalendarListKind::HKStock || m_kind == CalendarListKind::USStock; }
    [[nodiscard]] bool hasReminder() const { return m_kind == CalendarListKind::Data; }
    void request(const QString& date);
    [[nodiscard]] bool isHeld(const QString& date) const;
    void paintDataRow(QPainter& p, const QRect& r, const Entry& e, bool hovered) const;
    void paintDataCard(QPainter& p, const QRect& r, const Entry& e, bool hovered) const;
    void paintEventRow(QPainter& p, const QRect& r, const Entry& e) const;
    void paintHolidayRow(QPainter& p, const QRect& r, const Entry& e) const;
    void paintAStockRow(QPainter& p, const QRect& r, const Entry& e) const;

    CalendarListKind m_kind;
    bool m_narrow;
    QString m_date;
    DateReport m_report;
    bool m_loading = true;
    QString m_state;
    QList<CalendarDateModel> m_data;
    QList<CalendarEventModel> m_events;
    QList<CalendarHolidayModel> m_holidays;
    QList<CalendarAStockModel> m_astocks;
    QList<Entry> m_entries;
    QWidget* m_header = nullptr;
    QWidget* m_prompt = nullptr;
    QWidget* m_status = nullptr;
    InfiniteListView* m_list = nullptr;
    QStackedLayout* m_body = nullptr;
    int m_builtWidth = -1;
    bool m_cardsBuilt = false;
};

// The seven list views by their names.
class CalendarDateWidget : public CalendarDayList {
    Q_OBJECT
public:
    CalendarDateWidget(bool narrow, QString date, DateReport r, QWidget* parent = nullptr)
        : CalendarDayList(CalendarListKind::Data, narrow, std::move(date), std::move(r), parent) {}
};
class CalendarEventWidget : public CalendarDayList {
    Q_OBJECT
public:
    CalendarEventWidget(bool narrow, QString date, DateReport r, QWidget* parent = nullptr)
        : CalendarDayList(CalendarListKind::Event, narrow, std::move(date), std::move(r), parent) {}
};
class CalendarHolidayWidget : public CalendarDayList {
    Q_OBJECT
public:
    CalendarHolidayWidget(bool narrow, QString date, DateReport r, QWidget* parent = nullptr)
        : CalendarDayList(CalendarListKind::Holiday, narrow, std::move(date), std::move(r), parent) {}
};
class CalendarFuWidget : public CalendarDayList {
    Q_OBJECT
public:
    CalendarFuWidget(bool narrow, QString date, DateReport r, QWidget* parent = nullptr)
        : CalendarDayList(CalendarListKind::Futures, narrow, std::move(date), std::move(r), parent) {}
};
class CalendarAStockView : public CalendarDayList {
    Q_OBJECT
public:
    CalendarAStockView(QString date, DateReport r, QWidget* parent = nullptr)
        : CalendarDayList(CalendarListKind::AStock, false, std::move(date), std::move(r), parent) {}
};
class CalendarHKStockView : public CalendarDayList {
    Q_OBJECT
public:
    CalendarHKStockView(bool narrow, QString date, DateReport r, QWidget* parent = nullptr)
        : CalendarDayList(CalendarListKind::HKStock, narrow, std::move(date), std::move(r), parent) {}
};
class CalendarUSStockView : public CalendarDayList {
    Q_OBJECT
public:
    CalendarUSStockView(bool narrow, QString date, DateReport r, QWidget* parent = nullptr)
        : CalendarDayList(CalendarListKind::USStock, narrow, std::move(date), std::move(r), parent) {}
};

} // namespace app

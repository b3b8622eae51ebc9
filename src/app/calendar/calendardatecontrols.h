#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QWidget>
#include <functional>

namespace app {

// The date bar's one-week strip, Sunday first; painted here because the toolkit's grid
// control shows whole months. It shows what the opener passes in and changes nothing.
class CalendarWidget : public QWidget {
    Q_OBJECT
public:
    using DayTap = std::function<void(const QDateTime& selected, const QDateTime& focused)>;
    using PageChange = std::function<void(const QDateTime& focused)>;
    static constexpr int kDayRow = 34;
    static constexpr int kWeekdayRow = 24;
    static const QDate kFirstDay;
    static const QDate kLastDay;

    CalendarWidget(QDateTime selected, QDateTime focused, DayTap onTap, PageChange onPage, QWidget* parent = nullptr);
    void setDates(const QDateTime& selected, const QDateTime& focused);
    // The Sunday..Saturday shown: the focused day's week, held inside the range.
    [[nodiscard]] QList<QDate> weekDays() const;
    // The day drawn as selected, none when the selected day is not in the week on show.
    [[nodiscard]] bool marksSelected(const QDate& d) const;
    [[nodiscard]] static QDate weekStart(const QDate& d);
    // The day drawn as today: Beijing's, the day of every server time on the screen.
    [[nodiscard]] static QDate today();
    [[nodiscard]] QRect dayRect(int column) const;
    void tapColumn(int column);
    // One step to the previous (-1) or next (+1) week.
    void page(int step);
    QSize sizeHint() const override { return {300, kDayRow + kWeekdayRow}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    QDateTime m_selected, m_focused;
    DayTap m_onTap;
    PageChange m_onPage;
    int m_pressX = -1;
    bool m_dragged = false;
};

// The month page of the jump panel: 42 days from the Monday on or before the 1st.
class DateSelectPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCellW = 40;
    static constexpr int kCellH = 30;
    static constexpr int kGap = 6;
    static constexpr int kRowGap = 2;
    static constexpr int kInset = 20;

    DateSelectPanel(QDateTime selected, std::function<void(const QDateTime&)> onPick, QWidget* parent = nullptr);
    [[nodiscard]] static QList<QDate> gridDays(int year, int month);
    [[nodiscard]] QList<QDate> gridDays() const { return gridDays(m_year, m_month); }
    [[nodiscard]] QString getCenterText() const;
    [[nodiscard]] QDate today() const { return m_today; }
    [[nodiscard]] QDate selectedDay() const { return m_selected.date(); }
    void stepMonth(int step);
    void pickIndex(int index);
    [[nodiscard]] QRect cellRect(int index) const;
    [[nodiscard]] QRect arrowRect(bool left) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    int m_year, m_month;
    QDate m_today;
    QDateTime m_selected;
    std::function<void(const QDateTime&)> m_onPick;
    int m_hover = -1;
};

// The jump panel shown under the jump button: a rounded box around the month page.
class ChartJumpTime : public QWidget {
    Q_OBJECT
public:
    ChartJumpTime(std::function<void(const QDateTime&)> onPick, qint64 initialSecs, QWidget* parent = nullptr);
    [[nodiscard]] QDateTime curSelDateTime() const { return m_cur; }
    [[nodiscard]] DateSelectPanel* panel() const { return m_panel; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void _onTop(const QDateTime& picked);
    QDateTime m_cur;
    std::function<void(const QDateTime&)> m_onPick;
    DateSelectPanel* m_panel;
};

} // namespace app

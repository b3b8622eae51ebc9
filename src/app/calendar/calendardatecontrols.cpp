/*
 * Draws two date pickers and turns mouse input into dates: a one-week strip, and a month grid that
 * ChartJumpTime wraps to keep a time of day. The strip never changes its own dates; it reports
 * taps and page turns through callbacks and shows the outcome once setDates is called. The month
 * grid updates its selection itself and then reports it. Painting and hit testing use the same
 * rectangle helpers, so a layout change belongs in those helpers. Weeks start on Sunday in the
 * strip but on Monday in the grid.
 */
#include "app/calendar/calendardatecontrols.h"

#include "corekit/clock.h"
#include "corekit/timezonedata.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace app {

namespace {

// Index 0 is Monday. The grid uses this order directly, while the strip has to convert from the
// day of the week.
const QStringList& weekdayLabels()
{
    static const QStringList l = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
                                  QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};
    return l;
}

void paintDayBox(QPainter& p, const QRect& cell, int box, const QColor& fill)
{
    // QRect::center() rounds down for even widths, and the + 1 makes up for it: in a cell 50 wide
    // starting at 0 the centre is 24, so a box of 24 starts at 13 and leaves 13 pixels on either
    // side.
    const QRect r(cell.center().x() - box / 2 + 1, cell.center().y() - box / 2 + 1, box, box);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, 2, 2);
}

void paintChevron(QPainter& p, const QRect& r, bool left)
{
    // The path is asked for on every paint, so a change in what SkinMgr returns shows at the next
    // repaint.
    QSvgRenderer svg(left ? SkinMgr::assetPath(QStringLiteral(":/assets/svg/svg_chev_left.svg"),
                                               QStringLiteral(":/assets/dark/dark_rowLef.svg"))
                          : SkinMgr::assetPath(QStringLiteral(":/assets/svg/svg_chev_right.svg"),
                                               QStringLiteral(":/assets/dark/dark_rowRight.svg")));
    svg.render(&p, r);
}

} // namespace

// Both ends are inclusive. The weeks containing them are still shown in full, so days outside the
// range can be visible and are checked separately when tapped.
const QDate CalendarWidget::kFirstDay(2010, 10, 16);
const QDate CalendarWidget::kLastDay(2030, 3, 14);

CalendarWidget::CalendarWidget(QDateTime selected, QDateTime focused, DayTap onTap, PageChange onPage, QWidget* parent)
    : QWidget(parent), m_selected(std::move(selected)), m_focused(std::move(focused)), m_onTap(std::move(onTap)),
      m_onPage(std::move(onPage))
{
    setObjectName(QStringLiteral("CalendarWidget"));
    setMinimumHeight(kDayRow + kWeekdayRow);
    setCursor(Qt::PointingHandCursor);
}

// Runs no callback, so it can be called from inside onTap or onPage without looping.
void CalendarWidget::setDates(const QDateTime& selected, const QDateTime& focused)
{
    m_selected = selected;
    m_focused = focused;
    update();
}

// dayOfWeek() is 1 for Monday to 7 for Sunday, and the remainder turns Sunday into 0. A Wednesday
// goes back 3 days to its Sunday; a Sunday stays where it is.
QDate CalendarWidget::weekStart(const QDate& d) { return d.addDays(-(d.dayOfWeek() % 7)); }

// Takes the date from Beijing time rather than the system zone, so the marked day can differ from
// the local date.
QDate CalendarWidget::today() { return corekit::TimeZoneData::beijingNow().date(); }

QList<QDate> CalendarWidget::weekDays() const
{
    // A day outside the range shows the week at the nearer end.
    QDate f = m_focused.date();
    // An invalid focus date is treated like one that is too early, so the result is always seven
    // valid days.
    if (!f.isValid() || f < kFirstDay)
        f = kFirstDay;
    else if (f > kLastDay)
        f = kLastDay;
    const QDate start = weekStart(f);
    QList<QDate> out;
    for (int i = 0; i < 7; ++i)
        out << start.addDays(i);
    return out;
}

bool CalendarWidget::marksSelected(const QDate& d) const
{
    const QDate s = m_selected.date();
    return s == d && s >= kFirstDay && s <= kLastDay;
}

QRect CalendarWidget::dayRect(int column) const
{
    // Each width is the difference of two rounded edges, so neighbouring columns meet without gaps
    // or overlap. At a width of 100, column 2 runs from 28 for 14 pixels and column 3 starts at 42
    // with 15.
    const double w = width() / 7.0;
    return QRect(int(column * w), 0, int((column + 1) * w) - int(column * w), height());
}

void CalendarWidget::tapColumn(int column)
{
    const QList<QDate> days = weekDays();
    if (column < 0 || column >= days.size())
        return;
    const QDate d = days[column];
    if (d < kFirstDay || d > kLastDay)
        return;
    // The day goes out as both selected and focused date, at midnight; the highlight moves only
    // when the owner answers with setDates.
    if (m_onTap)
        m_onTap(QDateTime(d, QTime(0, 0)), QDateTime(d, QTime(0, 0)));
}

void CalendarWidget::page(int step)
{
    const QDate next = weekStart(weekDays().first()).addDays(7 * step);
    // A week may be shown as long as one of its days is in range. The week of 10 March 2030 still
    // passes because it starts before the 14th; the one of 17 March is refused.
    if (next.addDays(6) < kFirstDay || next > kLastDay)
        return;
    if (m_onPage)
        m_onPage(QDateTime(next, QTime(0, 0)));
}

void CalendarWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), SkinMgr::surface());
    const QDate today = CalendarWidget::today();
    const QList<QDate> days = weekDays();
    for (int i = 0; i < 7; ++i) {
        const QRect col = dayRect(i);
        const QRect wk(col.x(), 2, col.width(), kWeekdayRow - 4);
        p.setFont(FontTable::uiFont(10));
        p.setPen(SkinMgr::onSurfaceLow());
        // Maps Monday to 0 and Sunday, (7 + 6) % 7, to 6, because the columns start on Sunday but
        // the labels on Monday.
        p.drawText(wk, Qt::AlignCenter, weekdayLabels()[(days[i].dayOfWeek() + 6) % 7]);
        const QRect day(col.x(), kWeekdayRow - 4, col.width(), kDayRow);
        QColor text = SkinMgr::onSurfaceLow();
        // The selection is tested first, so a selected today is drawn as selected.
        if (marksSelected(days[i])) {
            paintDayBox(p, day, 24, SkinMgr::primary());
            text = SkinMgr::onPrimary();
        } else if (days[i] == today) {
            paintDayBox(p, day, 24, SkinMgr::primaryLight());
            text = SkinMgr::primary();
        }
        p.setFont(FontTable::digitFont(16));
        p.setPen(text);
        p.drawText(day, Qt::AlignCenter, QString::number(days[i].day()));
    }
}

void CalendarWidget::mousePressEvent(QMouseEvent* e)
{
    // A value of 0 or more means a press is under way; the release handler sets it back to -1.
    m_pressX = int(e->position().x());
    m_dragged = false;
}

void CalendarWidget::mouseMoveEvent(QMouseEvent* e)
{
    // Once a drag has turned the week, further moves are ignored until the next press, so one drag
    // turns one week only.
    if (m_pressX < 0 || m_dragged)
        return;
    // A drag past a third of the width turns the week.
    const int dx = int(e->position().x()) - m_pressX;
    if (std::abs(dx) > width() / 3) {
        m_dragged = true;
        // Dragging left brings the next week. At a width of 300, a dx of -101 passes the limit of
        // 100 and calls page(1).
        page(dx < 0 ? 1 : -1);
    }
}

void CalendarWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // The tapped column is the one under the release point, and a release that ends a page turn
    // taps nothing.
    if (!m_dragged && m_pressX >= 0)
        for (int i = 0; i < 7; ++i)
            if (dayRect(i).contains(e->position().toPoint()))
                tapColumn(i);
    m_pressX = -1;
    m_dragged = false;
}

void CalendarWidget::wheelEvent(QWheelEvent* e)
{
    const int dx = e->angleDelta().x();
    if (dx == 0) {
        // A purely vertical wheel movement is passed on, so a scrolling parent can still use it.
        e->ignore();
        return;
    }
    page(dx < 0 ? 1 : -1);
}

// --- DateSelectPanel ---

DateSelectPanel::DateSelectPanel(QDateTime selected, std::function<void(const QDateTime&)> onPick, QWidget* parent)
    : QWidget(parent), m_year(selected.date().year()), m_month(selected.date().month()), m_selected(std::move(selected)),
      m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("DateSelectPanel"));
    // m_today is worked out once and stays fixed for the life of the panel.
    corekit::TimeZoneData tz;
    tz.updateTimeZone();
    m_today = tz.getTimeZone(corekit::Clock::nowMs() / 1000).date();
    // Without tracking, Qt sends move events only while a button is held, and the hover highlight
    // would not follow the pointer.
    setMouseTracking(true);
    setMinimumSize(360, 258);
}

QList<QDate> DateSelectPanel::gridDays(int year, int month)
{
    const QDate first(year, month, 1);
    // Goes back to the Monday on or before the 1st. June 2025 starts on a Sunday, so six days lead
    // in and the grid begins on 26 May. Six lead days plus 31 make 37, so 42 cells hold any month.
    const QDate start = first.addDays(-((first.dayOfWeek() + 6) % 7));
    QList<QDate> out;
    for (int i = 0; i < 42; ++i)
        out << start.addDays(i);
    return out;
}

QString DateSelectPanel::getCenterText() const
{
    return QStringLiteral("%1-%2").arg(m_year).arg(m_month, 2, 10, QLatin1Char('0'));
}

void DateSelectPanel::stepMonth(int step)
{
    m_month += step;
    // Overflow lands on December or January, which is right only for steps of one month. The
    // selection stays as it is.
    if (m_month < 1) {
        m_month = 12;
        --m_year;
    } else if (m_month > 12) {
        m_month = 1;
        ++m_year;
    }
    update();
}

void DateSelectPanel::pickIndex(int index)
{
    const QList<QDate> days = gridDays();
    if (index < 0 || index >= days.size())
        return;
    // Days of the neighbouring months in the grid can be picked too; the month on display does not
    // change with them.
    m_selected = QDateTime(days[index], QTime(0, 0));
    update();
    if (m_onPick)
        m_onPick(m_selected);
}

QRect DateSelectPanel::arrowRect(bool left) const
{
    const int cx = width() / 2;
    // Both arrows lie 64 pixels from the centre: at a width of 360 they start at 100 and 244.
    return left ? QRect(cx - 40 - 24 - 16, 14, 16, 16) : QRect(cx + 40 + 24, 14, 16, 16);
}

QRect DateSelectPanel::cellRect(int index) const
{
    // Header height, weekday row and a gap, giving 63. Index 9 then falls in column 2 of row 1.
    // The gaps between cells belong to no cell, so a click there picks nothing.
    const int top = 44 + 14 + 5;
    return QRect(kInset + (index % 7) * (kCellW + kGap), top + (index / 7) * (kCellH + kRowGap), kCellW, kCellH);
}

void DateSelectPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintChevron(p, arrowRect(true), true);
    paintChevron(p, arrowRect(false), false);
    p.setFont(FontTable::digitFont(16, 700));
    p.setPen(SkinMgr::onSurfaceHigh());
    p.drawText(QRect(0, 0, width(), 44), Qt::AlignCenter, getCenterText());
    p.setFont(FontTable::uiFont(10));
    p.setPen(SkinMgr::onSurfaceLow());
    for (int i = 0; i < 7; ++i)
        p.drawText(QRect(kInset + i * (kCellW + kGap), 44, kCellW, 14), Qt::AlignCenter, weekdayLabels()[i]);
    const QList<QDate> days = gridDays();
    for (int i = 0; i < days.size(); ++i) {
        const QRect cell = cellRect(i);
        const QRect box(cell.center().x() - 14, cell.y(), 30, 30);
        const QDate d = days[i];
        QColor text;
        int weight = 600;
        p.setPen(Qt::NoPen);
        if (d == m_selected.date()) {
            p.setBrush(SkinMgr::primary());
            p.drawRoundedRect(box, 4, 4);
            text = SkinMgr::onPrimary();
        } else if (d == m_today) {
            p.setBrush(SkinMgr::primaryLight());
            p.drawRoundedRect(box, 4, 4);
            text = SkinMgr::primary();
        } else {
            // Hover is drawn only for days that are neither selected nor today, so it never covers
            // those marks.
            if (i == m_hover) {
                p.setBrush(SkinMgr::hoverColor());
                p.drawRoundedRect(box, 4, 4);
            }
            // Comparing the month number is enough, since 42 consecutive days cannot contain the
            // same month of two years.
            const bool inMonth = d.month() == m_month;
            text = inMonth ? SkinMgr::onSurfaceLow() : SkinMgr::onSurfaceLowest();
            weight = inMonth ? 600 : 400;
        }
        p.setFont(FontTable::digitFont(16, weight));
        p.setPen(text);
        p.drawText(box, Qt::AlignCenter, QString::number(d.day()));
    }
}

void DateSelectPanel::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // The hit area is 6 pixels larger on each side than the drawn arrow, 28 by 28, and ends above
    // the first row of cells.
    if (arrowRect(true).adjusted(-6, -6, 6, 6).contains(pos))
        return stepMonth(-1);
    if (arrowRect(false).adjusted(-6, -6, 6, 6).contains(pos))
        return stepMonth(1);
    for (int i = 0; i < 42; ++i)
        if (cellRect(i).contains(pos))
            return pickIndex(i);
}

void DateSelectPanel::mouseMoveEvent(QMouseEvent* e)
{
    int hover = -1;
    for (int i = 0; i < 42; ++i)
        if (cellRect(i).contains(e->position().toPoint()))
            hover = i;
    // Repaints only when the pointer enters another cell or leaves the cells, not on every move.
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
}

void DateSelectPanel::leaveEvent(QEvent*)
{
    // No move event follows once the pointer is outside, so the last highlight has to be cleared
    // here.
    m_hover = -1;
    update();
}

// --- ChartJumpTime ---

ChartJumpTime::ChartJumpTime(std::function<void(const QDateTime&)> onPick, qint64 initialSecs, QWidget* parent)
    : QWidget(parent), m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("ChartJumpTime"));
    const QDateTime t = QDateTime::fromSecsSinceEpoch(initialSecs).toLocalTime();
    m_cur = QDateTime(t.date(), t.time());
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // The panel is a child of this widget and is deleted with it, so its callback does not outlive
    // the captured pointer.
    v->addWidget(m_panel = new DateSelectPanel(m_cur, [this](const QDateTime& d) { _onTop(d); }, this));
}

void ChartJumpTime::_onTop(const QDateTime& picked)
{
    // The grid reports midnight, so the time of day is carried over from m_cur: starting at 14:30
    // on the 3rd, picking the 10th gives the 10th at 14:30.
    m_cur = QDateTime(picked.date(), m_cur.time());
    update();
    if (m_onPick)
        m_onPick(m_cur);
}

void ChartJumpTime::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(SkinMgr::popUpColor());
    p.drawRoundedRect(rect(), 8, 8);
}

} // namespace app

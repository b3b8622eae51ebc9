/*
 * Shows a one-line strip of tabs that scrolls sideways and draws a tab only when it stands whole
 * between the page arrows. A tap goes from the row to tapTab() and on to the controller, whose
 * indexChanged signal brings the view back through rebuild() to scroll the selected tab into
 * sight. Positions are computed from the label widths and the scroll bar's value, so painting, hit
 * testing and paging agree. When the strip is too narrow for two arrows and its widest tab, a
 * tight mode drops the arrows and uses smaller labels.
 */
#include "app/chart/toolbar/periodtab.h"

#include "app/chart/chartcontrolkit.h"
#include "uikit/skinmgr.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace app::chart {

// Not parented to the ticker provider: the tool bar's shared pointer owns it.
PeriodTabController::PeriodTabController(int length, QObject*, int initialIndex)
    : m_length(std::max(0, length)), m_index(std::clamp(initialIndex, 0, std::max(0, length - 1)))
{
}

// The index jumps at once, and is stored before the signal so that listeners read the new value.
// The current index or one out of range changes nothing and emits nothing; with length 0 that
// covers every index.
void PeriodTabController::animateTo(int index)
{
    if (index < 0 || index >= m_length || index == m_index)
        return;
    m_index = index;
    emit indexChanged(index);
}

// The painted row of tabs inside the scroll area.
class PeriodTabView::Row : public QWidget {
public:
    // setWidget() later moves the row under the viewport, so the owner is kept in its own pointer
    // instead of being taken from the parent.
    explicit Row(PeriodTabView* owner) : QWidget(owner), m_owner(owner)
    {
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The indicator is painted before the labels so that it lies beneath the selected text. It
        // is left out when the selected tab is not wholly in view.
        const int sel = m_owner->selectedIndex();
        if (sel >= 0 && sel < m_owner->m_tabs.size() && m_owner->isTabShown(sel)) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_owner->m_o.indicatorColor);
            p.drawRoundedRect(m_owner->indicatorRect(sel), m_owner->m_o.indicatorRadius, m_owner->m_o.indicatorRadius);
        }
        for (int i = 0; i < m_owner->m_tabs.size(); ++i) {
            if (!m_owner->isTabShown(i))
                continue;
            p.setFont(m_owner->fontOf(i));
            p.setPen(m_owner->labelColorOf(i));
            p.drawText(m_owner->tabRect(i), Qt::AlignCenter | Qt::TextSingleLine, m_owner->m_tabs[i].name);
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override { m_owner->hoverTab(indexAt(e->position().toPoint())); }
    void leaveEvent(QEvent*) override { m_owner->hoverTab(-1); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        const int i = indexAt(e->position().toPoint());
        if (i >= 0)
            m_owner->tapTab(i);
    }

private:
    // Tabs that are not drawn cannot be hit, so a cut tab next to an arrow ignores the pointer.
    // The hit area is stretched by 2 px to the row's top edge, since tabRect() starts at y = 2.
    int indexAt(QPoint pt) const
    {
        for (int i = 0; i < m_owner->m_tabs.size(); ++i)
            if (m_owner->isTabShown(i) && m_owner->tabRect(i).adjusted(0, -2, 0, 0).contains(pt))
                return i;
        return -1;
    }
    PeriodTabView* m_owner;
};

namespace {

// The page arrow at one end of the strip: a chevron on the strip's own background.
class PageArrow : public HoverWidget {
public:
    PageArrow(bool forward, std::function<void()> onTap, QWidget* parent) : HoverWidget(parent), m_forward(forward)
    {
        setObjectName(forward ? QStringLiteral("periodsNext") : QStringLiteral("periodsPrev"));
        setFixedSize(PeriodTabView::kArrowWidth, PeriodTabView::kHeight);
        setToolTip(forward ? QStringLiteral("更多周期") : QStringLiteral("上一页周期"));
        takeTaps(std::move(onTap));
        SkinMgr::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(isHovered() ? SkinMgr::onSurface() : SkinMgr::onSurfaceLow(), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const qreal cx = width() / 2.0;
        const qreal cy = height() / 2.0 + 1;
        // The sign mirrors the chevron: with 2.5 its tip lies right of the centre, with -2.5 left
        // of it.
        const qreal dx = m_forward ? 2.5 : -2.5;
        p.drawPolyline(QPolygonF{QPointF(cx - dx, cy - 5), QPointF(cx + dx, cy), QPointF(cx - dx, cy + 5)});
    }

private:
    bool m_forward;
};

} // namespace

PeriodTabView::PeriodTabView(QList<TabMo> tabs, std::shared_ptr<PeriodTabController> controller, Options options, QWidget* parent)
    : QScrollArea(parent), m_tabs(std::move(tabs)), m_o(std::move(options))
{
    setFixedHeight(kHeight);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps the width relayoutRow() gives it; any excess over the viewport becomes the
    // scroll range.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_row = new Row(this);
    setWidget(m_row);
    // The scroll area fills what it holds; the strip shows what lies beneath.
    m_row->setAutoFillBackground(false);
    m_prev = new PageArrow(false, [this] { pageBack(); }, this);
    m_next = new PageArrow(true, [this] { pageForward(); }, this);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncArrows(); });
    // A new range (the row or the strip resized) may have clamped the offset: the selected
    // tab is brought back into sight between the arrows.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { showSelected(); });
    // The row needs its width before setController(), which ends in rebuild() and scrolls within
    // the range that width creates.
    relayoutRow();
    setController(std::move(controller));
    syncArrows();
    SkinMgr::follow(this, [this] { m_row->update(); });
}

// The controller is shared and may outlive the view. Its state is cleared only if it still points
// here, because another view may have taken the controller over.
PeriodTabView::~PeriodTabView()
{
    disconnect(m_listening);
    if (m_controller && m_controller->state == this)
        m_controller->state = nullptr;
}

void PeriodTabView::setController(std::shared_ptr<PeriodTabController> controller)
{
    if (controller == m_controller)
        return;
    // Stop hearing the old one, so it can go and leaves no listener behind.
    disconnect(m_listening);
    if (m_controller && m_controller->state == this)
        m_controller->state = nullptr;
    m_controller = std::move(controller);
    if (m_controller) {
        m_controller->state = this;
        m_listening = connect(m_controller.get(), &PeriodTabController::indexChanged, this, [this] { rebuild(); });
    }
    rebuild();
}

void PeriodTabView::setIndicatorColor(const QColor& color)
{
    if (color == m_o.indicatorColor)
        return;
    m_o.indicatorColor = color;
    m_row->update();
}

// The row's width is not computed again: tabWidth() does not depend on which tab is selected.
void PeriodTabView::rebuild()
{
    ++m_builds;
    showSelected();
    m_row->update();
}

// Moves the offset only when the selected tab is cut. If arrows were 20 px wide, a tab starting at
// 100 and cut on the left would get offset 80, just past the back arrow; a tab ending at 350 in a
// 200 px viewport would get 350 + 20 - 200 = 170. At either end of the range the offset stops
// there, where that side has no arrow.
void PeriodTabView::showSelected()
{
    const int sel = selectedIndex();
    if (sel < 0 || sel >= m_tabs.size()) {
        syncArrows();
        return;
    }
    // Scrolled by the tab's own edges (a centre rounds and leaves the tab a pixel under
    // an arrow); an arrow stands only at an end that has tabs beyond it.
    QScrollBar* bar = horizontalScrollBar();
    const QRect tab = tabRect(sel);
    const auto [left, right] = shownSpan();
    const int arrow = m_tight ? 0 : kArrowWidth;
    if (tab.left() < left)
        bar->setValue(tab.left() - arrow <= bar->minimum() ? bar->minimum() : tab.left() - arrow);
    else if (tab.left() + tab.width() > right) {
        const int end = tab.left() + tab.width() + arrow - viewport()->width();
        bar->setValue(end >= bar->maximum() ? bar->maximum() : end);
    }
    syncArrows();
}

// The mode is settled before scrolling, because switching it changes the width of the tabs.
void PeriodTabView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    syncTight();
    showSelected();
    syncArrows();
}

// With 20 px arrows and a widest tab of 60 px, a viewport under 100 px would be tight. From 100 px
// on, any tab fits between both arrows, which showSelected() relies on.
void PeriodTabView::syncTight()
{
    const bool tight = viewport()->width() < 2 * kArrowWidth + widestPagedTab();
    if (tight == m_tight)
        return;
    m_tight = tight;
    relayoutRow();
}

// The visible stretch in row coordinates, less the arrows that are showing. With 20 px arrows, a
// 200 px viewport and a range of 0 to 150, offset 50 gives 70 to 230 and offset 0 gives 0 to 180.
// The conditions must match those in syncArrows().
std::pair<int, int> PeriodTabView::shownSpan() const
{
    const QScrollBar* bar = horizontalScrollBar();
    const int v = bar->value();
    if (m_tight)
        return {v, v + viewport()->width()};
    const int left = v + (v > bar->minimum() ? kArrowWidth : 0);
    const int right = v + viewport()->width() - (v < bar->maximum() ? kArrowWidth : 0);
    return {left, right};
}

bool PeriodTabView::isTabShown(int index) const
{
    if (index < 0 || index >= m_tabs.size())
        return false;
    const auto [left, right] = shownSpan();
    const QRect r = tabRect(index);
    return r.left() >= left && r.left() + r.width() <= right;
}

void PeriodTabView::syncArrows()
{
    if (!m_prev || !m_next)
        return;
    const QScrollBar* bar = horizontalScrollBar();
    const QRect vp = viewport()->geometry();
    m_prev->move(vp.left(), vp.top() + (vp.height() - kHeight) / 2);
    // QRect::right() is the last pixel inside, hence the + 1.
    m_next->move(vp.right() + 1 - kArrowWidth, vp.top() + (vp.height() - kHeight) / 2);
    m_prev->setVisible(!m_tight && bar->value() > bar->minimum());
    m_next->setVisible(!m_tight && bar->value() < bar->maximum());
    m_prev->raise();
    m_next->raise();
    // A new offset changes which tabs stand whole, so the entire row is painted again.
    m_row->update();
}

void PeriodTabView::pageForward()
{
    QScrollBar* bar = horizontalScrollBar();
    const int right = shownSpan().second;
    // The first tab cut at the right end starts the next page, just past the back arrow.
    for (int i = 0; i < m_tabs.size(); ++i) {
        const QRect r = tabRect(i);
        if (r.left() + r.width() > right) {
            // With 20 px arrows, a cut tab starting at 200 gives offset 180, so it begins where
            // the back arrow ends.
            bar->setValue(std::min(bar->maximum(), r.left() - kArrowWidth));
            return;
        }
    }
}

void PeriodTabView::pageBack()
{
    QScrollBar* bar = horizontalScrollBar();
    const int left = shownSpan().first;
    // The tabs before the first whole one fill the page back, ending at the forward arrow.
    const int room = viewport()->width() - 2 * kArrowWidth;
    int start = 0;
    for (int i = 0; i < m_tabs.size(); ++i) {
        const QRect r = tabRect(i);
        // Looks for the earliest tab from which the page still reaches the present left edge. With
        // 20 px arrows and a 200 px viewport, room is 160: a left edge of 260 picks the first tab
        // at 100 or later. A tab at exactly 100 gives offset 80 and a page from 100 to 260.
        // Starting at tab 0 goes fully back, so the back arrow disappears.
        if (r.left() >= left - room) {
            start = i;
            break;
        }
    }
    bar->setValue(start == 0 ? 0 : std::max(0, tabRect(start).left() - kArrowWidth));
}

void PeriodTabView::wheelEvent(QWheelEvent* event)
{
    if (!m_tight) {
        wheelScrollsSideways(this, event);
        return;
    }
    // The narrow row moves a tab per turn, each to the left edge: a pixel step could pass a
    // tab over without it ever standing whole, and only whole tabs are drawn.
    QScrollBar* bar = horizontalScrollBar();
    const QPoint d = event->angleDelta();
    const int delta = d.x() != 0 ? d.x() : d.y();
    // With nothing to scroll the event is ignored, so a parent widget can use it.
    if (bar->maximum() <= 0 || delta == 0) {
        event->ignore();
        return;
    }
    // The loops stop once "to" leaves v. For tabs at 0, 40 and 90 and an offset of 40, forward
    // goes to 90 and back to 0; with no further tab the offset stays.
    const int v = bar->value();
    int to = v;
    if (delta < 0) {
        for (int i = 0; i < m_tabs.size() && to == v; ++i)
            if (tabRect(i).left() > v)
                to = tabRect(i).left();
    } else {
        for (int i = int(m_tabs.size()) - 1; i >= 0 && to == v; --i)
            if (tabRect(i).left() < v)
                to = tabRect(i).left();
    }
    bar->setValue(std::clamp(to, bar->minimum(), bar->maximum()));
    event->accept();
}

QFont PeriodTabView::fontOf(int index) const
{
    if (index == selectedIndex())
        return uiFont(m_tight ? 14 : 16, 600);
    return uiFont(14, 400);
}

int PeriodTabView::tabWidth(int index) const
{
    // Widths of the larger (selected) label, so the row does not jump when the selection moves.
    if (m_tight)
        return QFontMetrics(uiFont(14, 600)).horizontalAdvance(m_tabs[index].name) + 2 * kTightLabelPadding;
    return QFontMetrics(uiFont(16, 600)).horizontalAdvance(m_tabs[index].name) + 2 * kLabelPadding;
}

// Measures with the paged font whatever the present mode, so the choice in syncTight() does not
// depend on its own result and cannot flip back and forth.
int PeriodTabView::widestPagedTab() const
{
    const QFontMetrics fm(uiFont(16, 600));
    int widest = 0;
    for (const TabMo& t : m_tabs)
        widest = std::max(widest, fm.horizontalAdvance(t.name) + 2 * kLabelPadding);
    return widest;
}

void PeriodTabView::relayoutRow()
{
    int w = 0;
    for (int i = 0; i < m_tabs.size(); ++i)
        w += tabWidth(i);
    m_row->resize(std::max(w, 1), kHeight);
}

// Adds up the widths of the tabs before it. An index past the end gives an empty rect at the row's
// end; a negative one must not be passed.
QRect PeriodTabView::tabRect(int index) const
{
    int x = 0;
    for (int i = 0; i < index && i < m_tabs.size(); ++i)
        x += tabWidth(i);
    // Each tab sits 2 px lower than its place in the row.
    return {x, 2, index < m_tabs.size() ? tabWidth(index) : 0, kHeight - 4};
}

QRectF PeriodTabView::indicatorRect(int index) const
{
    const QRect tab = tabRect(index);
    const QFontMetrics fm(fontOf(index));
    const int lw = fm.horizontalAdvance(m_tabs[index].name);
    const qreal lh = fm.height();
    // The sign is turned, so a negative kIndicatorPadding makes the indicator larger than the
    // label and a positive one smaller. The 0.5 below makes up for the integer centre: an 11 px
    // tab at 0 has center() 5 and its true middle at 5.5.
    const qreal pad = -kIndicatorPadding;
    return {tab.center().x() + 0.5 - lw / 2.0 - pad, tab.center().y() + 0.5 - lh / 2.0 - pad, lw + 2 * pad, lh + 2 * pad};
}

QColor PeriodTabView::labelColorOf(int index) const
{
    const QColor on = m_o.labelColor.value_or(SkinMgr::onSurfaceHigh());
    const QColor off = m_o.unselectedLabelColor.value_or(SkinMgr::onSurfaceLow());
    return (index == selectedIndex() || index == m_hovered) ? on : off;
}

// The selection moves before onTap runs, so the callback sees the new index. A tap on the selected
// tab emits no signal but still scrolls it into view and calls onTap.
void PeriodTabView::tapTab(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    if (m_controller)
        m_controller->animateTo(index);
    showSelected();
    if (m_o.onTap)
        m_o.onTap(index);
}

// An index of -1 means no tab is hovered. Mouse moves within one tab cause no repaint.
void PeriodTabView::hoverTab(int index)
{
    if (index == m_hovered)
        return;
    m_hovered = index;
    m_row->update();
}

} // namespace app::chart

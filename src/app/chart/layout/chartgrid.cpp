/*
 * Places cell widgets in rows and wraps a cell in a frame that shows focus and reports presses.
 * The grid asks its builder for one widget per slot, makes it its child and gives it the rectangle
 * cellRect works out; a resize repeats only the placing. The focus wrapper stretches its child
 * over its whole area, keeps a frame widget on top and sees presses through an event filter on the
 * child's widget tree.
 */
#include "app/chart/layout/chartgrid.h"

#include "uikit/skinmgr.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace app::chart {

// ---------------------------------------------------------------- grid

ChartGridLayout::ChartGridLayout(ChartGridLayoutType type, CellBuilder builder, QWidget* parent)
    : QWidget(parent), m_type(type), m_builder(std::move(builder))
{
    SkinMgr::follow(this, [this] { update(); });
    rebuild(type);
}

void ChartGridLayout::rebuild(ChartGridLayoutType type)
{
    m_type = type;
    std::vector<QPointer<QWidget>> next;
    const int n = _cellCount();
    for (int slot = 0; slot < n; ++slot) {
        QWidget* cell = m_builder ? m_builder(slot) : nullptr;
        // A builder may hand over a widget without a parent. setParent also hides a widget, hence
        // the show() calls at the end.
        if (cell && cell->parentWidget() != this)
            cell->setParent(this);
        next.emplace_back(cell);
    }
    m_cells = std::move(next);
    place();
    for (const QPointer<QWidget>& cell : m_cells)
        if (cell)
            cell->show();
}

QWidget* ChartGridLayout::cellAt(int slot) const
{
    return slot >= 0 && slot < int(m_cells.size()) ? m_cells[size_t(slot)].data() : nullptr;
}

QRect ChartGridLayout::cellRect(ChartGridLayoutType type, int slot, QSize area)
{
    const int count = ChartGridLayoutTypeX::count(type);
    if (slot < 0 || slot >= count)
        return {};
    const int perRow = std::max(1, ChartGridLayoutTypeX::columnsPerRow(type));
    const int rows = std::max(1, ChartGridLayoutTypeX::rowCount(type));
    const int row = slot / perRow;
    const int col = slot % perRow;
    // The last row may hold fewer cells, which then share the full width: with 3 slots and 2 per
    // row, slot 2 is alone in row 1, as min(2, 3 - 2) = 1.
    const int inRow = std::min(perRow, count - row * perRow);
    // 1 px left, right and bottom, none at the top.
    const double w = std::max(0, area.width() - 2);
    const double h = std::max(0, area.height() - 1);
    const double rowH = (h - kSpacing * (rows - 1)) / rows;
    const double cellW = (w - kSpacing * (inRow - 1)) / inRow;
    const double x0 = 1 + col * (cellW + kSpacing);
    const double y0 = row * (rowH + kSpacing);
    // Both edges are rounded and the width is their difference, so rounding errors do not add up
    // along a row. Three cells in an area 1003 wide: w = 1001 and cellW = 328.33, which gives x 1,
    // 337, 674 and widths 328, 329, 328 with gaps of 8.
    const int x = int(std::lround(x0));
    const int y = int(std::lround(y0));
    return QRect(x, y, std::max(0, int(std::lround(x0 + cellW)) - x), std::max(0, int(std::lround(y0 + rowH)) - y));
}

void ChartGridLayout::place()
{
    for (int slot = 0; slot < int(m_cells.size()); ++slot)
        if (QWidget* cell = m_cells[size_t(slot)])
            cell->setGeometry(cellRect(m_type, slot, size()));
}

void ChartGridLayout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
    emit areaResized(size());
}

void ChartGridLayout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
}

// ---------------------------------------------------------------- focus frame

class ChartColumnFocus::Frame : public QWidget {
public:
    explicit Frame(ChartColumnFocus* owner) : QWidget(owner), m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(m_owner->frameColor(), 1));
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset centres the 1 px pen on the outermost pixels, so the line is not
        // cut at the widget's edge.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    ChartColumnFocus* m_owner;
};

ChartColumnFocus::ChartColumnFocus(bool focused, std::function<void()> onTap, QWidget* child, QWidget* parent)
    : QWidget(parent), m_focused(focused), m_onTap(std::move(onTap)), m_child(child)
{
    if (child) {
        child->setParent(this);
        watch(child);
    }
    m_frame = new Frame(this);
    m_color = targetColor();
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kFrameMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_color = v.value<QColor>();
        m_frame->update();
    });
    // A skin change jumps straight to the new colour; a running animation would end on the old
    // skin's target.
    SkinMgr::follow(this, [this] {
        m_animation->stop();
        m_color = targetColor();
        m_frame->update();
    });
}

QColor ChartColumnFocus::targetColor() const { return m_focused ? SkinMgr::palette().primary : SkinMgr::palette().surfaceLight; }

bool ChartColumnFocus::isAnimating() const { return m_animation->state() == QAbstractAnimation::Running; }

void ChartColumnFocus::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    m_animation->stop();
    // Starting from the colour on show keeps a focus change that is reversed half-way from
    // jumping.
    m_animation->setStartValue(m_color);
    m_animation->setEndValue(targetColor());
    m_animation->start();
}

void ChartColumnFocus::watch(QObject* object)
{
    // Installing the same filter twice on an object does not double it, so watching a widget again
    // does no harm.
    object->installEventFilter(this);
    for (QObject* c : object->children())
        if (c->isWidgetType())
            watch(c);
}

// Presses are only observed: the base call returns false, so they go on to their widget.
// ChildAdded extends the watch to widgets created later inside the cell.
bool ChartColumnFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        if (auto* ce = static_cast<QChildEvent*>(event); ce->child() && ce->child()->isWidgetType())
            watch(ce->child());
    } else if (event->type() == QEvent::MouseButtonPress && !m_tapQueued) {
        // A press a child ignores is sent again to its parents: one tap per press. The tap
        // runs after the cell's own handling of the press.
        m_tapQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_tapQueued = false;
            if (m_onTap)
                m_onTap();
        }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void ChartColumnFocus::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
    m_frame->setGeometry(rect());
    m_frame->raise();
}

} // namespace app::chart

/*
 * Turns order levels into two-sided bars on the main pane's price scale and handles the gestures
 * made on them. The painter is built afresh for each paint from the body and order that setData
 * stored; bars works out the rectangles and drawBody fills them. In the widget, one timer tells a
 * tap from a long press and a second one delays the end of a long press. The outcome leaves
 * through the two callbacks or as a tip popup.
 */
#include "app/chart/orderdistribution/orderdistributionchart.h"

#include "app/market/marketcolorutil.h"
#include "uikit/fonttable.h"
#include "uikit/widgets/popup.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace app::chart {

OrderDistributionChartPainter::OrderDistributionChartPainter(const KLineMainBodyData& body, const MarketOrderMo& order,
                                                             QColor rise, QColor fall)
    : m_body(body), m_order(order), m_levels(order.levels.value_or(QList<LevelMo>())), m_rise(rise), m_fall(fall)
{
}

// With levels falling in price, this is the first one inside the pane: for 105, 103, 101 and a
// high of 104 it is 1. When no level is that low it is 0.
int OrderDistributionChartPainter::getStartIndex(double highest) const
{
    for (int i = 0; i < m_levels.size(); ++i)
        if (m_levels.at(i).price <= highest)
            return i;
    return 0;
}

// The first level at or under the low, so the range runs one past the pane: for 105, 103, 101, 99
// and a low of 100 it is 3. An empty list gives -1.
int OrderDistributionChartPainter::getEndIndex(double lowest) const
{
    for (int i = 0; i < m_levels.size(); ++i)
        if (m_levels.at(i).price <= lowest)
            return i;
    return int(m_levels.size()) - 1;
}

// Both ends count and are held to the list; an empty range gives 0, which bars takes as no volume.
double OrderDistributionChartPainter::getMaxOL(int first, int last) const
{
    double m = 0;
    for (int i = std::max(0, first); i <= last && i < m_levels.size(); ++i)
        m = std::max(m, m_levels.at(i).ol);
    return m;
}

double OrderDistributionChartPainter::getMaxOS(int first, int last) const
{
    double m = 0;
    for (int i = std::max(0, first); i <= last && i < m_levels.size(); ++i)
        m = std::max(m, m_levels.at(i).os);
    return m;
}

double OrderDistributionChartPainter::getMaxOfLS(int first, int last) const
{
    return std::max(getMaxOL(first, last), getMaxOS(first, last));
}

QList<OrderDistributionChartPainter::Bar> OrderDistributionChartPainter::bars(const QSizeF& body)
{
    QList<Bar> out;
    if (m_levels.isEmpty())
        return out;
    const double range = m_body.mainChartHighest - m_body.mainChartLowest;
    // A flat pane has no price scale and a reply without a step no band height.
    if (!(range > 0) || !(m_order.step > 0) || !std::isfinite(range))
        return out;
    const int lastIndex = int(m_levels.size()) - 1;
    const int start = getStartIndex(m_body.mainChartHighest);
    const int end = getEndIndex(m_body.mainChartLowest);
    // A band hangs one step down from its price, so the level just above the pane can still reach
    // into it.
    m_first = std::clamp(start - 1, 0, lastIndex);
    m_last = end;
    const double H = body.height();
    const double half = body.width() / 2;
    // Pixels per price unit. With height 200 and prices 100 to 110 it is 20, so a level at 108
    // starts at y 40 and with step 0.5 ends at 49.5.
    const double R = H / range;
    // One maximum for both sides keeps them comparable: with a half of 100 px and a maximum of 40,
    // a volume of 10 is 25 px wide.
    const double max = getMaxOfLS(m_first, m_last);
    for (int i = m_first; i <= m_last; ++i) {
        const LevelMo& l = m_levels.at(i);
        const double top = (m_body.mainChartHighest - l.price) * R;
        // The half pixel taken off leaves a gap between neighbouring bands.
        const double bottom = top + m_order.step * R - 0.5;
        if (top > H && bottom > H)
            continue;
        Bar b;
        b.index = i;
        // Every volume 0: the bands are there, the bars have no width.
        const double buyW = max > 0 ? half / max * l.ol : 0;
        const double sellW = max > 0 ? half / max * l.os : 0;
        b.buy = QRectF(QPointF(0, top), QPointF(buyW, bottom));
        b.sell = QRectF(QPointF(-sellW, top), QPointF(0, bottom));
        out << b;
    }
    return out;
}

void OrderDistributionChartPainter::drawBody(QPainter& p, const QSizeF& body)
{
    const QList<Bar> list = bars(body);
    if (list.isEmpty())
        return;
    p.save();
    // Bar coordinates have x 0 on the centre line, so sells lie at negative x until this shift.
    p.translate(body.width() / 2, 0);
    p.setPen(Qt::NoPen);
    for (const Bar& b : list) {
        if (b.buy.width() > 0)
            p.fillRect(b.buy, m_rise);
        if (b.sell.width() > 0)
            p.fillRect(b.sell, m_fall);
    }
    p.restore();
}

void OrderDistributionChartPainter::paint(QPainter& p, const QSizeF& size)
{
    p.save();
    p.translate(8, 0);
    // A band from above the pane starts at a negative y and a low one may run past the bottom; the
    // clip cuts both.
    p.setClipRect(QRectF(QPointF(0, 0), size));
    drawBody(p, QSizeF(size.width() - 16, size.height()));
    p.restore();
}

namespace {

// The tip: a dark rounded box with a small pointer and one white line.
class OrderTip : public QWidget {
public:
    OrderTip(const QString& text, QSize size, QPoint textAt, bool pointerBelow)
        : m_text(text), m_size(size), m_textAt(textAt), m_pointerBelow(pointerBelow)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        resize(size);
    }
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The size includes 8 px for the pointer, so both tips, 108 by 46 and 116 by 38, get a box
        // of 108 by 38.
        const QRectF box = m_pointerBelow ? QRectF(0, 0, width(), height() - 8) : QRectF(0, 0, width() - 8, height());
        QPainterPath path;
        path.addRoundedRect(box, 4, 4);
        QPolygonF pointer;
        if (m_pointerBelow)
            pointer << QPointF(box.center().x() - 6, box.bottom()) << QPointF(box.center().x(), height())
                    << QPointF(box.center().x() + 6, box.bottom());
        else
            pointer << QPointF(box.right(), box.center().y() - 6) << QPointF(width(), box.center().y())
                    << QPointF(box.right(), box.center().y() + 6);
        path.addPolygon(pointer);
        // The simplified path merges box and pointer into one outline, so the translucent fill has
        // no seam between them.
        p.fillPath(path.simplified(), QColor(0xE0, 0x1F, 0x23, 0x2B));
        p.setPen(Qt::white);
        p.setFont(FontTable::uiFont(14));
        p.drawText(QRectF(m_textAt, QSizeF(width(), 20)), Qt::AlignLeft | Qt::AlignTop, m_text);
    }

private:
    QString m_text;
    QSize m_size;
    QPoint m_textAt;
    bool m_pointerBelow;
};

} // namespace

OrderDistributionChartWidget::OrderDistributionChartWidget(QWidget* parent)
    : QWidget(parent), BaseState(this), m_holdTimer(OrderTimers::make(true)), m_endDebounce(OrderTimers::make(true))
{
    setMouseTracking(false);
    // m_pressAt follows the mouse during the wait, so the long press starts where the pointer is
    // now.
    m_holdTimer->onTimeout = [this] {
        if (m_pressed)
            longPressStart(m_pressAt);
    };
    m_endDebounce->onTimeout = [this] {
        // Cleared before the callback, which therefore sees isLongPressing false.
        m_longPressing = false;
        if (onLongPressEnd)
            onLongPressEnd(m_endAt);
    };
    initState();
}

OrderDistributionChartWidget::~OrderDistributionChartWidget()
{
    if (m_tip)
        m_tip->deleteLater();
    dispose();
}

void OrderDistributionChartWidget::setData(const std::optional<KLineMainBodyData>& body,
                                           const std::optional<MarketOrderMo>& order)
{
    m_body = body;
    m_order = order;
    update();
}

void OrderDistributionChartWidget::paintEvent(QPaintEvent*)
{
    if (!m_body || !m_order)
        return;
    QPainter p(this);
    const MarketColorUtil& colors = MarketColorUtil::marketColorUtil();
    OrderDistributionChartPainter painter(*m_body, *m_order, colors.getRiseColor(), colors.getFallColor());
    painter.paint(p, QSizeF(size()));
}

void OrderDistributionChartWidget::longPressStart(QPointF local)
{
    m_longPressing = true;
    // Drops a pending end, or the earlier press would end this one.
    m_endDebounce->stop();
    if (onLongPress)
        onLongPress(local);
}

void OrderDistributionChartWidget::longPressMove(QPointF local) { longPressStart(local); }

void OrderDistributionChartWidget::longPressEnd(QPointF local)
{
    // A further end within the second replaces the pending one.
    m_endAt = local;
    m_endDebounce->stop();
    m_endDebounce->start(kLongPressEndMs);
}

void OrderDistributionChartWidget::tap(QPointF local)
{
    if (m_longPressing) {
        m_endDebounce->stop();
        m_longPressing = false;
        if (onLongPressEnd)
            onLongPressEnd(local);
        return;
    }
    // The exact middle counts as left, a non-finite position as right.
    if (local.x() > width() / 2.0 || !std::isfinite(local.x()))
        showRightTips();
    else
        showLeftTips();
}

void OrderDistributionChartWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_pressAt = event->position();
    m_holdTimer->start(kLongPressMs);
    event->accept();
}

void OrderDistributionChartWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_pressAt = event->position();
    // Moving does not cancel the hold; until it fires only the position is kept.
    if (m_holdTimer->isActive())
        return;
    if (m_longPressing)
        longPressMove(event->position());
}

void OrderDistributionChartWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // A timer still running means the hold was not reached: a release after 300 ms is a tap, after
    // 700 ms the end of a long press.
    if (m_holdTimer->isActive()) {
        m_holdTimer->stop();
        tap(event->position());
    } else {
        longPressEnd(event->position());
    }
    event->accept();
}

void OrderDistributionChartWidget::showRightTips() { showTip(true); }
void OrderDistributionChartWidget::showLeftTips() { showTip(false); }

void OrderDistributionChartWidget::showTip(bool right)
{
    m_lastTip = right ? QStringLiteral("right") : QStringLiteral("left");
    if (m_tip)
        m_tip->deleteLater();
    auto* content = right ? new OrderTip(QStringLiteral("买单挂单数据"), QSize(108, 46), QPoint(11, 9), true)
                          : new OrderTip(QStringLiteral("卖单挂单数据"), QSize(116, 38), QPoint(11, 9), false);
    // The popup sits beside an anchor moved by the tip's offsets.
    auto* anchor = new QWidget(this);
    anchor->hide();
    anchor->setGeometry(rect().translated(right ? -10 : 40, right ? 100 : 0));
    Popup* popup = Popup::show(content, anchor, right ? PopPosition::top : PopPosition::left);
    anchor->deleteLater();
    if (!popup) {
        // Without a popup the content is still ours to delete.
        delete content;
        return;
    }
    m_tip = popup;
}

} // namespace app::chart

/*
 * Gathers the transactions around a tapped marker into rows and shows them in a floating panel
 * over the chart. The model reads the tapped candle and open flag from the shared data holder and
 * rebuilds its rows; the widget then resets the scroll, places itself, shows and raises. Showing
 * creates or reuses the transparent layer that catches presses outside and starts the fade, and
 * hiding undoes both. Painting and mouse handling share the same rectangles and scroll state, so
 * what is drawn is what is hit. Closing clears the holder's flag and candle, otherwise the next
 * update would open the panel again.
 */
#include "candlegraph/widget/bombpanelwidget.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/ext/canvasextension.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/holder/styleholder.h"

#include "candlegraph/widget/imageutil.h"
#include "corekit/timezonedata.h"

#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace candlegraph {
namespace {

constexpr double kAmountColumn = 80;
// Columns are laid out from the right edge: in a 210 wide panel the gauge spans 137 to 202 and the
// amounts end at 127.
constexpr double kRatioColumn = 65;
constexpr double kColumnGap = 10;
// Taken from the scroll state, as the row positions painted here must agree with its offsets and
// visible range.
constexpr double kRowHeight = BombRowsScroll::kRowHeight;
constexpr double kBarHeight = 16;
constexpr double kTitleHeight = 36;
constexpr double kColumnHeaderHeight = 20;
const QColor kBrown = QColor::fromRgba(0xFF8A5D26u);

// The chart-wide layer under the open panel: a press on it closes the panel and goes no
// further, so the chart does not also take it for a pan or a marker tap.
class OutsideLayer : public QWidget {
public:
    OutsideLayer(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("bombPanelOutside"));
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        e->accept();
        // Without a callback the press is still swallowed.
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// ---- gauge

double BombBarPainter::calAngleW(double height)
{
    // At 70 degrees a 16 pixel high bar gives 16 / 2.747, a run of about 5.8 pixels.
    return std::abs(height / std::tan(kAngle * M_PI / 180));
}

// Outlines the left part: rounded corners of radius 2 on the left, then the slanted cut, leaning
// right towards the top. For 50 % in a 65 x 16 bar, s is 32.5 and d about 2.9, so the cut runs
// from x 29.1 at the bottom to 34.9 at the top.
QPainterPath BombBarPainter::longPath(QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    const double s = w * split / 100;
    const double d = calAngleW(h) / 2;
    QPainterPath path;
    path.moveTo(2, 0);
    path.arcTo(QRectF(0, 0, 4, 4), 90, 90);
    path.lineTo(0, h - 2);
    path.arcTo(QRectF(0, h - 4, 4, 4), 180, 90);
    // Half a pixel short of the cut; shortPath starts half a pixel past it, which leaves a one
    // pixel gap between the two colours.
    path.lineTo(s - d - 0.5, h);
    path.lineTo(s + d - 0.5, 0);
    path.closeSubpath();
    return path;
}

// The mirror of longPath for the right part. It must use the same split and slant, or the gap
// between the parts would no longer be even.
QPainterPath BombBarPainter::shortPath(QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    const double s = w * split / 100;
    const double d = calAngleW(h) / 2;
    QPainterPath path;
    path.moveTo(w - 2, 0);
    path.arcTo(QRectF(w - 4, 0, 4, 4), 90, -90);
    path.lineTo(w, h - 2);
    path.arcTo(QRectF(w - 4, h - 4, 4, 4), 0, -90);
    path.lineTo(s - d + 0.5, h);
    path.lineTo(s + d + 0.5, 0);
    path.closeSubpath();
    return path;
}

void BombBarPainter::paint(QPainter& p, QSizeF size, const QColor& rise, const QColor& fall,
                           const QString& fontFamily, const QImage& upArrow, const QImage& downArrow) const
{
    // No turnover on either side: no share to show.
    if (!std::isfinite(percent) || upArrow.isNull() || downArrow.isNull())
        return;
    const double w = size.width();
    const double h = size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // A one-sided share is drawn as a single full bar, since the split never goes below 10 or
    // above 90 and would leave a strip for the side that has nothing.
    if (percent != 0 && percent != 100) {
        p.fillPath(longPath(size), rise);
        p.fillPath(shortPath(size), fall);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(percent == 100 ? rise : fall);
        p.drawRoundedRect(QRectF(0, 0, w, h), 2, 2);
    }
    const TextStyle ts{Qt::white, 10, 1.0, fontFamily};
    // Only the larger side gets an arrow and a label; at exactly 50 both conditions hold and both
    // sides are labelled.
    if (percent >= 50) {
        const QSizeF arrow = CanvasExtension::drawImageExt(p, Anchor::centerLeft, 2, h / 2, upArrow);
        CanvasExtension::drawTextExt(p, Anchor::centerLeft, 4 + arrow.width(), h / 2,
                                     QString::number(percent, 'f', 0) + QLatin1Char('%'), ts);
    }
    if (percent <= 50) {
        const QSizeF arrow = CanvasExtension::drawImageExt(p, Anchor::centerRight, w - 2, h / 2, downArrow);
        // The text ends 2 pixels left of the arrow, which itself sits 2 pixels in from the edge.
        CanvasExtension::drawTextExt(p, Anchor::centerRight, w - 4 - arrow.width(), h / 2,
                                     QString::number(100 - percent, 'f', 0) + QLatin1Char('%'), ts);
    }
    p.restore();
}

// ---- rows and placement

std::optional<BombMo> BombPanelModel::mergeToOne(const BombList& list)
{
    // No transactions means no row at all, rather than a row of zeros; updateData relies on this
    // to skip the bar.
    if (list.empty())
        return std::nullopt;
    BombMo out;
    // The merged row carries the time of the last entry in the list, while the amounts and order
    // turnovers are summed over all of them.
    out.time = list.back()->time;
    for (const auto& b : list) {
        out.volume += b->volume;
        out.amount += b->amount;
        out.mulOrderTur += b->mulOrderTur;
        out.shortOrderTur += b->shortOrderTur;
    }
    return out;
}

QString BombPanelModel::formatAmount(double x)
{
    // The comparison is strict: 123456789 reads 1.23亿, but exactly 1e8 still reads 10000.00万.
    if (x > 1e8)
        return QString::number(x / 1e8, 'f', 2) + QStringLiteral("亿");
    return QString::number(x / 1e4, 'f', 2) + QStringLiteral("万");
}

const BombList& BombPanelModel::transactionsOf(const CandleMo& bar) const
{
    // A bar without an entry yields this shared empty list, so a reference can be returned and the
    // lookup never inserts into the holder's map.
    static const BombList none;
    const auto it = m_holder.transactionsByBar.find(bar.time);
    return it == m_holder.transactionsByBar.end() ? none : it->second;
}

int BombPanelModel::neighbourCount() const
{
    // The lower bound keeps a zero pixel ratio from dividing by zero. With a candle range of 4 and
    // a ratio of 2 the quotient is 2, and floor(5 / 2) gives two neighbours on each side; above 5
    // there are none.
    const double physical = m_holder.candleRange() / std::max(1e-9, m_holder.devicePixelRatio);
    return physical > 0 ? int(std::floor(5 / physical)) : 0;
}

void BombPanelModel::updateData()
{
    m_panelWidth = m_holder.bombPeriodSeconds > 60 ? 230 : 210;
    // Cleared before the early return, so a closed panel leaves no rows behind; close() depends on
    // that.
    m_rows.clear();
    if (!m_holder.bombPanelOpen || !m_holder.bombPanelCandle)
        return;
    const CandleList& bars = m_holder.candles;
    // Matches the very candle object held since the tap, not one with an equal time. If the list
    // no longer holds it, p is -1 and only the tapped bar's own row is built.
    const auto found = std::find(bars.begin(), bars.end(), m_holder.bombPanelCandle);
    const int p = found == bars.end() ? -1 : int(found - bars.begin());
    const int c = neighbourCount();
    // Indices past either end of the list give no row, so a marker near the edge simply has fewer
    // neighbours.
    const auto rowOf = [&](int i) -> std::optional<BombMo> {
        if (i < 0 || size_t(i) >= bars.size() || bars[size_t(i)]->bombs.empty())
            return std::nullopt;
        return mergeToOne(transactionsOf(*bars[size_t(i)]));
    };
    const auto add = [&](const std::optional<BombMo>& row) {
        if (row)
            m_rows.push_back(std::make_shared<BombMo>(*row));
    };
    if (p >= 0)
        for (int i = p - c; i <= p - 1; ++i)
            add(rowOf(i));
    // The tapped bar is looked up by its time and does not need to be found in the candle list. It
    // goes between its neighbours, keeping the rows in the list's index order.
    add(mergeToOne(transactionsOf(*m_holder.bombPanelCandle)));
    if (p >= 0)
        for (int i = p + 1; i <= p + c; ++i)
            add(rowOf(i));
}

double BombPanelModel::leftEdge(double markerX, double chartWidth) const
{
    double x = markerX - m_panelWidth / 2;
    // With a 210 wide panel in a 400 wide chart m is 185, so a marker at 380 moves the panel from
    // 275 to 185. In a chart too narrow for the panel m is not positive and only the left margin
    // is kept.
    const double m = chartWidth - 5 - m_panelWidth;
    if (x < 5)
        x = 5;
    else if (m > 0 && x > m)
        x = m;
    return x;
}

QString BombPanelModel::num() const
{
    return m_rows.size() > 1 ? QString::number(std::min<size_t>(m_rows.size(), 99)) : QStringLiteral("$");
}

QString BombPanelModel::time(const BombMo& row) const
{
    // On the feed's clock, as the time axis reads the bar the record belongs to.
    const auto hhmm = [](qint64 t) { return corekit::TimeZoneData::serverClockAt(t).toString(QStringLiteral("HH:mm")); };
    if (m_holder.bombPeriodSeconds <= 60)
        return hhmm(row.time);
    // The end is the start plus the bar length: a row at 09:30 with 300 second bars reads
    // 09:30-09:35.
    return hhmm(row.time) + QLatin1Char('-') + hhmm(row.time + m_holder.bombPeriodSeconds);
}

// ---- the rows list's scrolling

double BombRowsScroll::viewportHeight() const
{
    // Fewer than four rows shrink the viewport to the content, and the panel's height with it. Six
    // rows give 112 of 168 pixels, leaving 56 to scroll.
    return rows >= kVisibleRows ? kVisibleRows * kRowHeight : contentHeight();
}

double BombRowsScroll::maxOffset() const { return std::max(0.0, contentHeight() - viewportHeight()); }

void BombRowsScroll::scrollBy(double dy) { offset = std::clamp(offset + dy, 0.0, maxOffset()); }

void BombRowsScroll::setRows(int n)
{
    rows = std::max(0, n);
    // A shorter list may leave the old offset past its end, so it is pulled back into range.
    offset = std::clamp(offset, 0.0, maxOffset());
}

int BombRowsScroll::firstVisible() const { return int(std::floor(offset / kRowHeight)); }

int BombRowsScroll::lastVisible() const
{
    // A row whose top is at the viewport's bottom edge is not shown.
    const int last = int(std::ceil((offset + viewportHeight()) / kRowHeight)) - 1;
    return std::min(last, rows - 1);
}

std::pair<double, double> BombRowsScroll::thumb() const
{
    const double track = viewportHeight();
    // Also keeps the division by maxOffset below from meeting zero.
    if (!scrollable())
        return {0, track};
    // The thumb takes the share of the track that the viewport takes of the content: six rows give
    // 112 * 112 / 168, about 74.7. Beyond 32 rows it stays at 14 so that it can still be seen.
    const double length = std::max(kRowHeight / 2, track * track / contentHeight());
    return {(track - length) * offset / maxOffset(), length};
}

double BombRowsScroll::wheelPixels(QPoint pixelDelta, QPoint angleDelta)
{
    // The pixel delta wins when the device supplies one. Otherwise 120 units make one notch, so
    // -120 gives +28, one row down; Qt's sign is turned round in both cases.
    if (pixelDelta.y() != 0)
        return -pixelDelta.y();
    return -angleDelta.y() / 120.0 * kRowHeight;
}

// ---- the panel

BombPanelWidget::BombPanelWidget(DataHolder& holder, QWidget* parent)
    : QWidget(parent), m_holder(holder), m_model(holder)
{
    setAttribute(Qt::WA_TranslucentBackground, true);
    m_helpImage = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_bomb_help.png"), false, true);
    m_closeImage = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_bomb_panel_close.png"), false, true);
    m_closeNightImage = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_bomb_panel_close.png"), true, false);
    m_badgeImage = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_bomb_num_bg.png"), false, true);
    m_badgeNightImage = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_bomb_num_bg.png"), true, false);
    // The gauges' arrows are white on either look: the night pictures.
    m_upArrow = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_bomb_arrow_up_small.png"), true, false);
    m_downArrow = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_bomb_arrow_down_small.png"), true, false);
    // Only on while fading in: the panel paints straight afterwards.
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);
    // Must come last: it shows or hides the widget, and the handlers for both use m_fade.
    updateData();
}

// The layer is a child of the host, not of this panel, and its callback holds this pointer, so it
// must not outlive the panel. If the host has already deleted it, the QPointer is null and nothing
// happens.
BombPanelWidget::~BombPanelWidget() { delete m_layer; }

// Reads the effect while the fade runs; with the effect off, a visible panel counts as fully
// opaque and a hidden one as 0.
qreal BombPanelWidget::opacity() const { return m_fade && m_fade->isEnabled() ? m_fade->opacity() : (isVisible() ? 1 : 0); }

void BombPanelWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QWidget* host = parentWidget()) {
        // stackUnder works only between siblings, so a panel moved to another parent needs a new
        // layer there.
        if (!m_layer || m_layer->parentWidget() != host) {
            delete m_layer;
            m_layer = new OutsideLayer([this] { close(); }, host);
            host->installEventFilter(this);
        }
        m_layer->setGeometry(host->rect());
        m_layer->show();
        m_layer->stackUnder(this);
    }
    // Invisible until placed, then in over 50 ms (a panel on its own has nothing to fade over).
    if (!parentWidget())
        return;
    if (m_fadeIn)
        m_fadeIn->stop();
    // Set to 0 before the effect is enabled, so no frame shows the panel at an older opacity.
    m_fade->setOpacity(0);
    m_fade->setEnabled(true);
    auto* anim = new QPropertyAnimation(m_fade, "opacity", this);
    anim->setDuration(kFadeInMs);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    connect(anim, &QPropertyAnimation::finished, this, [this] { m_fade->setEnabled(false); });
    m_fadeIn = anim;
    // The animation deletes itself once stopped, which is why m_fadeIn is a QPointer that then
    // reads null.
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void BombPanelWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_fadeIn)
        m_fadeIn->stop();
    // An animation that is stopped early does not emit finished, so the effect has to be switched
    // off here.
    m_fade->setEnabled(false);
    // Left visible, the layer would go on taking every press meant for the chart.
    if (m_layer)
        m_layer->hide();
}

bool BombPanelWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The layer covers the whole chart however it is resized.
    if (m_layer && watched == m_layer->parentWidget() && event->type() == QEvent::Resize)
        m_layer->setGeometry(m_layer->parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

QRectF BombPanelWidget::listRect() const
{
    // The list starts below the title, the column header and the 0.3 pixel divider, at 56.3.
    return QRectF(0, kTitleHeight + kColumnHeaderHeight + 0.3, width(), m_scroll.viewportHeight());
}

void BombPanelWidget::updateData()
{
    m_model.updateData();
    // A panel opened anew starts at its first row.
    m_scroll = BombRowsScroll{};
    m_scroll.setRows(int(m_model.rows().size()));
    m_dragFromY.reset();
    if (!m_holder.bombPanelOpen || m_model.rows().empty()) {
        hide();
        return;
    }
    // Placed before it is shown, so the fade starts at the final position, and raised afterwards,
    // as the layer may only exist once showEvent has run. A panel already visible gets no new
    // showEvent and so does not fade again.
    place();
    show();
    raiseWithLayer();
    update();
}

void BombPanelWidget::rebuild()
{
    // The model is not asked again, so the rows and the scroll offset survive a resize.
    if (!m_holder.bombPanelOpen || m_model.rows().empty())
        return;
    place();
    update();
}

void BombPanelWidget::raiseWithLayer()
{
    raise();
    if (m_layer && m_layer->isVisible())
        m_layer->stackUnder(this);
}

void BombPanelWidget::place()
{
    const double w = m_model.panelWidth();
    const double h = kTitleHeight + kColumnHeaderHeight + 0.3 + m_scroll.viewportHeight();
    const double chartWidth = m_holder.totalWidth > 0 ? m_holder.totalWidth : (parentWidget() ? parentWidget()->width() : w);
    const double x = m_model.leftEdge(m_holder.bombPanelX, chartWidth);
    // The panel's bottom lies 19 pixels below the main body's. With a body from 30 to 330 and six
    // rows, the height is 168.3 and y is 180.7; a panel taller than the room above is held at 0.
    const double y = m_holder.mainBodyTop + m_holder.mainBodySize.height() + 24 - h - 5;
    setGeometry(int(std::lround(x)), int(std::lround(std::max(0.0, y))), int(std::ceil(w)), int(std::ceil(h)));
}

void BombPanelWidget::close()
{
    // The holder is cleared first, so the model's update finds the panel closed and drops its
    // rows. The layer is only hidden through hideEvent, not deleted, as this may run inside its
    // own press handler.
    m_holder.bombPanelOpen = false;
    m_holder.bombPanelCandle.reset();
    m_model.updateData();
    m_scroll = BombRowsScroll{};
    m_dragFromY.reset();
    hide();
}

QRectF BombPanelWidget::badgeRect() { return QRectF(8, (kTitleHeight - 22) / 2, 22, 22); }

QRectF BombPanelWidget::closeRect() const { return QRectF(width() - 8 - 22, (kTitleHeight - 22) / 2, 22, 22); }

// The left edge comes to 88. The icon is drawn in this rectangle and mousePressEvent tests the
// same one.
QRectF BombPanelWidget::helpRect() const { return QRectF(8 + 22 + 2 + 52 + 4, (kTitleHeight - 13) / 2, 13, 13); }

void BombPanelWidget::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    // The 5 pixel margin enlarges the target from 22 to 32 pixels a side. Both icons answer to any
    // button, while a drag needs the left one and rows that overflow.
    if (closeRect().adjusted(-5, -5, 5, 5).contains(at)) {
        close();
    } else if (helpRect().adjusted(-5, -5, 5, 5).contains(at)) {
        if (m_holder.onBombHelp)
            m_holder.onBombHelp();
    } else if (event->button() == Qt::LeftButton && m_scroll.scrollable() && listRect().contains(at)) {
        m_dragFromY = at.y();
        m_dragFromOffset = m_scroll.offset;
    }
    // The chart beneath never sees a press on its panel.
    event->accept();
}

void BombPanelWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragFromY && (event->buttons() & Qt::LeftButton)) {
        // The rows follow the pointer: dragging up shows the later rows.
        const double before = m_scroll.offset;
        // Each move starts again from the offset at the press, so overshooting an end does not add
        // up. Pressed at y 100 with offset 10, a pointer at 60 gives 50, limited to maxOffset.
        m_scroll.offset = m_dragFromOffset;
        m_scroll.scrollBy(*m_dragFromY - event->position().y());
        if (m_scroll.offset != before)
            update();
    }
    event->accept();
}

void BombPanelWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragFromY.reset();
    event->accept();
}

void BombPanelWidget::wheelEvent(QWheelEvent* event)
{
    if (listRect().contains(event->position())) {
        const double before = m_scroll.offset;
        m_scroll.scrollBy(BombRowsScroll::wheelPixels(event->pixelDelta(), event->angleDelta()));
        if (m_scroll.offset != before)
            update();
    }
    // Kept from the chart beneath, which would zoom.
    event->accept();
}

void BombPanelWidget::paintEvent(QPaintEvent*)
{
    const StyleHolder& s = *m_holder.styleHolder;
    const bool dark = KLineGlobal::isDarkMode();
    const double w = width();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 13));
    // The faint outer rectangle stays visible as a one pixel rim around the background, which is
    // inset by 1.
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    p.setBrush(dark ? s.darkBgColor : s.bgColor);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 2, 2);

    // Title row: badge, title, help, close.
    const QRectF badge = badgeRect();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // A night picture that failed to load falls back to the ordinary one.
    p.drawImage(badge, dark && !m_badgeNightImage.isNull() ? m_badgeNightImage : m_badgeImage);
    TextStyle badgeText{kBrown, 10, 1.0, {}, true};
    CanvasExtension::drawTextExt(p, Anchor::center, badge.center().x() - 1, badge.center().y(), m_model.num(), badgeText);
    TextStyle title{kBrown, 12, 1.0, {}, true};
    CanvasExtension::drawTextExt(p, Anchor::centerLeft, badge.right() + 2, kTitleHeight / 2, QStringLiteral("资金炸弹"), title);
    p.drawImage(helpRect(), m_helpImage);
    p.drawImage(closeRect(), dark && !m_closeNightImage.isNull() ? m_closeNightImage : m_closeImage);

    // Column header and divider.
    const TextStyle small{s.textColor, 10, 1.0, {}};
    const double hy = kTitleHeight + kColumnHeaderHeight / 2;
    CanvasExtension::drawTextExt(p, Anchor::centerLeft, 8, hy, QStringLiteral("时间"), small);
    CanvasExtension::drawTextExt(p, Anchor::centerRight, w - 8 - kRatioColumn - kColumnGap, hy,
                                 QStringLiteral("合约价值(美元)"), small);
    CanvasExtension::drawTextExt(p, Anchor::centerRight, w - 8, hy, QStringLiteral("多空订单比"), small);
    p.setPen(Qt::NoPen);
    p.setBrush(s.lineColor);
    p.drawRect(QRectF(0, kTitleHeight + kColumnHeaderHeight, w, 0.3));

    paintRows(p);
}

void BombPanelWidget::paintRows(QPainter& p)
{
    const StyleHolder& s = *m_holder.styleHolder;
    const double w = width();
    const QRectF list = listRect();
    const TextStyle timeText{s.textColor, 10, 1.0, s.numberFontFamily};
    const TextStyle amountText{kBrown, 10, 1.0, s.numberFontFamily};
    const BombList& rows = m_model.rows();
    p.save();
    // Rows cut by the viewport's edge would otherwise paint over the column header.
    p.setClipRect(list);
    // Only the rows in view are laid out, however many the list holds.
    for (int n = std::max(0, m_scroll.firstVisible()); n <= m_scroll.lastVisible(); ++n) {
        const BombMo& row = *rows[size_t(n)];
        // The row's centre in panel coordinates: row 1 at offset 30 lies at 56.3 + 28 - 30 + 14 =
        // 68.3.
        const double cy = list.top() + n * kRowHeight - m_scroll.offset + kRowHeight / 2;
        CanvasExtension::drawTextExt(p, Anchor::centerLeft, 8, cy, m_model.time(row), timeText);
        CanvasExtension::drawTextExt(p, Anchor::centerRight, w - 8 - kRatioColumn - kColumnGap, cy,
                                     BombPanelModel::formatAmount(double(row.amount)), amountText);
        const double total = double(row.mulOrderTur) + double(row.shortOrderTur);
        // Without turnover there is no gauge and no division by zero. Turnovers of 30 and 10 give
        // 75 %, which the painter cuts at 70 % of the width.
        if (total > 0) {
            p.save();
            p.translate(w - 8 - kRatioColumn, cy - kBarHeight / 2);
            BombBarPainter(double(row.mulOrderTur) / total * 100)
                .paint(p, QSizeF(kRatioColumn, kBarHeight), KLineGlobal::riseColor(), KLineGlobal::fallColor(),
                       s.numberFontFamily, m_upArrow, m_downArrow);
            p.restore();
        }
    }
    p.restore();
    if (!m_scroll.scrollable())
        return;
    // The thin scrollbar stays shown while the rows overflow.
    const auto [top, length] = m_scroll.thumb();
    QColor thumb = s.textColor;
    thumb.setAlphaF(thumb.alphaF() * 0.6f);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(thumb);
    // The thumb's top is relative to the viewport, hence the list's top is added.
    p.drawRoundedRect(QRectF(w - kScrollbarThickness, list.top() + top, kScrollbarThickness, length),
                      kScrollbarThickness / 2, kScrollbarThickness / 2);
    p.restore();
}

} // namespace candlegraph

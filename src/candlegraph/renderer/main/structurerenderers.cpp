/*
 * Paints two overlays beneath the candles, one built on trend lines and the other on price
 * structure marks. Both find listed bars by time with indexOfTime, read prices from the bar's own
 * records and turn them into pixels with slotX and y. Those helpers work on the window, range and
 * size of the main pane, so the frame must be set before a draw. Each onDrawDynamicBottom paints
 * the wide blocks first, then the lines, then the marks of single visible bars, so later shapes
 * lie over earlier ones.
 */
#include "candlegraph/renderer/main/structurerenderers.h"

#include "candlegraph/ext/canvasextension.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/model/config/smcconfigmo.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace candlegraph {

namespace {

constexpr int kBlockAlpha = 179; // 0.7 of full
constexpr DashPattern kDotted{.dash = 5, .gap = 5};

// The given alpha replaces the one packed in the color; the two are not multiplied.
QColor withAlpha(quint32 argb, int alpha)
{
    QColor c = QColor::fromRgba(argb);
    c.setAlpha(alpha);
    return c;
}

QColor withAlphaF(QColor c, double opacity)
{
    c.setAlphaF(opacity);
    return c;
}

// Only the solid branch touches the painter's pen here, so it saves and restores the state around
// the change.
void strokeLine(QPainter& p, QPointF from, QPointF to, const QColor& color, bool dotted)
{
    const PaintStyle paint = PaintStyle::stroke(color, 1);
    if (dotted) {
        CanvasExtension::drawDottedLineExt(p, from, to, paint, kDotted);
        return;
    }
    p.save();
    p.setPen(paint.pen());
    p.drawLine(from, to);
    p.restore();
}

} // namespace

// Binary search for the first bar that is not newer than the time, followed by an exact match.
// With times 50, 40, 30, asking for 40 gives 1, while 35 lands on the bar at 30 and gives -1. It
// relies on the list staying sorted from newest to oldest.
int StructureIndRenderer::indexOfTime(qint64 time) const
{
    const CandleList& list = candles();
    // Newest first: times descend.
    const auto it = std::lower_bound(list.begin(), list.end(), time,
                                     [](const CandlePtr& c, qint64 t) { return c->time > t; });
    return it != list.end() && (*it)->time == time ? int(it - list.begin()) : -1;
}

// Checks the list bounds only, not the drawn window: startIndex and endIndex may reach outside the
// loaded bars.
bool StructureIndRenderer::visible(int i) const { return i >= 0 && i < int(candles().size()); }

void StructureIndRenderer::fillBlock(QPainter& p, int i, double top, double bottom, quint32 color) const
{
    // normalized() swaps the corners if needed, so the rectangle keeps a positive height even when
    // top and bottom arrive in reverse order.
    p.fillRect(QRectF(QPointF(slotX(i), y(top)), QPointF(size.width() + 5000, y(bottom))).normalized(),
               withAlpha(color, kBlockAlpha));
}

// ---- adaptive supertrend ----

void AstIndRenderer::onDrawDynamicBottom(QPainter& p, QSizeF)
{
    renderOrderBlock(p);
    renderMain(p, false);
    renderMain(p, true);
    // The window is clamped to the list here because the per-bar methods index the candles without
    // a check of their own.
    const int end = std::min<int>(endIndex, int(candles().size()));
    for (int i = std::max(0, startIndex); i < end; ++i)
        renderFairValueGapSingle(p, i);
}

void AstIndRenderer::renderOrderBlock(QPainter& p)
{
    // The map entry only says which bar to look at; prices, type and colors come from that bar's
    // smc record. A time that is not loaded, or a null bar, is skipped.
    for (const auto& [time, bar] : dataHolder.astObData) {
        const int i = indexOfTime(time);
        if (i < 0 || !bar)
            continue;
        const SmcMo& smc = bar->smc();
        if (!(smc.swingObTop > 0 && smc.swingObBottom > 0))
            continue;
        fillBlock(p, i, smc.swingObTop, smc.swingObBottom, smc.swingObType == 1 ? smc.bullColor : smc.bearColor);
    }
}

// Walks from the oldest bar of the window to the newest and gathers consecutive bars of one
// direction into a run. When the direction flips, closeRun paints the finished run and empties the
// path, so the next point has to start with moveTo. At most one of up and down is above zero at a
// time. A bar without a line value, or with a direction other than 1 or -1, adds no point.
void AstIndRenderer::renderMain(QPainter& p, bool lp)
{
    const CandleList& list = candles();
    const auto record = [&](int i) -> const AstMo& { return lp ? list[size_t(i)]->astLp() : list[size_t(i)]->ast(); };
    QPainterPath path;
    int up = 0; // length of the open run above the price (direction 1)
    int down = 0;
    for (int i = endIndex; i >= startIndex; --i) {
        if (!visible(i) || !record(i).superTrend)
            continue;
        const AstMo& r = record(i);
        const QPointF pt(slotX(i), y(*r.superTrend));
        const qint64 dir = r.direction.value_or(0);
        if (dir == 1) {
            // The walk goes down in index, so i + 1 is the bar just before the flip. If bars 9, 8
            // and 7 have direction -1 and bar 6 has 1, the call gets first 7 and count 3, which
            // covers bars 7 to 9.
            if (down > 0)
                closeRun(p, path, i + 1, down, lp, false);
            if (up > 0)
                path.lineTo(pt);
            else
                path.moveTo(pt);
            down = 0;
            ++up;
        } else if (dir == -1) {
            if (up > 0)
                closeRun(p, path, i + 1, up, lp, true);
            if (down == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
            ++down;
            up = 0;
        }
    }
    // The newest run ends at the first visible bar with a line, the live bar left out.
    int last = -1;
    for (int i = std::max(startIndex, startIndex == 0 ? 1 : 0); i < endIndex && visible(i); ++i) {
        if (list[size_t(i)]->ast().superTrend) {
            last = i;
            break;
        }
    }
    // Without such a bar the run still open is dropped unpainted.
    if (last < 0)
        return;
    if (down > 0)
        closeRun(p, path, last, down, lp, false);
    else if (up > 0)
        closeRun(p, path, last, up, lp, true);
}

// Strokes the run's line, then extends the same path back along the candle bodies to form the
// band. `first` is the newest bar of the run and `count` its length, so rising indices lead from
// the line's newest end back to its oldest. The stroke has to come before the body points are
// added, or the pen would outline the band as well.
void AstIndRenderer::closeRun(QPainter& p, QPainterPath& path, int first, int count, bool lp, bool top)
{
    const CandleList& list = candles();
    const QColor color = top ? styleHolder.fallColor : styleHolder.riseColor;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(PaintStyle::stroke(color, lp ? 2 : 1).pen());
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
    // The series' line is stroked; the band under it runs back through the body middles.
    for (int i = first; i <= first + count - 1; ++i) {
        if (!visible(i))
            continue;
        const CandleMo& c = *list[size_t(i)];
        const AstMo& gate = (top && lp) ? c.astLp() : c.ast();
        if (!gate.superTrend)
            continue;
        path.lineTo(slotX(i), y((c.open + c.close) / 2));
    }
    // Joins the last body middle to the first point of the line.
    path.closeSubpath();
    if (!lp) { // the second series shows its line only
        // The gradient spans the whole pane height, not the band, so the shade depends on the
        // position in the pane. A band under a line above the price is stronger towards the pane's
        // top, the other kind towards its bottom.
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, withAlphaF(color, top ? 0.3 : 0.05));
        g.setColorAt(1, withAlphaF(color, top ? 0.05 : 0.3));
        p.fillPath(path, g);
    }
    // The caller reuses this path object, so the points of the finished run must not leak into the
    // next one.
    path = QPainterPath();
}

// Both gaps of a bar are tested on their own, but renderBullet lets through only the one that fits
// the trend. The index must already lie inside the list.
void AstIndRenderer::renderFairValueGapSingle(QPainter& p, int i)
{
    const AstMo& r = candles()[size_t(i)]->ast();
    if (r.bullFvg != CandleMo::invalid)
        renderBullet(p, i, true);
    if (r.bearFvg != CandleMo::invalid)
        renderBullet(p, i, false);
}

void AstIndRenderer::renderBullet(QPainter& p, int i, bool buy)
{
    const CandleMo& c = *candles()[size_t(i)];
    if (!c.ast().superTrend || !c.astLp().superTrend)
        return;
    // The side grows with the zoom between 20 and 60: a scale of 0.5 gives 20, 2 gives 40 and 5
    // gives 60.
    const double s = 20 * std::clamp(dataHolder.scaleX, 1.0, 3.0);
    const qint64 main = c.ast().direction.value_or(0);
    const qint64 second = c.astLp().direction.value_or(0);
    // Both series must point the same way and the gap must agree: direction 1 takes a bear gap and
    // marks it above the high, -1 takes a bull gap and marks it below the low. A missing direction
    // counts as 0 and matches neither.
    if (main == 1 && second == 1 && !buy) {
        const QImage& img = resourceHolder.bulletFallImage(dataHolder.isRedRise);
        if (!img.isNull())
            CanvasExtension::drawImageExt(p, Anchor::bottomCenter, slotX(i), y(c.high) - 4, img, s, s);
    } else if (main == -1 && second == -1 && buy) {
        const QImage& img = resourceHolder.bulletRiseImage(dataHolder.isRedRise);
        if (!img.isNull())
            CanvasExtension::drawImageExt(p, Anchor::topCenter, slotX(i), y(c.low) + 4, img, s, s);
    }
}

// ---- smart money ----

SmcIndRenderer::SmcIndRenderer(KLineChartController* c, DataHolder& h)
    : StructureIndRenderer(c, h), config(h.configHolder->smcConfig)
{
}

void SmcIndRenderer::onDrawDynamicBottom(QPainter& p, QSizeF)
{
    renderOrderBlock(p);
    renderStructureBreak(p);
    const int end = std::min<int>(endIndex, int(candles().size()));
    for (int i = std::max(0, startIndex); i < end; ++i) {
        renderFairValueGapSingle(p, i);
        renderEqualSingle(p, i);
    }
}

// Swing blocks go first, so internal blocks lie on top where they overlap. The two kinds mark
// absence differently: swing prices must be above zero, while the internal top is compared with
// the invalid value.
void SmcIndRenderer::renderOrderBlock(QPainter& p)
{
    const CandleList& list = candles();
    for (const auto& entry : dataHolder.smcSwingOrderBlocks) {
        const int i = indexOfTime(entry.first);
        if (i < 0)
            continue;
        const SmcMo& m = list[size_t(i)]->smc();
        if (m.swingObTop > 0 && m.swingObBottom > 0)
            fillBlock(p, i, m.swingObTop, m.swingObBottom, m.swingObType == 1 ? m.bullColor : m.bearColor);
    }
    for (const auto& entry : dataHolder.smcInternalOrderBlocks) {
        const int i = indexOfTime(entry.first);
        if (i < 0)
            continue;
        const SmcMo& m = list[size_t(i)]->smc();
        if (m.internalObTop != CandleMo::invalid)
            fillBlock(p, i, m.internalObTop, m.internalObBottom,
                      m.internalObType == 1 ? m.internalBullColor : m.internalBearColor);
    }
}

void SmcIndRenderer::renderStructureBreak(QPainter& p)
{
    const CandleList& list = candles();
    const double r = dataHolder.candleRange();
    for (const auto& entry : dataHolder.smcStructureBreaks) {
        const int i = indexOfTime(entry.first);
        if (i < 0)
            continue;
        const SmcMo& m = list[size_t(i)]->smc();
        if (m.structurePrice == CandleMo::invalid)
            continue;
        const QColor color = QColor::fromRgba(m.structureBullish ? m.bullColor : m.bearColor);
        const double yy = y(m.structurePrice);
        const double x = slotX(i);
        // The line reaches back structureSpan slots from the bar. With a span of 6, a slot of 10
        // and x at 300 it runs from 240 to 300, and the label is centered at 270.
        const double x1 = x - double(m.structureSpan) * r;
        strokeLine(p, QPointF(x1, yy), QPointF(x, yy), color, m.structureInternal);
        CanvasExtension::drawTextExt(p, Anchor::center, (x1 + x) / 2, m.structureBullish ? yy - 10 : yy + 10,
                                     m.structureLabel, styleHolder.textStyle().withColor(color));
    }
}

// Needs the config for length and colors and draws nothing while it is null.
void SmcIndRenderer::renderFairValueGapSingle(QPainter& p, int i)
{
    if (!config)
        return;
    const SmcMo& m = candles()[size_t(i)]->smc();
    const double r = dataHolder.candleRange();
    // Keeps the box at least one slot and at most 999 slots long to the right, whatever is
    // configured.
    const double extend = double(std::clamp<qint64>(config->fvg.extend, 1, 999));
    const double x = slotX(i);
    const auto gap = [&](double top, double bottom, quint32 color) {
        // The box starts one slot left of the bar's x. With x at 200, a slot of 10 and an extend
        // of 5 it covers 190 to 250.
        p.fillRect(QRectF(QPointF(x - r, y(top)), QPointF(x + extend * r, y(bottom))).normalized(),
                   withAlphaF(QColor::fromRgba(color), 0.4));
    };
    if (m.bullFvgTop != CandleMo::invalid)
        gap(m.bullFvgTop, m.bullFvgBottom, config->fvg.bullColor);
    if (m.bearFvgTop != CandleMo::invalid)
        gap(m.bearFvgTop, m.bearFvgBottom, config->fvg.bearColor);
}

// The high and the low level share one span, so both lines start at the same x. The label sits 5
// pixels outside its line, above for highs and below for lows.
void SmcIndRenderer::renderEqualSingle(QPainter& p, int i)
{
    const SmcMo& m = candles()[size_t(i)]->smc();
    const double x = slotX(i);
    const double x0 = x - dataHolder.candleRange() * double(m.eqSpan);
    const auto level = [&](double price, const QColor& color, const QString& text, bool above) {
        const double yy = y(price);
        strokeLine(p, QPointF(x0, yy), QPointF(x, yy), color, true);
        CanvasExtension::drawTextExt(p, above ? Anchor::bottomCenter : Anchor::topCenter, (x0 + x) / 2,
                                     above ? yy - 5 : yy + 5, text, styleHolder.textStyle().withColor(color));
    };
    if (m.eqHighPrice != CandleMo::invalid)
        level(m.eqHighPrice, styleHolder.fallColor, QStringLiteral("EQH"), true);
    if (m.eqLowPrice != CandleMo::invalid)
        level(m.eqLowPrice, styleHolder.riseColor, QStringLiteral("EQL"), false);
}

} // namespace candlegraph

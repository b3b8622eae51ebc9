/*
 * Draws the close price as a line over a fading fill, in a scrolling version and in a version for
 * today's session. Both walk the bars from the newest at the right to older ones at the left and
 * build an open path for the line beside a closed one for the fill. Today's version also centers
 * its price range on yesterday's price in computeRange; the axis labels use that range, so it has
 * to be computed before they are drawn. Its static step paints the grid verticals, session times
 * and header, while drawTodayYPrice adds the three price levels.
 */
#include "candlegraph/renderer/main/timelinebodyrenderer.h"

#include "candlegraph/holder/styleholder.h"
#include "candlegraph/util/viewutil.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace candlegraph {
namespace {

// The shade depends on the height in the pane, not on the distance to the line: 0.12 opacity at
// the top, fully clear at the bottom.
QBrush fillGradient(const QColor& accent, double height)
{
    QLinearGradient g(QPointF(0, 0), QPointF(0, height));
    QColor top = accent;
    top.setAlphaF(0.12);
    QColor bottom = accent;
    bottom.setAlpha(0);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return QBrush(g);
}

// Pads the hour, so "9:30" becomes "09:30". A missing or unparsable time gives an empty string.
QString hhmm(const std::optional<QString>& t)
{
    if (!t)
        return {};
    const QTime time = QTime::fromString(*t, QStringLiteral("H:mm"));
    return time.isValid() ? time.toString(QStringLiteral("HH:mm")) : QString();
}

} // namespace

// ---- time line

void TimelineBodyRender::onDrawStaticBegin(QPainter& p, QSizeF body) { drawYLine(p, body); }

// The base class draws first, so the line and then the extreme marks lie on top of its output.
void TimelineBodyRender::onDrawDynamic(QPainter& p, QSizeF body)
{
    BaseBodyRenderer::onDrawDynamic(p, body);
    drawTimeline(p, body);
    drawExtreme(p, body);
}

// Handles the bars from startIndex up to, but not including, endIndex. A window with a single bar
// only gets a moveTo, so neither line nor fill shows.
void TimelineBodyRender::drawTimeline(QPainter& p, QSizeF body)
{
    const CandleList& list = candles();
    const double h = body.height();
    const double r = dataHolder.candleRange();
    QPainterPath line;
    QPainterPath fill;
    double x0 = 0;
    int s = 0;
    const int last = int(list.size()) - 1;
    for (int i = std::max(0, startIndex); i < endIndex && i <= last; ++i, ++s) {
        // Slots count from the right edge and the point sits in the middle of its slot: with a
        // width of 300 and a slot of 10 the first two points are at 295 and 285.
        const double x = size.width() - s * r - r / 2;
        const QPointF pt(x, valueToDy(list[size_t(i)]->close, h));
        // When startIndex is negative the loop begins at 0, so index 0 has to open the paths as
        // well.
        if (i == startIndex || i == 0) {
            line.moveTo(pt);
            fill.moveTo(pt);
            x0 = x;
        } else if (i == endIndex - 1 || i == last) {
            // The last point also closes the fill: down to the bottom edge, along it to the x of
            // the first point, and back up.
            line.lineTo(pt);
            fill.lineTo(pt);
            fill.lineTo(x, h);
            fill.lineTo(x0, h);
            fill.closeSubpath();
        } else {
            line.lineTo(pt);
            fill.lineTo(pt);
        }
        // The end of the list is the oldest loaded bar, so the status goes just left of it and
        // only while that bar is in the window.
        if (i == last)
            drawLoadMoreStatus(p, body, x - styleHolder.candleWidth / 2);
    }
    p.save();
    p.fillPath(fill, fillGradient(styleHolder.accentColor, h));
    const PaintStyle paint = styleHolder.curveLinePaint();
    p.setRenderHint(QPainter::Antialiasing, paint.antiAlias);
    p.setPen(paint.pen());
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
    p.restore();
}

// ---- today's time line

QString TodayTimeLineBodyRenderer::formatWithSign(double value, int decimals)
{
    // Zero gets a plus sign, as in "+0.00", while negative values carry the minus from the number
    // itself. NaN is returned without an added sign.
    const QString text = QString::number(value, 'f', std::max(0, decimals));
    if (std::isnan(value))
        return text;
    return value >= 0 ? QLatin1Char('+') + text : text;
}

// Takes the highs and lows of the window, endIndex included, then widens the range until
// yesterday's price lies exactly in the middle. With a high of 105, a low of 98 and yesterday at
// 100 the larger distance is 5, so the range becomes 95 to 105. If startIndex is outside the list
// the former range stays.
void TodayTimeLineBodyRenderer::computeRange()
{
    const CandleList& list = candles();
    if (startIndex < 0 || size_t(startIndex) >= list.size())
        return;
    highest = lowest = list[size_t(startIndex)]->close;
    for (int i = startIndex; i <= endIndex && size_t(i) < list.size(); ++i) {
        highest = std::max(highest, list[size_t(i)]->high);
        lowest = std::min(lowest, list[size_t(i)]->low);
    }
    const double p = dataHolder.yesterdayPrice;
    // Without a positive reference price the plain high and low remain; the negated test catches
    // NaN too.
    if (!(p > 0))
        return;
    const double d = std::max(std::abs(highest - p), std::abs(lowest - p));
    highest = p + d;
    lowest = p - d;
}

// Describes the long-pressed bar if there is one, else the newest. An empty result, for no bars or
// no average price, makes the static step leave out the header text.
TextSpans TodayTimeLineBodyRenderer::headerSpans() const
{
    const CandleList& list = candles();
    if (list.empty())
        return {};
    const CandleMo* b = dataHolder.longPressCandle ? dataHolder.longPressCandle.get() : list.front().get();
    if (!b || b->avgPrice == CandleMo::invalid)
        return {};
    const int prec = std::max(0, dataHolder.precision);
    const double yp = dataHolder.yesterdayPrice;
    // The guard avoids a division by zero. A close of 10.5 against 10 gives "+5.00%" and a change
    // of +0.50.
    const QString percent = yp != 0 ? formatWithSign((b->close - yp) / yp * 100, 2) + QLatin1Char('%')
                                    : QStringLiteral("--");
    const QString change = formatWithSign(b->close - yp, prec);
    // The color follows the sign in the formatted text, so an unchanged price, shown with a plus,
    // takes the rise color.
    const QColor color = percent.contains(QLatin1Char('+'))   ? styleHolder.riseColor
                         : percent.contains(QLatin1Char('-')) ? styleHolder.fallColor
                                                              : styleHolder.crossColor;
    const TextStyle ts = styleHolder.textIndicatorStyle();
    return {TextSpan{QStringLiteral("均价: ") + QString::number(b->avgPrice, 'f', prec) + QStringLiteral("   "),
                     ts.withColor(styleHolder.avgLineColor)},
            TextSpan{QStringLiteral("最新: ") + QString::number(b->close, 'f', prec) + QLatin1Char(' ') + percent
                         + QLatin1Char(' ') + change,
                     ts.withColor(color)}};
}

void TodayTimeLineBodyRenderer::onDrawStaticBegin(QPainter& p, QSizeF body)
{
    const double w = body.width();
    const double h = body.height();
    p.save();
    p.setPen(PaintStyle::stroke(styleHolder.lineColor, 0.3).pen());
    // The header strip lies at negative y, above the body, so the verticals at one and two thirds
    // of the width start there.
    for (double x : {w / 3, 2 * w / 3})
        p.drawLine(QPointF(x, -styleHolder.mainChartHeaderHeight), QPointF(x, h));
    p.restore();
    const TextStyle ts = styleHolder.textStyle();
    CanvasExtension::drawTextExt(p, Anchor::centerLeft, styleHolder.scaleTextPadding, h + 12, hhmm(dataHolder.openTime), ts);
    CanvasExtension::drawTextExt(p, Anchor::centerRight, w - styleHolder.scaleTextPadding, h + 12,
                                 hhmm(dataHolder.closeTime), ts);
    const TextSpans spans = headerSpans();
    if (spans.empty())
        return;
    const double t = ViewUtil::measureTextHeight(QStringLiteral("888"), styleHolder.verticalScaleTextStyle);
    CanvasExtension::drawTextExtByTextSpan(p, Anchor::centerLeft, styleHolder.scaleTextPadding,
                                           -t - (styleHolder.mainChartHeaderHeight - t) / 2, spans);
}

void TodayTimeLineBodyRenderer::onDrawDynamic(QPainter& p, QSizeF body)
{
    BaseBodyRenderer::onDrawDynamic(p, body);
    // Only the time line is drawn inside the shift of one slot; the base class's drawing stays
    // outside it.
    canvasTranslate(p, dataHolder.candleRange(), 0, [&] { drawTimeline(p, body); });
}

// Unlike the scrolling version, this loop includes endIndex and offsets a point by half a candle
// width instead of half a slot. It gathers the average price in a third path along the way.
void TodayTimeLineBodyRenderer::drawTimeline(QPainter& p, QSizeF body)
{
    const CandleList& list = candles();
    const double h = body.height();
    const double r = dataHolder.candleRange();
    const double cw = styleHolder.candleWidth;
    QPainterPath line;
    QPainterPath fill;
    QPainterPath avg;
    bool avgStarted = false;
    double x0 = 0;
    int s = 0;
    const int last = int(list.size()) - 1;
    for (int i = std::max(0, startIndex); i <= endIndex && i <= last; ++i, ++s) {
        const CandleMo& c = *list[size_t(i)];
        const double x = size.width() - s * r - cw / 2;
        const QPointF pt(x, valueToDy(c.close, h));
        if (i == startIndex || i == 0) {
            line.moveTo(pt);
            fill.moveTo(pt);
            x0 = x;
        } else if (i == endIndex || i == last) {
            line.lineTo(pt);
            fill.lineTo(pt);
            fill.lineTo(x, h);
            fill.lineTo(x0, h);
            fill.closeSubpath();
        } else {
            line.lineTo(pt);
            fill.lineTo(pt);
        }
        // The average may be absent on the first bars, so a flag rather than the index decides
        // where its path starts. A gap further on is bridged by a straight line.
        if (c.avgPrice != CandleMo::invalid) {
            const QPointF a(x, valueToDy(c.avgPrice, h));
            avgStarted ? avg.lineTo(a) : avg.moveTo(a);
            avgStarted = true;
        }
        if (i == last)
            drawLoadMoreStatus(p, body, x + cw / 2);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(fill, fillGradient(styleHolder.accentColor, h));
    PaintStyle paint = styleHolder.curveLinePaint();
    p.setPen(paint.pen());
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
    // The average line reuses the width and style of the price line; only the color changes.
    paint.color = styleHolder.avgLineColor;
    p.setPen(paint.pen());
    p.drawPath(avg);
    p.restore();
}

// Level 0 is the top, 1 the middle and 2 the bottom. With a range of 95 to 105 the prices are 105,
// 100 and 95, and against yesterday's 100 the percentages are +5.00%, 0.00% and -5.00%. The fixed
// middle text holds because computeRange puts yesterday's price there.
TodayTimeLineBodyRenderer::PriceLabel TodayTimeLineBodyRenderer::priceLabel(int level, double h) const
{
    const double yy = h / 2 * level;
    const double value = highest - (highest - lowest) / h * yy;
    PriceLabel out;
    out.price = QString::number(value, 'f', std::max(0, dataHolder.precision));
    out.priceColor = level == 0 ? styleHolder.riseColor : level == 2 ? styleHolder.fallColor : styleHolder.textColor;
    const double yp = dataHolder.yesterdayPrice;
    // Without a positive reference the percentage stays empty and drawTodayYPrice omits it.
    if (yp > 0) {
        if (level == 0)
            out.percent = QLatin1Char('+') + QString::number((highest - yp) * 100 / yp, 'f', 2) + QLatin1Char('%');
        else if (level == 2)
            out.percent = QString::number((lowest - yp) * 100 / yp, 'f', 2) + QLatin1Char('%');
        else
            out.percent = QStringLiteral("0.00%");
    }
    return out;
}

void TodayTimeLineBodyRenderer::drawTodayYPrice(QPainter& p, QSizeF body)
{
    const double w = body.width();
    const double h = body.height();
    const TextStyle& ts = styleHolder.verticalScaleTextStyle;
    const PaintStyle grid = PaintStyle::stroke(styleHolder.lineColor, 0.3);
    for (int k = 0; k < 3; ++k) {
        // The top label is placed above y 0, in the header strip, so this level is skipped when
        // the strip has no height.
        if (k == 0 && !(styleHolder.mainChartHeaderHeight > 0))
            continue;
        const double yy = h / 2 * k;
        // The dotted line marks the middle of the range, which is yesterday's price once
        // computeRange has centered it.
        if (k == 1) {
            CanvasExtension::drawDottedLineExt(p, QPointF(0, yy), QPointF(w, yy), grid, {.dash = 5, .gap = 5});
        } else {
            p.save();
            p.setPen(grid.pen());
            p.drawLine(QPointF(0, yy), QPointF(w, yy));
            p.restore();
        }
        const PriceLabel label = priceLabel(k, h);
        CanvasExtension::drawTextExt(p, Anchor::bottomLeft, styleHolder.scaleTextPadding, yy - 2, label.price,
                                     ts.withColor(label.priceColor));
        if (!label.percent.isEmpty()) {
            const TextStyle pts = k == 0 ? ts.withColor(styleHolder.riseColor)
                                  : k == 2 ? ts.withColor(styleHolder.fallColor)
                                           : ts;
            CanvasExtension::drawTextExt(p, Anchor::bottomRight, w - styleHolder.scaleTextPadding, yy - 2,
                                         label.percent, pts);
        }
    }
}

} // namespace candlegraph

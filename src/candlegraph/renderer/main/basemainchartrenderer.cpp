/*
 * Draws the scales of the main pane and converts between bar index, price and pixels for the
 * renderers derived from it. onInit must run first, since it sets the window and list that the
 * conversions and the time axis read; onComputeData must run before a price is mapped, because
 * highest and lowest start at zero. The price grid and its labels take their rows from the same
 * gridRows call, so they line up. newestPriceTagSpan tells drawYPrice which rows to leave free for
 * the box that drawNewestPriceLine paints.
 */
#include "candlegraph/renderer/main/basemainchartrenderer.h"

#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/renderer/chartframe.h"
#include "candlegraph/util/viewutil.h"
#include "corekit/timezonedata.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>

namespace candlegraph {

// Takes only the pane's own size; the parent's is ignored here. candleList borrows the holder's
// list, so the holder must outlive this renderer.
void BaseMainChartRenderer::onInit(QSizeF, QSizeF s)
{
    size = s;
    startIndex = dataHolder.klineStartIndex;
    endIndex = dataHolder.klineEndIndex();
    candleList = &dataHolder.candles;
}

void BaseMainChartRenderer::onComputeData()
{
    highest = dataHolder.mainHighest;
    lowest = dataHolder.mainLowest;
}

const CandleList& BaseMainChartRenderer::candles() const
{
    // Before onInit there is no list; a shared empty one lets callers get a valid reference and
    // take their empty-list path.
    static const CandleList empty;
    return candleList ? *candleList : empty;
}

// The qualified name reaches the free function, which this member would otherwise hide. The range
// goes through the virtual getters, so a subclass that overrides them changes the mapping too.
double BaseMainChartRenderer::valueToDy(double value, double height) const
{
    return candlegraph::valueToDy(value, getHighest(), getLowest(), height);
}

double BaseMainChartRenderer::dyToValue(double dy, double height) const
{
    return candlegraph::dyToValue(dy, getHighest(), getLowest(), height);
}

// The index grows to the left, with startIndex in the rightmost slot and x at the slot's centre.
// With width 300, slot 10 and startIndex 5, index 5 gives 295 and index 6 gives 285.
double BaseMainChartRenderer::indexToLocX(int index) const
{
    const double r = dataHolder.candleRange();
    return size.width() - (index - startIndex) * r - r / 2;
}

double BaseMainChartRenderer::screenIndexToLocX(int screenIndex) const
{
    const double r = dataHolder.candleRange();
    return size.width() - screenIndex * r - r / 2;
}

QString BaseMainChartRenderer::formatHorizontalScaleTime(qint64 t) const
{
    // Bar times are the feed's clock (the Beijing wall clock as seconds), not instants.
    return corekit::TimeZoneData::serverClockAt(t).toString(dataHolder.timeFormat);
}

QString BaseMainChartRenderer::formatVerticalScaleValue(double value) const
{
    // A negative precision counts as 0, so the value prints without decimals.
    return QString::number(value, 'f', std::max(0, dataHolder.precision));
}

void BaseMainChartRenderer::drawYLine(QPainter& p, QSizeF body)
{
    LineRenderData data;
    data.paint = PaintStyle::stroke(styleHolder.lineColor, 0.3);
    for (double y : gridRows(body.height(), styleHolder.mainChartHeight, styleHolder.mainChartHeaderHeight))
        data.lines.emplace_back(0, y, body.width(), y);
    GridDrawer d;
    d.setData(data);
    d.draw(p, scope(body));
}

std::optional<std::pair<double, double>> BaseMainChartRenderer::newestPriceTagSpan(QSizeF body) const
{
    const CandleList& list = candles();
    if (list.empty() || !list.front())
        return std::nullopt;
    const double y = valueToDy(list.front()->close, body.height());
    // Written as a negated range test so that a NaN y, which fails both comparisons, also yields
    // no span.
    if (!(y >= 0 && y <= body.height()))
        return std::nullopt;
    // These offsets repeat the boxes in drawNewestPriceLine: with y 100 the span is 90 to 110, or
    // 90 to 129.3 with the countdown. Change both together.
    return std::make_pair(y - 10, styleHolder.enableCountdown() ? y + 29.3 : y + 10);
}

void BaseMainChartRenderer::drawYPrice(QPainter& p, QSizeF body)
{
    const double h = body.height();
    // The newest price's tag is drawn over the axis next: a label it would cover is left out
    // rather than shown in part beside the tag.
    const std::optional<std::pair<double, double>> tag = newestPriceTagSpan(body);
    // A pixel beyond the text's box on either side: the glyphs' ink reaches its edges.
    const double labelHeight = ViewUtil::measureTextHeight(QStringLiteral("888"), styleHolder.verticalScaleTextStyle) + 1;
    TextRenderData data;
    for (double y : gridRows(h, styleHolder.mainChartHeight, styleHolder.mainChartHeaderHeight)) {
        // The label stands on its row with its bottom 2 above y. For a tag from 90 to 110 and a
        // labelHeight of 13, row 100 covers 85 to 99 and is skipped, while row 126 starts at 111
        // and is drawn.
        if (tag && y - 2 + 1 > tag->first && y - 2 - labelHeight < tag->second)
            continue;
        // Inverts the linear scale: high 110, low 100 and height 200 give 107.5 at y 50.
        const double value = getHighest() - (getHighest() - getLowest()) / h * y;
        data.items.push_back({Anchor::bottomRight, QPointF(body.width() - styleHolder.scaleTextPadding, y - 2),
                              {TextSpan{formatVerticalScaleValue(value), styleHolder.verticalScaleTextStyle}}});
    }
    AnchoredTextDrawer d;
    d.setData(data);
    d.draw(p, scope(body));
}

void BaseMainChartRenderer::drawNewestPriceLine(QPainter& p, QSizeF body)
{
    const CandleList& list = candles();
    if (list.empty() || !list.front())
        return;
    const CandleMo& c = *list.front();
    const QColor colour = c.close > c.open ? styleHolder.riseColor
                        : c.close < c.open ? styleHolder.fallColor
                                           : styleHolder.crossColor;
    const double y = valueToDy(c.close, body.height());
    if (y < 0 || y > body.height())
        return;
    const TextStyle& ts = styleHolder.verticalScaleTextStyle;
    const QString text = formatVerticalScaleValue(c.close);
    // The box fits the text plus padding on both sides, and the dashed line ends at its left edge:
    // a 50 wide text with padding 4 gives a box of 58 and a line to W - 58.
    const double w = ViewUtil::measureTextWidth(text, ts) + 2 * styleHolder.scaleTextPadding;
    const double W = body.width();
    const bool countdown = styleHolder.enableCountdown();

    DashedLineRenderData line;
    line.lines.emplace_back(0, y, W - w, y);
    line.paint = PaintStyle::stroke(colour, 1);
    line.pattern = {.dash = 5, .gap = 5};
    CrosshairLineDrawer lineDrawer;
    lineDrawer.setData(line);
    lineDrawer.draw(p, scope(body));

    TextStyle white = ts.withColor(Qt::white);
    white.height = 1.0;
    AxisLabelRenderData boxes;
    // Square corners when the countdown box is joined below, so the seam shows no notches.
    const double radius = countdown ? 0 : 1;
    boxes.items.push_back({QRectF(QPointF(W - w, y - 10), QPointF(W, y + 10)), radius, colour,
                           {TextSpan{text, white}}, Anchor::centerRight, QPointF(W - styleHolder.scaleTextPadding, y)});
    if (countdown) {
        const qint64 end = countdownEndTime(c.time, dataHolder.period, dataHolder.exchange());
        // Clamped at zero, so a bar whose end has passed shows no negative time.
        const qint64 remaining = std::max<qint64>(0, end - KLineGlobal::serverTime());
        TextStyle cs = styleHolder.countdownTextStyle();
        QColor faded(Qt::white);
        faded.setAlphaF(0.7f);
        cs.color = faded;
        // Joined to the price box so no bar shows through the seam under the separator.
        boxes.items.push_back({QRectF(QPointF(W - w, y + 10), QPointF(W, y + 29.3)), radius, colour,
                               {TextSpan{formatDisTime(remaining, countdownWithHours(dataHolder.period)), cs}},
                               Anchor::center, QPointF(W - w / 2, y + 19.8)});
    }
    AxisLabelDrawer boxDrawer;
    boxDrawer.setData(boxes);
    boxDrawer.draw(p, scope(body));

    // Drawn last, because the countdown box would paint over the separator at y + 10.3.
    if (countdown) {
        QColor half = colour;
        half.setAlphaF(colour.alphaF() * 0.5f);
        LineRenderData sep;
        sep.lines.emplace_back(W - w, y + 10.3, W, y + 10.3);
        sep.paint = PaintStyle::stroke(half, 0.5);
        GridDrawer sepDrawer;
        sepDrawer.setData(sep);
        sepDrawer.draw(p, scope(body));
    }
}

void BaseMainChartRenderer::drawTimeAndLine(QPainter& p, QSizeF pane)
{
    const CandleList& list = candles();
    const double r = dataHolder.candleRange();
    candlePoints.clear();
    const int end = std::min<int>(endIndex, int(list.size()));
    for (int i = std::max(0, startIndex); i < end; ++i)
        candlePoints.push_back({list[size_t(i)], pane.width() - double(candlePoints.size()) * r - r / 2});
    if (candlePoints.empty())
        return;

    TimeAxisInput in;
    // Where a label lands on screen: the bars are drawn shifted by the scroll and, with the
    // price axis outside, left of that axis.
    in.scrollRemainder = dataHolder.scrollRemainder - (styleHolder.priceAxisInside ? 0.0 : styleHolder.priceAxisWidth);
    in.paneWidth = pane.width();
    // The pattern's letters may run narrower than the digits that replace them.
    in.patternWidth = std::max(ViewUtil::measureTextWidth(dataHolder.timeFormat, styleHolder.verticalScaleTextStyle),
                               ViewUtil::measureTextWidth(formatHorizontalScaleTime(candlePoints.front().candle->time),
                                                          styleHolder.horizontalScaleTextStyle));
    in.portrait = dataHolder.orientation == Orientation::portrait;
    std::vector<QString> texts;
    texts.reserve(candlePoints.size());
    // xs, texts and textWidths stay parallel to candlePoints, because the picked indexes address
    // them together. An empty text with width 0 marks a label not yet formatted.
    for (const CandlePointMo& pt : candlePoints) {
        in.xs.push_back(pt.x);
        texts.emplace_back();
        in.textWidths.push_back(0);
    }
    // A label's width decides only near the left edge, so only the points there are measured.
    const double nearEdge = 2 * in.patternWidth + 20;
    // Walks from the oldest, leftmost point rightwards. With a patternWidth of 60, points beyond
    // 140 on screen stay unmeasured.
    for (int i = int(candlePoints.size()) - 1; i >= 0; --i) {
        if (in.xs[size_t(i)] + in.scrollRemainder > nearEdge)
            break; // every newer point lies further right
        texts[size_t(i)] = formatHorizontalScaleTime(candlePoints[size_t(i)].candle->time);
        in.textWidths[size_t(i)] = ViewUtil::measureTextWidth(texts[size_t(i)], styleHolder.horizontalScaleTextStyle);
    }
    LineRenderData grid;
    grid.paint = PaintStyle::stroke(styleHolder.lineColor, 0.3);
    TextRenderData labels;
    for (int i : pickTimeLabels(in)) {
        const double x = in.xs[size_t(i)];
        // A label picked away from the left edge was not formatted in the loop above, so its text
        // is made now.
        if (texts[size_t(i)].isEmpty())
            texts[size_t(i)] = formatHorizontalScaleTime(candlePoints[size_t(i)].candle->time);
        // The grid line stops at the top of the 24 high time strip, and the label is centred in
        // that strip.
        grid.lines.emplace_back(x, 0, x, pane.height() - 24);
        labels.items.push_back({Anchor::center, QPointF(x, pane.height() - 12),
                                {TextSpan{texts[size_t(i)], styleHolder.horizontalScaleTextStyle}}});
    }
    GridDrawer gridDrawer;
    gridDrawer.setData(grid);
    gridDrawer.draw(p, scope(pane));
    AnchoredTextDrawer labelDrawer;
    labelDrawer.setData(labels);
    labelDrawer.draw(p, scope(pane));
}

} // namespace candlegraph

/*
 * Draws the visible bars with their markers, and asks for older bars when the loaded ones are too
 * few. The dynamic pass runs in order: the request check, the candles, then the extreme markers
 * over them. candleRenderData reports the left edge of the oldest bar only when that bar is in the
 * window, and that edge places the load-more label and its tap area. extremeLabel computes the
 * marker placement for both drawing and extremeLabelRects, so the reserved rectangles follow what
 * is drawn. drawRS is separate from that pass and paints only when its flag is set.
 */
#include "candlegraph/renderer/main/candlebodyrenderer.h"

#include "candlegraph/holder/styleholder.h"
#include "candlegraph/renderer/chartframe.h"
#include "candlegraph/util/viewutil.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace candlegraph {

void BaseBodyRenderer::onDrawStaticBegin(QPainter& p, QSizeF bodySize) { drawYLine(p, bodySize); }

void BaseBodyRenderer::onDrawDynamic(QPainter&, QSizeF)
{
    const CandleList& list = dataHolder.candles;
    if (list.empty())
        return;
    // Forty bars at 8 each span 320, so a 600 wide chart triggers the request. It goes out only in
    // the complete status; after a failure, drawing asks for nothing and the retry is left to a
    // tap.
    if (double(list.size()) * dataHolder.candleRange() < dataHolder.chartWidth
        && dataHolder.loadMoreStatus == LoadStatusEnum::complete)
        dataHolder.callbackLoadMoreForDraw();
}

void BaseBodyRenderer::drawLoadMoreStatus(QPainter& p, QSizeF body, double x)
{
    TextStyle style = styleHolder.verticalScaleTextStyle;
    style.height = 1.6;
    if (styleHolder.fontFamily)
        style.fontFamily = *styleHolder.fontFamily;
    const QString text = loadMoreText(dataHolder.loadMoreStatus);
    if (!text.isEmpty()) {
        TextRenderData data;
        // The text is centred in the 100 wide strip left of x, the same strip that takes the tap
        // below.
        data.items.push_back({Anchor::center, QPointF(x - 50, body.height() / 2), {TextSpan{text, style}}});
        AnchoredTextDrawer d;
        d.setData(data);
        d.draw(p, scope(body));
    }
    // The callback captures the holder, not this renderer, which lasts one frame while the tap
    // comes later. The status is checked at the tap, so the area is registered even when there is
    // no text.
    DataHolder* holder = &dataHolder;
    addOnClickCallbackFromLTWH(
        [holder](const PathRectMo&, const TapEvent&) {
            if (holder->loadMoreStatus == LoadStatusEnum::fail)
                holder->callbackLoadMore();
        },
        x - 100, 0, 100, body.height(), ClickOptions::unexpanded());
}

BaseBodyRenderer::ExtremeLabel BaseBodyRenderer::extremeLabel(QSizeF body, int screenIndex, double value,
                                                              double yOffset, double translateX) const
{
    ExtremeLabel l;
    const double y = valueToDy(value, body.height()) + yOffset;
    const double x = screenIndexToLocX(screenIndex);
    l.text = formatVerticalScaleValue(value);
    l.style = styleHolder.verticalScaleTextStyle.withColor(styleHolder.extremeTextColor);
    l.textWidth = ViewUtil::measureTextWidth(l.text, l.style);
    // The side is chosen in the frame the label is drawn in: the scroll and the price axis
    // shift the bars, and the clip is the bar area as it stands now.
    const double axis = styleHolder.priceAxisInside ? 0 : styleHolder.priceAxisWidth;
    // The canvas is shifted by translateX, so the visible edges move the other way: with body 800,
    // an outside axis of 60 and translateX 30, the plot runs from -30 to 710.
    const double plotLeft = -translateX;
    const double plotRight = body.width() - translateX - axis;
    l.geometry = extremeMarkerGeometry(x, y, l.textWidth, plotLeft, plotRight);
    return l;
}

std::vector<QRectF> BaseBodyRenderer::extremeLabelRects(QSizeF body, double dx) const
{
    std::vector<QRectF> rects;
    if (candles().empty())
        return rects;
    const double h = ViewUtil::measureTextHeight(QStringLiteral("8888"), styleHolder.verticalScaleTextStyle);
    for (const auto& [index, value, offset] : {std::tuple{dataHolder.maxHighIndex, dataHolder.maxHigh, -styleHolder.extremeHeight / 2},
                                                std::tuple{dataHolder.minLowIndex, dataHolder.minLow, styleHolder.extremeHeight / 2}}) {
        // dx counts twice: here it moves the plot edges that decide the side, and below it moves
        // the finished text position.
        const ExtremeLabel l = extremeLabel(body, index, value, offset, dataHolder.translateX + dx);
        const QPointF at = l.geometry.textAt + QPointF(dx, 0);
        // textAt is the text's right edge for centerRight and is taken as its left edge otherwise:
        // at 200 with width 40 the box starts at 160 or 200.
        const double left = l.geometry.anchor == Anchor::centerRight ? at.x() - l.textWidth : at.x();
        rects.emplace_back(left, at.y() - h / 2, l.textWidth, h);
    }
    return rects;
}

void BaseBodyRenderer::drawExtremeSingle(QPainter& p, QSizeF body, int screenIndex, double value, double yOffset)
{
    const ExtremeLabel l = extremeLabel(body, screenIndex, value, yOffset, dataHolder.translateX);
    const ExtremeMarkerGeometry& g = l.geometry;
    const QString& text = l.text;
    const TextStyle& style = l.style;
    if (!g.stub.isNull()) {
        DashedLineRenderData stub;
        stub.lines.push_back(g.stub);
        stub.paint = styleHolder.extremeLinePaint;
        stub.pattern = {.dash = 2, .gap = 2};
        CrosshairLineDrawer stubDrawer;
        stubDrawer.setData(stub);
        stubDrawer.draw(p, scope(body));
    }
    TextRenderData label;
    label.items.push_back({g.anchor, g.textAt, {TextSpan{text, style}}});
    AnchoredTextDrawer labelDrawer;
    labelDrawer.setData(label);
    labelDrawer.draw(p, scope(body));
}

// The indexes count slots from the right edge of the window, not list entries. The high marker
// moves up by half extremeHeight and the low one down; extremeLabelRects repeats these offsets and
// must keep matching.
void BaseBodyRenderer::drawExtreme(QPainter& p, QSizeF body)
{
    drawExtremeSingle(p, body, dataHolder.maxHighIndex, dataHolder.maxHigh, -styleHolder.extremeHeight / 2);
    drawExtremeSingle(p, body, dataHolder.minLowIndex, dataHolder.minLow, styleHolder.extremeHeight / 2);
}

void CandleBodyRenderer::onDrawStaticBegin(QPainter& p, QSizeF body) { drawYLine(p, body); }

void CandleBodyRenderer::onDrawDynamic(QPainter& p, QSizeF body)
{
    BaseBodyRenderer::onDrawDynamic(p, body);
    drawCandle(p, body);
    drawExtreme(p, body);
}

CandleRenderData CandleBodyRenderer::candleRenderData(QSizeF body, std::optional<double>* oldestLeft) const
{
    CandleRenderData data;
    const CandleList& list = candles();
    const double r = dataHolder.candleRange();
    const double w = styleHolder.candleWidth;
    const double h = body.height();
    const double hi = getHighest();
    const double lo = getLowest();
    const int end = std::min<int>(endIndex, int(list.size()));
    // An empty window can make the difference negative, which as size_t would ask for a huge
    // reserve.
    data.items.reserve(size_t(std::max(0, end - startIndex)));
    for (int i = std::max(0, startIndex); i < end; ++i) {
        const CandleMo* c = list[size_t(i)].get();
        if (!c)
            continue;
        // The slot comes from the list index, so a null bar leaves a gap instead of shifting the
        // older ones. With width 400, slot width 8 and candle width 6, slot 3 has x 372 and left
        // 369.
        const int slot = i - startIndex;
        CandleRenderData::Item item;
        item.x = size.width() - slot * r - r / 2;
        item.left = item.x - w / 2;
        item.width = w;
        item.yHigh = candlegraph::valueToDy(c->high, hi, lo, h);
        item.yLow = candlegraph::valueToDy(c->low, hi, lo, h);
        item.yOpen = candlegraph::valueToDy(c->open, hi, lo, h);
        item.yClose = candlegraph::valueToDy(c->close, hi, lo, h);
        item.flat = c->open == c->close;
        switch (candleTone(list, size_t(i))) {
        case CandleTone::rise: item.color = styleHolder.riseColor; break;
        case CandleTone::fall: item.color = styleHolder.fallColor; break;
        case CandleTone::neutral: item.color = styleHolder.crossColor; break;
        }
        data.items.push_back(item);
        // The last entry is the oldest bar; when it lies outside the window, oldestLeft stays
        // unset and drawCandle shows no load-more label.
        if (oldestLeft && size_t(i) + 1 == list.size())
            *oldestLeft = item.left;
    }
    return data;
}

void CandleBodyRenderer::drawCandle(QPainter& p, QSizeF body)
{
    std::optional<double> oldestLeft;
    CandleDrawer d;
    d.setData(candleRenderData(body, &oldestLeft));
    d.draw(p, scope(body));
    if (oldestLeft)
        drawLoadMoreStatus(p, body, *oldestLeft);
}

void CandleBodyRenderer::drawRS(QPainter& p, QSizeF body)
{
    if (!dataHolder.isShowResistanceSupport)
        return;
    canvasSave(p);
    // Cuts off levels whose y falls outside the body; intersecting only narrows a clip that is
    // already set.
    p.setClipRect(QRectF(0, 0, body.width(), body.height()), Qt::IntersectClip);
    auto levels = [&](const std::vector<double>& prices, quint32 argb) {
        DashedLineRenderData data;
        data.paint = PaintStyle::stroke(QColor::fromRgba(argb), 1.0);
        data.pattern = {.dash = 2, .gap = 2};
        for (double v : prices) {
            const double y = valueToDy(v, body.height());
            data.lines.emplace_back(0, y, body.width(), y);
        }
        CrosshairLineDrawer d;
        d.setData(data);
        d.draw(p, scope(body));
    };
    levels(dataHolder.resistanceLevels, 0xFF5A82E6u);
    levels(dataHolder.supportLevels, 0xFFF45EE5u);
    canvasRestore(p);
}

} // namespace candlegraph

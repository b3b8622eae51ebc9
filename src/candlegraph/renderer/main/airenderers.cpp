/*
 * Draws three kinds of overlay on the main pane: Fibonacci levels, trend lines and support and
 * resistance levels. A factory makes one renderer for each entry of the holder's draw list. When
 * its static end step runs, a renderer checks that it has candles, data and a config and is not
 * hidden, clips the painter, and places its shapes from bar indexes and prices. The bar indexes
 * count from the newest candle, so a larger index lies further left.
 */
#include "candlegraph/renderer/main/airenderers.h"

#include "candlegraph/ext/canvasextension.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/model/config/indicatorconfigs.h"

#include <QPainter>

#include <algorithm>

namespace candlegraph {

namespace {

constexpr DashPattern kRayDots{.dash = 2, .gap = 2};

void line(QPainter& p, QPointF a, QPointF b, const QColor& color, double width)
{
    p.save();
    p.setPen(PaintStyle::stroke(color, width).pen());
    p.drawLine(a, b);
    p.restore();
}

} // namespace

BaseAiRenderer::BaseAiRenderer(KLineChartController* c, DataHolder& h, AiDrawMo d) : BaseIndRenderer(c, h), draw(d) {}

// Gives the centre of bar i in unshifted pane coordinates, so the scroll remainder is added by
// hand. With a chart width of 300, slots of 10, startIndex 5 and no scroll, bar 5 is centred at
// 295 and bar 7 at 275. Bars outside the visible window get an x too, off to the side, which lets
// lines run in from there.
double BaseAiRenderer::staticX(int i) const
{
    const double r = dataHolder.candleRange();
    return dataHolder.chartWidth - (i - startIndex) * r - r / 2 + dataHolder.scrollRemainder;
}

// Limits drawing to the pane and to the header strip above its origin. With withAxis set, the
// price axis is cut off as well, unless it lies inside the plot. The clip stays on the painter, so
// callers wrap this in save and restore.
void BaseAiRenderer::clipToBars(QPainter& p, bool withAxis) const
{
    const double axis = withAxis && !styleHolder.priceAxisInside ? styleHolder.priceAxisWidth : 0;
    p.setClipRect(QRectF(QPointF(0, -styleHolder.mainChartHeaderHeight), QPointF(size.width() - axis, size.height())),
                  Qt::IntersectClip);
}

// ---- Fibonacci ----

AiFibonacciRenderer::AiFibonacciRenderer(KLineChartController* c, DataHolder& h, AiDrawMo d)
    : BaseAiRenderer(c, h, d), config(h.configHolder->aiFibonacciConfig)
{
}

void AiFibonacciRenderer::onDrawStaticEnd(QPainter& p, QSizeF)
{
    if (candles().empty() || dataHolder.aiFibonacciLevels.empty() || draw.isHide || !config)
        return;
    p.save();
    clipToBars(p, true);
    drawFibonacci(p);
    p.restore();
}

// Joins the two swing points with a solid line, then draws a dotted line and a label for each
// level between them.
void AiFibonacciRenderer::drawFibonacci(QPainter& p)
{
    const auto& anchors = dataHolder.aiFibonacciLevels;
    // The first entry is the newer swing point, the last the older one.
    const auto [i1, a] = *anchors.begin();
    const auto [i2, b] = *anchors.rbegin();
    const double x1 = staticX(i1);
    const double x2 = staticX(i2);
    const double y1 = y(a);
    const double y2 = y(b);
    const double f = std::abs(y2 - y1);
    line(p, QPointF(x1, y1), QPointF(x2, y2), QColor::fromRgba(config->periodLine.lineColor), 1);

    const double labelRight = size.width() - styleHolder.priceAxisWidth;
    const double left = std::min(x1, x2);
    // The levels start at the anchor further left and run at least to the price axis, even when
    // both anchors are well left of it.
    const double right = std::max({x1, x2, labelRight});
    // Both anchors lie at or beyond the axis, so there is no room for levels; the line between the
    // anchors is already drawn.
    if (left >= labelRight)
        return;
    const bool rising = a <= b; // the newer anchor is not above the older one
    // The base is the anchor from which the fractions count: the lower price when rising, the
    // higher one when not. As y grows downwards, the lower price has the larger y. With anchors at
    // y 200 and 100, a rising 0.382 lies at 200 - 38.2 = 161.8.
    const double base = rising ? std::max(y1, y2) : std::min(y1, y2);
    const QColor color = QColor::fromRgba(config->levelLine.lineColor);
    const TextStyle text{color, 10, 2.0, QString::fromLatin1(ChartFonts::kScaleFamily)};
    // Without configured levels the list is empty, and only the line between the anchors remains.
    for (const Level& level : levels(a, b, config->levels ? *config->levels : std::vector<double>{}, dataHolder.precision)) {
        const double yy = rising ? base - f * level.fraction : base + f * level.fraction;
        CanvasExtension::drawDottedLineExt(p, QPointF(left, yy), QPointF(right, yy), PaintStyle::stroke(color, 1),
                                           kRayDots);
        CanvasExtension::drawTextExt(p, Anchor::bottomRight, labelRight, yy, level.label, text);
    }
}

// Works out price and label per percentage, with the same choice of base as drawFibonacci(), so
// line and label belong together. For a = 100, b = 200 and 38.2 % the price is 138.2, labelled
// "0.382(138.20)" at precision 2; with a and b swapped it is 161.8. The percentages come by value,
// so sorting leaves the config's list alone.
std::vector<AiFibonacciRenderer::Level> AiFibonacciRenderer::levels(double a, double b, std::vector<double> percentages,
                                                                    int precision)
{
    const bool rising = a <= b;
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    std::sort(percentages.begin(), percentages.end());
    // Rising prices grow with the percentage and falling ones shrink, so turning the order round
    // here makes both cases run from the highest price down.
    if (rising)
        std::reverse(percentages.begin(), percentages.end());
    std::vector<Level> out;
    out.reserve(percentages.size());
    for (const double pct : percentages) {
        const double q = pct / 100;
        const double price = rising ? lo + (hi - lo) * q : hi - (hi - lo) * q;
        out.push_back({q, price,
                       QString::number(q, 'f', 3) + QLatin1Char('(') + QString::number(price, 'f', precision)
                           + QLatin1Char(')')});
    }
    return out;
}

// ---- trend lines ----

AiTrendRenderer::AiTrendRenderer(KLineChartController* c, DataHolder& h, AiDrawMo d)
    : BaseAiRenderer(c, h, d), config(h.configHolder->aiTrendConfig)
{
}

void AiTrendRenderer::onDrawStaticEnd(QPainter& p, QSizeF)
{
    if (candles().empty() || draw.isHide || !config)
        return;
    p.save();
    clipToBars(p, true);
    if (!dataHolder.aiTrendHighIndexes.empty())
        drawRayLine(p, QColor::fromRgba(config->resistance.lineColor), dataHolder.aiTrendHighIndexes, true);
    if (!dataHolder.aiTrendLowIndexes.empty())
        drawRayLine(p, QColor::fromRgba(config->support.lineColor), dataHolder.aiTrendLowIndexes, false);
    p.restore();
}

// Joins the highs or lows of the given bars in the order of the indexes and prolongs the segments
// as dotted rays. Fewer than two usable points draw nothing.
void AiTrendRenderer::drawRayLine(QPainter& p, const QColor& color, const std::vector<int>& indices, bool onHighs)
{
    const CandleList& list = candles();
    std::vector<QPointF> points;
    for (const int i : indices) {
        if (i < 0 || i >= int(list.size()))
            continue; // an index from an older list
        const CandleMo& c = *list[size_t(i)];
        points.emplace_back(staticX(i), y(onHighs ? c.high : c.low));
    }
    for (size_t k = 1; k < points.size(); ++k) {
        const QPointF prev = points[k - 1];
        const QPointF cur = points[k];
        // The last segment is thinner than those before it.
        line(p, prev, cur, color, k + 1 == points.size() ? 1.0 : 1.3);
        // The ray goes on from cur by ten times the segment: from (100, 50) to (120, 40) it ends
        // at (320, -60). The clip set by the caller cuts off what leaves the pane.
        if (prev.x() != 0 && prev.y() != 0)
            CanvasExtension::drawDottedLineExt(p, cur, cur + 10 * (cur - prev), PaintStyle::stroke(color, 1), kRayDots);
    }
}

// ---- support and resistance levels ----

AiVpcRenderer::AiVpcRenderer(KLineChartController* c, DataHolder& h, AiDrawMo d)
    : BaseAiRenderer(c, h, d), config(h.configHolder->aiVpcConfig)
{
}

void AiVpcRenderer::onDrawStaticEnd(QPainter& p, QSizeF)
{
    if (candles().empty() || draw.isHide || dataHolder.aiVpcLevels.empty() || !config)
        return;
    p.save();
    // The axis stays inside the clip here, because the price boxes are drawn at the right edge of
    // the pane.
    clipToBars(p, false);
    drawVpc(p);
    p.restore();
}

void AiVpcRenderer::drawVpc(QPainter& p)
{
    // The newest close decides the side: levels above it take the resistance style, levels below
    // it the support style.
    const double close = candles().front()->close;
    const double pad = styleHolder.scaleTextPadding;
    const TextStyle& scale = styleHolder.verticalScaleTextStyle;
    const double w0 = size.width();
    for (const double v : dataHolder.aiVpcLevels) {
        const QString text = QString::number(v, 'f', dataHolder.precision);
        // The box is as wide as its text plus padding on both sides, and the line stops where it
        // begins: a text of 40 with padding 4 in a pane of 400 gives a line from 0 to 352.
        const double w = CanvasExtension::measureSpans({{text, scale}}).width() + 2 * pad;
        QColor color;
        // A level equal to the close keeps this support width, as only its colour is set below.
        double width = config->support.lineSize;
        if (v > close) {
            color = QColor::fromRgba(config->resistance.lineColor);
            width = config->resistance.lineSize;
        } else if (v < close) {
            color = QColor::fromRgba(config->support.lineColor);
        } else {
            color = styleHolder.crossColor; // the neutral colour
        }
        // 153 of 255 is 60 % opacity; it replaces any alpha from the config, for the line and the
        // box alike.
        color.setAlpha(153);
        const double yy = y(v);
        line(p, QPointF(0, yy), QPointF(w0 - w, yy), color, width);
        // The box is 20 high and starts 10 above the level, so the line meets it at half height
        // and the centred text fits.
        p.fillRect(QRectF(w0 - w, yy - 10, styleHolder.priceAxisWidth, 20), color);
        CanvasExtension::drawTextExt(p, Anchor::centerRight, w0 - pad, yy, text, scale.withColor(Qt::white));
    }
}

// Keeps the order of the draw list, so later entries come later in the result. Without a list the
// result is empty, not an error.
std::vector<std::unique_ptr<BaseAiRenderer>> makeAiRenderers(KLineChartController* c, DataHolder& h)
{
    std::vector<std::unique_ptr<BaseAiRenderer>> out;
    if (!h.aiDraws)
        return out;
    for (const AiDrawMo& d : *h.aiDraws) {
        switch (d.type) {
        case AiDrawEnum::fibonacci: out.push_back(std::make_unique<AiFibonacciRenderer>(c, h, d)); break;
        case AiDrawEnum::trend: out.push_back(std::make_unique<AiTrendRenderer>(c, h, d)); break;
        case AiDrawEnum::vpc: out.push_back(std::make_unique<AiVpcRenderer>(c, h, d)); break;
        }
    }
    return out;
}

} // namespace candlegraph

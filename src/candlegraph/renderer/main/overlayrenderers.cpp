/*
 * Draws the indicators that lie over or under the candles and the volume profile at the right.
 * MainChartRenderer makes a renderer, calls setFrame to copy in the visible window and price
 * range, and then calls a draw method; slotX and seriesPath have no valid geometry before that.
 * Candles are ordered newest first, so x falls as the index rises. Indicator values arrive
 * precomputed in the candles or the data holder and are only read here. In the dynamic phase,
 * shapes that reach past the body rely on the caller's clip.
 */
#include "candlegraph/renderer/main/overlayrenderers.h"

#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/ext/canvasextension.h"
#include "candlegraph/util/viewutil.h"

#include <QPainter>

#include <algorithm>

namespace candlegraph {

// Takes the range through getHighest() and getLowest(), so overlays share the body's scale even
// where the body has its own range. The candle list is kept as a pointer into the data holder, not
// copied.
void BaseIndRenderer::setFrame(const BaseChartRenderer& main, QSizeF body)
{
    size = body;
    startIndex = main.startIndex;
    endIndex = main.endIndex;
    drawCount = main.drawCount;
    highest = main.getHighest();
    lowest = main.getLowest();
    candleList = &dataHolder.candles;
}

// The centre of bar i's slot. With a width of 400, a candle range of 10 and a startIndex of 5, bar
// 7 lies at 400 - 20 - 5 = 375. Bars outside the window get positions off the body, which the
// order blocks make use of.
double BaseIndRenderer::slotX(int i) const
{
    const double r = dataHolder.candleRange();
    return size.width() - (i - startIndex) * r - r / 2;
}

// Joins one candle field, chosen by member pointer, into a path from the newest visible bar to the
// oldest. endIndex is exclusive here, and a window without values gives an empty path.
QPainterPath BaseIndRenderer::seriesPath(double CandleMo::*slot) const
{
    QPainterPath path;
    const CandleList& list = candles();
    const int end = std::min<int>(endIndex, int(list.size()));
    bool started = false;
    for (int i = std::max(0, startIndex); i < end; ++i) {
        const double v = (*list[size_t(i)]).*slot;
        // A gap does not break the line: started stays true, so the valid bars on both sides are
        // joined by a straight stroke.
        if (v == CandleMo::invalid)
            continue;
        const QPointF pt(slotX(i), y(v));
        if (started) {
            path.lineTo(pt);
        } else {
            path.moveTo(pt);
            started = true;
        }
    }
    return path;
}

MaIndRenderer::MaIndRenderer(KLineChartController* c, DataHolder& h)
    : BaseIndRenderer(c, h), config(h.configHolder->maConfig)
{
}

void MaIndRenderer::onDrawDynamic(QPainter& p, QSizeF)
{
    if (!config)
        return;
    drawMaSingle(p, config->ma1, &CandleMo::ma1);
    drawMaSingle(p, config->ma2, &CandleMo::ma2);
    drawMaSingle(p, config->ma3, &CandleMo::ma3);
    drawMaSingle(p, config->ma4, &CandleMo::ma4);
}

// The width is fixed at 1 px, unlike the BOLL lines, which take item.lineSize.
void MaIndRenderer::drawMaSingle(QPainter& p, const IndicatorConfigItemMo& item, double CandleMo::*slot)
{
    if (item.enable)
        strokeCurve(p, seriesPath(slot), item.lineColor, 1.0);
}

BollIndRenderer::BollIndRenderer(KLineChartController* c, DataHolder& h)
    : BaseIndRenderer(c, h), config(h.configHolder->bollConfig)
{
}

void BollIndRenderer::onDrawDynamic(QPainter& p, QSizeF)
{
    if (!config)
        return;
    drawBollSingle(p, config->upper, &CandleMo::bollUp);
    drawBollSingle(p, config->middle, &CandleMo::bollMb);
    drawBollSingle(p, config->lower, &CandleMo::bollDn);
}

void BollIndRenderer::drawBollSingle(QPainter& p, const IndicatorConfigItemMo& item, double CandleMo::*slot)
{
    if (item.enable)
        strokeCurve(p, seriesPath(slot), item.lineColor, item.lineSize);
}

namespace {

// Absence is told by a marker value, so test a price with this before passing it to y().
bool valid(double v) { return v != CandleMo::invalid; }

} // namespace

// Writes the running counts above and below the bars. Counts of zero or less are not drawn, and a
// 9 stands out as a white digit on a filled box.
void NineIndRenderer::onDrawDynamic(QPainter& p, QSizeF)
{
    const CandleList& list = candles();
    const int end = std::min<int>(endIndex, int(list.size()));
    const TextStyle base{Qt::white, 10, 1.0, QString::fromLatin1(ChartFonts::kScaleFamily)};
    const QColor count = QColor::fromRgba(0xFFF45EE5u);
    p.save();
    for (int i = std::max(0, startIndex); i < end; ++i) {
        const CandleMo& c = *list[size_t(i)];
        const double x = slotX(i);
        // Smaller y is higher on the screen, so min finds the upper edge here and max the lower
        // edge below.
        const double top = std::min(y(c.open), y(c.high));
        const double bottom = std::max(y(c.low), y(c.close));
        if (c.nineUp > 0) {
            const bool nine = c.nineUp == 9;
            // The box goes down before the digit, which it would otherwise cover. With top = 100
            // it spans y 78 to 91, and the digit's lower edge sits at 90.
            if (nine)
                p.fillRect(QRectF(QPointF(x - 4, top - 22), QPointF(x + 4, top - 9)), styleHolder.fallColor);
            CanvasExtension::drawTextExt(p, Anchor::bottomCenter, x, top - 10, QString::number(c.nineUp),
                                         base.withColor(nine ? QColor(Qt::white) : count));
        }
        if (c.nineDown > 0) {
            const bool nine = c.nineDown == 9;
            if (nine)
                p.fillRect(QRectF(QPointF(x - 4, bottom + 8), QPointF(x + 4, bottom + 21)), styleHolder.riseColor);
            CanvasExtension::drawTextExt(p, Anchor::topCenter, x, bottom + 10, QString::number(c.nineDown),
                                         base.withColor(nine ? QColor(Qt::white) : count));
        }
    }
    p.restore();
}

// Direction 0 builds the arrow upward from its tip, so it points down at a bar from above; any
// other value mirrors it. A tip at (50, 100) with direction 0 has barbs ending at (46, 96) and
// (54, 96) and a shaft up to (50, 90).
void EpiIndRenderer::renderArrow(QPainter& p, QPointF tip, const QColor& color, int direction)
{
    const double s = direction == 0 ? -1 : 1;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(color, 1.0));
    p.drawLine(QPointF(tip.x() - 4, tip.y() + s * 4), tip);
    p.drawLine(tip, QPointF(tip.x() + 4, tip.y() + s * 4));
    p.drawLine(tip, QPointF(tip.x(), tip.y() + s * 10));
    p.restore();
}

// icon0 switches and colours the upper arrows, icon1 the lower ones. The 4 px offsets keep the
// tips clear of the price they mark. epiConfig is dereferenced unchecked and must be set.
void EpiIndRenderer::onDrawDynamic(QPainter& p, QSizeF)
{
    const EpiConfigMo& cfg = *configHolder.epiConfig;
    const CandleList& list = candles();
    const int end = std::min<int>(endIndex, int(list.size()));
    for (int i = std::max(0, startIndex); i < end; ++i) {
        const EpiMo& m = list[size_t(i)]->epi();
        const double x = slotX(i);
        if (valid(m.top) && cfg.icon0.enable)
            renderArrow(p, QPointF(x, y(m.top) - 4), QColor::fromRgba(cfg.icon0.lineColor), 0);
        if (valid(m.bottom) && cfg.icon1.enable)
            renderArrow(p, QPointF(x, y(m.bottom) + 4), QColor::fromRgba(cfg.icon1.lineColor), 1);
    }
}

// The sign works as in renderArrow: direction 0 puts the 14 px wide base 8 px above the tip, so
// the triangle points down.
void PinBarIndRenderer::renderTriangle(QPainter& p, QPointF tip, const QColor& color, int direction)
{
    const double s = direction == 0 ? -1 : 1;
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip.x() - 7, tip.y() + s * 8);
    path.lineTo(tip.x() + 7, tip.y() + s * 8);
    path.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(path, color);
    p.restore();
}

void PinBarIndRenderer::onDrawDynamic(QPainter& p, QSizeF)
{
    const PinBarConfigMo& cfg = *configHolder.pinBarConfig;
    const CandleList& list = candles();
    const int end = std::min<int>(endIndex, int(list.size()));
    for (int i = std::max(0, startIndex); i < end; ++i) {
        const PinBarMo& m = list[size_t(i)]->pinBar();
        const double x = slotX(i);
        if (valid(m.top) && cfg.icon0.enable)
            renderTriangle(p, QPointF(x, y(m.top) - 4), QColor::fromRgba(cfg.icon0.lineColor), 0);
        if (valid(m.bottom) && cfg.icon1.enable)
            renderTriangle(p, QPointF(x, y(m.bottom) + 4), QColor::fromRgba(cfg.icon1.lineColor), 1);
    }
}

// Draws a pair of level lines from a bar's centre towards the newer bars. Their length is counted
// in bars, so it follows the zoom: a length of 5 at a candle range of 8 gives 40 px.
void PglIndRenderer::onDrawDynamic(QPainter& p, QSizeF)
{
    const PglConfigMo& cfg = *configHolder.pglConfig;
    const CandleList& list = candles();
    const int end = std::min<int>(endIndex, int(list.size()));
    const double span = double(cfg.length) * dataHolder.candleRange();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i = std::max(0, startIndex); i < end; ++i) {
        const PglMo& m = list[size_t(i)]->pgl();
        // Both levels must be positive, or neither line is drawn. Written as a negated comparison,
        // the test rejects NaN as well.
        if (!(m.top > 0) || !(m.bottom > 0))
            continue;
        const double x = slotX(i);
        if (cfg.icon0.enable) {
            p.setPen(QPen(QColor::fromRgba(cfg.icon0.lineColor), 1.0));
            p.drawLine(QPointF(x, y(m.top)), QPointF(x + span, y(m.top)));
        }
        if (cfg.icon1.enable) {
            p.setPen(QPen(QColor::fromRgba(cfg.icon1.lineColor), 1.0));
            p.drawLine(QPointF(x, y(m.bottom)), QPointF(x + span, y(m.bottom)));
        }
    }
    p.restore();
}

// Draws the signal icons. The signal prices only decide whether an icon appears; its place comes
// from the bar's high or low. Without the radar image no tap areas are registered either.
void FbrIndRenderer::onDrawDynamic(QPainter& p, QSizeF)
{
    const QImage& radar = resourceHolder.radarImage;
    if (radar.isNull())
        return;
    const CandleList& list = candles();
    // Runs from the oldest bar to the newest, so newer icons cover older ones. Unlike in
    // seriesPath, the bar at endIndex is included; for an empty list the start is at most -1 and
    // the loop does not run.
    for (int i = std::min<int>(endIndex, int(list.size()) - 1); i >= std::max(0, startIndex); --i) {
        const CandleMo& c = *list[size_t(i)];
        const double x = slotX(i);
        if (valid(c.fbr().upSignalPrice)) {
            const double at = y(c.high) - 4;
            CanvasExtension::drawImageExt(p, Anchor::bottomCenter, x, at, radar);
            addOnClickCallbackFromCenter([](const PathRectMo&, const TapEvent&) {}, x, at);
        }
        if (valid(c.fbr().downSignalPrice)) {
            const double at = y(c.low) + 4;
            CanvasExtension::drawImageExt(p, Anchor::topCenter, x, at, radar);
            addOnClickCallbackFromCenter([](const PathRectMo&, const TapEvent&) {}, x, at);
        }
    }
}

// Fills the order blocks as bands that start at their bar and run off to the right. It walks the
// block maps, not the visible window, so a block that began left of the screen still shows.
void FbrIndRenderer::onDrawDynamicBottom(QPainter& p, QSizeF body)
{
    const FbrConfigMo& cfg = *configHolder.fbrConfig;
    const CandleList& list = candles();
    // The binary search needs strictly ordered times. For times 300, 200, 100 a search for 200
    // gives 1, while 150 stops at 100, fails the equality test and gives -1.
    const auto indexOf = [&](qint64 time) -> int {
        // Newest first: times descend.
        const auto it = std::lower_bound(list.begin(), list.end(), time,
                                         [](const CandlePtr& c, qint64 t) { return c->time > t; });
        return it != list.end() && (*it)->time == time ? int(it - list.begin()) : -1;
    };
    const auto render = [&](const CandleMap& blocks, bool swing) {
        for (const auto& [time, bar] : blocks) {
            const int i = indexOf(time);
            if (i < 0)
                continue;
            // The map serves only for its times; the box itself is read from the candle found in
            // the current list.
            const ObBox& box = swing ? list[size_t(i)]->fbr().swingBox : list[size_t(i)]->fbr().internalBox;
            if (box.obTime == 0 && box.color == 0)
                continue; // a blank box: no block
            QColor c = QColor::fromRgba(box.color);
            c.setAlphaF(c.alphaF() * 0.7);
            // The right edge lies far outside the body, and the caller's clip cuts it.
            // normalized() keeps the rectangle valid whichever of the two prices is higher.
            p.fillRect(QRectF(QPointF(slotX(i), y(box.top)), QPointF(body.width() + 999, y(box.bottom))).normalized(), c);
        }
    };
    if (cfg.swingOb.enable)
        render(dataHolder.fbrSwingOrderBlocks, true);
    if (cfg.internalOb.enable)
        render(dataHolder.fbrInternalOrderBlocks, false);
}

// Places the three parts of one mark. Sizes grow with scaleX, but the 8, 7 and 2.5 px offsets do
// not, so the mark keeps its distance from the bar at any zoom. For a top mark with yH = 100 and
// scale 1 the background spans y 92 to 208, the dot sits at 94.5 and the icon spans 63 to 93.
DeltaIndRenderer::Mark DeltaIndRenderer::markAt(int i, bool top) const
{
    const CandleMo& c = *candles()[size_t(i)];
    const double s = dataHolder.scaleX;
    const double x = slotX(i);
    Mark m;
    if (top) {
        const double yH = y(c.high);
        m.background = QRectF(x - 4 * s, yH - 8, 8 * s, 116 * s);
        m.dot = QPointF(x, yH - 8 + 2.5);
        m.foreground = QRectF(x - 15 * s, yH - 7 - 30 * s, 30 * s, 30 * s);
    } else {
        const double yL = y(c.low);
        m.background = QRectF(x - 4 * s, yL + 8 - 116 * s, 8 * s, 116 * s);
        m.dot = QPointF(x, yL + 8 - 2.5);
        m.foreground = QRectF(x - 15 * s, yL + 7, 30 * s, 30 * s);
    }
    return m;
}

// Goes from the oldest bar to the newest, so newer marks lie on top. Within a mark the order is
// background, dot, icon; the dot is drawn even if both images are null.
void DeltaIndRenderer::onDrawDynamicBottom(QPainter& p, QSizeF)
{
    const CandleList& list = candles();
    const ResourceHolder& r = resourceHolder;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int i = std::min<int>(endIndex, int(list.size()) - 1); i >= std::max(0, startIndex); --i) {
        const auto it = dataHolder.deltaItemByTime.find(list[size_t(i)]->time);
        if (it == dataHolder.deltaItemByTime.end() || !it->second)
            continue;
        const DeltaItemMo& item = *it->second;
        // A missing alert type, or one other than TOP, is treated as a bottom mark.
        const bool top = item.alertType && *item.alertType == QLatin1String("TOP");
        const Mark m = markAt(i, top);
        const QImage& bg = top ? r.deltaBgFallImage : r.deltaBgRiseImage;
        // The item's own first image takes precedence over the stock icon. If that image is null,
        // no icon is drawn, as the stock one replaces only an empty list.
        const QImage& fg = !item.images.isEmpty() ? item.images.front() : (top ? r.deltaFgFallImage : r.deltaFgRiseImage);
        if (!bg.isNull())
            p.drawImage(m.background, bg);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFF4AD0Cu));
        p.drawEllipse(m.dot, 1, 1);
        if (!fg.isNull())
            p.drawImage(m.foreground, fg);
    }
    p.restore();
}

void VpIndRenderer::onDrawStaticBegin(QPainter& p, QSizeF body)
{
    const VpMo& vp = *dataHolder.vpData;
    if (vp.volumes.empty() || dataHolder.candles.empty())
        return;
    // The width of the newest close stands for the width of the price labels. A text of 50 px with
    // a padding of 4 moves the profile left by 58, so that it ends where the labels begin.
    const double t = ViewUtil::measureTextWidth(
        QString::number(dataHolder.candles.front()->close, 'f', std::max(0, dataHolder.precision)),
        styleHolder.verticalScaleTextStyle);
    canvasTranslate(p, -(t + 2 * styleHolder.scaleTextPadding), 0, [&] { drawProfile(p, body); });
}

// Volumes hold num rising values followed by num falling ones, and prices hold the num + 1 row
// edges from low to high, so row r lies between prices[r] and prices[r + 1].
void VpIndRenderer::drawProfile(QPainter& p, QSizeF body)
{
    const VpMo& vp = *dataHolder.vpData;
    const VpConfigMo& cfg = *configHolder.vpConfig;
    const int num = int(cfg.num);
    // Checks every array length and the POC index up front, because the loop below indexes without
    // checks.
    if (num <= 0 || vp.volumes.size() < size_t(2 * num) || vp.prices.size() < size_t(num + 1)
        || vp.valueAreaFlags.size() < size_t(num) || vp.pocIndex < 0 || vp.pocIndex >= num)
        return;
    const double W = body.width();
    const double pocTotal = vp.volumes[size_t(vp.pocIndex)] + vp.volumes[size_t(num + vp.pocIndex)];
    // Scales the bars so that the POC row takes 30% of the width. With W = 400 and a POC volume of
    // 60 + 40, k is 1.2 and that row is 120 px long. A zero total gives zero-width bars instead of
    // a division by zero.
    const double k = pocTotal > 0 ? W * 0.3 / pocTotal : 0;
    QPainterPath outerRise, outerFall, areaRise, areaFall;
    const auto dotted = [&](double yy, quint32 color) {
        CanvasExtension::drawDottedLineExt(p, QPointF(0, yy), QPointF(W, yy), PaintStyle::stroke(QColor::fromRgba(color), 1),
                                           {.dash = 4, .gap = 4});
    };
    bool firstInArea = true;
    bool previousInArea = false;
    for (int r = 0; r < num; ++r) {
        const double top = y(vp.prices[size_t(r + 1)]);
        // Taking 2 px off the bottom leaves a gap between neighbouring rows.
        const double bottom = y(vp.prices[size_t(r)]) - 2;
        const double rise = vp.volumes[size_t(r)] * k;
        const double fall = vp.volumes[size_t(num + r)] * k;
        const QRectF riseBar(QPointF(W - rise, top), QPointF(W, bottom));
        // The falling part continues where the rising part ends, so the two together show the
        // row's total volume.
        const QRectF fallBar(QPointF(W - rise - fall, top), QPointF(W - rise, bottom));
        const bool inArea = vp.valueAreaFlags[size_t(r)];
        if (inArea) {
            // The first flagged row marks the lower bound of the value area. An area that reaches
            // the last row gets its upper line here, since no row follows to close it.
            if (firstInArea)
                dotted(y(vp.prices[size_t(r)]) - 2, 0xFF6CBDD7u);
            else if (r == num - 1)
                dotted(y(vp.prices[size_t(r + 1)]), 0xFFF67EE9u);
            firstInArea = false;
            if (r == vp.pocIndex) {
                // The middle of the row, moved up 1 px to allow for the 2 px gap. The line is
                // drawn only if the POC row is flagged as part of the value area.
                const double py = y(vp.prices[size_t(r + 1)] - vp.rowHeight / 2) - 1;
                p.save();
                p.setPen(QPen(QColor::fromRgba(cfg.pocColor), 1));
                p.drawLine(QPointF(0, py), QPointF(W, py));
                p.restore();
            }
            areaRise.addRect(riseBar.normalized());
            areaFall.addRect(fallBar.normalized());
        } else {
            outerRise.addRect(riseBar.normalized());
            outerFall.addRect(fallBar.normalized());
            // The first row past the area draws the upper bound at its own lower edge. With flags
            // 0 1 1 1 0 the lines lie at prices[1] and prices[4].
            if (previousInArea)
                dotted(y(vp.prices[size_t(r)]), 0xFFF67EE9u);
        }
        previousInArea = inArea;
    }
    // Runs after the loop, so the bars cover the dashed lines and the POC line. The given opacity
    // replaces the alpha of the configured colour.
    const auto fill = [&](const QPainterPath& path, quint32 color, double opacity) {
        QColor c = QColor::fromRgba(color);
        c.setAlphaF(opacity);
        p.fillPath(path, c);
    };
    fill(outerRise, cfg.riseVolumeColor, 0.25);
    fill(outerFall, cfg.fallVolumeColor, 0.25);
    fill(areaRise, cfg.riseValueColor, 0.7);
    fill(areaFall, cfg.fallValueColor, 0.7);
}

} // namespace candlegraph

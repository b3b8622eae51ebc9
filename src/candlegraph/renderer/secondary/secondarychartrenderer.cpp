/*
 * Provides the shared frame for the panes below the main chart and the panes for volume, MACD,
 * KDJ, RSI, ATR and the futures-spot spread. In onComputeData a pane runs the base step, which
 * sets the body height, and then sets highest and lowest; this has to come before drawing, because
 * the bodies place values through y(). The dynamic pass clips and draws the body, and the static
 * end pass adds header and scale. Loops cover startIndex up to windowEnd, with startIndex in the
 * rightmost slot and higher indexes further left. Panes with settings take their config in onInit
 * and later dereference it untested, so onInit must come first.
 */
#include "candlegraph/renderer/secondary/secondarychartrenderer.h"

#include "candlegraph/core/klineglobal.h"
#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/holder/topholder.h"
#include "candlegraph/renderer/numbertext.h"
#include "candlegraph/renderer/chartframe.h"
#include "candlegraph/util/viewutil.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace candlegraph {
namespace {

// CandleMo::invalid marks a slot without a value. The comparison is exact, so the marker must be
// stored unchanged and not calculated with.
bool has(double v) { return v != CandleMo::invalid; }

} // namespace

// ---- frame

void BaseSecondaryChartRenderer::onInit(QSizeF parent, QSizeF pane)
{
    BaseChartRenderer::onInit(parent, pane);
    // The body begins below the header strip, with 0.3 left for the top line. With paneTop 300 and
    // a strip of 20 bodyTop is 20.3 and globalTop 320.3.
    bodyTop = settingsAreaHeight + 0.3;
    globalTop = paneTop + bodyTop;
}

void BaseSecondaryChartRenderer::onDrawBasic(QPainter& p, QSizeF pane)
{
    const PaintStyle line = styleHolder.linePaint();
    p.save();
    p.setPen(line.pen());
    // The vertical rule separates the price column, which takes width of its own only when the
    // axis is outside the plot.
    if (!styleHolder.priceAxisInside) {
        const double x = pane.width() - styleHolder.priceAxisWidth;
        p.drawLine(QPointF(x, 0), QPointF(x, pane.height()));
    }
    p.restore();
    // Moved down by half the line width so that the whole stroke falls inside the pane and not
    // half above it.
    canvasTranslate(p, 0, styleHolder.lineSizeHalf, [&] {
        p.save();
        p.setPen(line.pen());
        p.drawLine(QPointF(0, 0), QPointF(pane.width(), 0));
        p.restore();
    });
}

void BaseSecondaryChartRenderer::onComputeData(QSizeF pane)
{
    BaseChartRenderer::onComputeData(pane);
    // bodyHeight must be set before globalBottom, which is built on it. Subclasses call this
    // version first and then work out their range.
    bodyHeight = pane.height() - bodyTop;
    globalBottom = globalTop + bodyHeight;
}

void BaseSecondaryChartRenderer::onDrawDynamic(QPainter& p, QSizeF pane)
{
    canvasSave(p);
    // The clip is given in scrolled coordinates, so both sides subtract translateX. A pane of 400
    // with translateX 30 and an outside axis of 50 gives -30 to 320, which is 0 to 350 on screen.
    const double right = pane.width() - dataHolder.translateX - (styleHolder.priceAxisInside ? 0 : styleHolder.priceAxisWidth);
    // The upper edge lies a main chart header's height above the pane, so the clip confines the
    // body at the sides and bottom but leaves room at the top.
    p.setClipRect(QRectF(QPointF(-dataHolder.translateX, -styleHolder.mainChartHeaderHeight),
                         QPointF(right, pane.height())),
                  Qt::IntersectClip);
    canvasTranslate(p, 0, bodyTop, [&] { drawBody(p, QSizeF(pane.width(), pane.height() - bodyTop)); });
    canvasRestore(p);
}

void BaseSecondaryChartRenderer::onDrawStaticEnd(QPainter& p, QSizeF pane)
{
    canvasTranslate(p, styleHolder.headerLeftPadding - dataHolder.translateX, splitBottom,
                    [&] { drawHeader(p, QSizeF(pane.width(), settingsAreaHeight)); });
    // The scale gets the same origin and size as the body in the dynamic pass, so y() gives
    // matching positions in both.
    canvasTranslate(p, 0, bodyTop, [&] { drawScale(p, QSizeF(pane.width(), pane.height() - bodyTop)); });
}

void BaseSecondaryChartRenderer::drawScale(QPainter& p, QSizeF body)
{
    const TextStyle& ts = styleHolder.verticalScaleTextStyle;
    const double f = ts.fontSize;
    const double x = body.width() - styleHolder.scaleTextPadding;
    // In a body no taller than two font sizes the upper label moves up by one font size, or the
    // two would collide. With a font of 10, a body of 18 gives -10 and a body of 40 gives 0.
    const double t = body.height() > 2 * f ? 0 : -f;
    CanvasExtension::drawTextExt(p, Anchor::topRight, x, t, formatVerticalScaleValue(getHighest()), ts);
    CanvasExtension::drawTextExt(p, Anchor::bottomRight, x, body.height() - 2, formatVerticalScaleValue(getLowest()),
                                 ts);
}

double BaseSecondaryChartRenderer::slotCenter(int i) const
{
    const double r = dataHolder.candleRange();
    // Counts leftwards from the right edge. With width 400, a range of 8 per bar and startIndex 5,
    // bar 5 is centred at 396 and bar 6 at 388.
    return size.width() - (i - startIndex) * r - r / 2;
}

// Exclusive upper bound, cut to the list size because endIndex may exceed it. Loops pair it with
// max(0, startIndex) so that a negative start cannot index the list.
int BaseSecondaryChartRenderer::windowEnd() const { return std::min<int>(endIndex, int(candles().size())); }

// The bar the header describes: the one under the crosshair, else the rightmost visible one. Null
// when startIndex lies outside the list, so callers must test it.
const CandleMo* BaseSecondaryChartRenderer::legendCandle() const
{
    if (dataHolder.longPressCandle)
        return dataHolder.longPressCandle.get();
    const CandleList& list = candles();
    if (startIndex >= 0 && size_t(startIndex) < list.size())
        return list[size_t(startIndex)].get();
    return nullptr;
}

// The member pointer picks the indicator to trace, so one routine serves several curves. Later
// bars without a value are passed over: 10, missing, 14 gives one straight line from the first
// slot to the third. SecondaryFssChartRenderer::segments breaks the line instead.
QPainterPath BaseSecondaryChartRenderer::bridgedLine(double CandleMo::*slot) const
{
    QPainterPath path;
    const CandleList& list = candles();
    const int end = windowEnd();
    for (int i = std::max(0, startIndex); i < end; ++i) {
        const double v = (*list[size_t(i)]).*slot;
        const QPointF pt(slotCenter(i), y(v));
        if (i == startIndex)
            path.moveTo(pt);
        else if (has(v))
            path.lineTo(pt);
    }
    return path;
}

TextSpan BaseSecondaryChartRenderer::span(const QString& text, std::optional<quint32> color) const
{
    TextStyle ts = styleHolder.textIndicatorStyle();
    // The colour is read as ARGB, so it must carry its alpha. With no colour given, the indicator
    // style's own stays.
    if (color)
        ts.color = QColor::fromRgba(*color);
    return {text, ts};
}

QString BaseSecondaryChartRenderer::fixed(double value) const
{
    // A missing value prints as zero, "0.00" at precision 2, so the legend keeps its form. A
    // negative precision counts as 0.
    return QString::number(has(value) ? value : 0.0, 'f', std::max(0, dataHolder.precision));
}

void BaseSecondaryChartRenderer::drawHeaderSpans(QPainter& p, const TextSpans& spans)
{
    const QSizeF drawn = CanvasExtension::drawTextExtByTextSpan(p, Anchor::centerLeft, 0, 14, spans);
    // Text is centred on 14, so its box starts half its height above that. The icon's box is
    // joined on below and the union is registered once.
    QRectF legend(0, 14 - drawn.height() / 2, drawn.width(), drawn.height());
    if (getSecondaryIndicator() && !resourceHolder.indicatorSettingImage.isNull()) {
        // An empty size means no icon was drawn, and the legend area then stays as wide as the
        // text.
        const QSizeF icon = drawSettingsImg(p, drawn.width() + 2, 14);
        if (!icon.isEmpty())
            legend |= QRectF(drawn.width() + 2, 14 - icon.height() / 2, icon.width(), icon.height());
    }
    addLegendRect(legend);
}

QSizeF BaseSecondaryChartRenderer::drawSettingsImg(QPainter& p, double x, double yy)
{
    const QImage& image = resourceHolder.indicatorSettingImage;
    // The empty size tells drawHeaderSpans that there is neither an icon nor a tap area.
    if (!styleHolder.showIndicatorSetting || image.isNull())
        return {};
    QImage shown = image;
    if (KLineGlobal::isDarkMode()) {
        // SourceIn needs an alpha channel: it replaces the colour with white and keeps the icon's
        // shape. Painting goes to this local image, so the shared resource keeps its colours.
        shown = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&shown);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shown.rect(), Qt::white);
    }
    const QSizeF s = CanvasExtension::drawImageExt(p, Anchor::centerLeft, x, yy, shown);
    const AbsSecondaryIndicatorEnum* e = getSecondaryIndicator();
    // The callback runs on a later tap, so it holds the data holder and indicator pointers and not
    // this renderer.
    DataHolder* holder = &dataHolder;
    addOnClickCallbackFromLTWH(
        [holder, e](const PathRectMo&, const TapEvent&) {
            if (holder->onIndicatorSetting && e)
                holder->onIndicatorSetting(e->name);
        },
        x, yy, s.width(), s.height());
    return s;
}

// ---- volume

bool SecondaryVolumeChartRenderer::isRise(const CandleList& list, size_t i)
{
    const CandleMo& c = *list[i];
    // A bar that moved decides for itself; the older bars matter only when open equals close.
    if (c.open != c.close)
        return c.open < c.close;
    // Higher indexes are older bars. A flat bar at 10 falls if the bar before closed at 11. If
    // that one also closed at 10, its own direction decides, and if it was flat too, the search
    // goes one bar further back.
    for (size_t k = i + 1; k < list.size(); ++k) {
        const CandleMo& o = *list[k];
        if (o.close != c.open)
            return c.open > o.close;
        if (o.open != o.close)
            return o.close > o.open;
    }
    // No older bar settled it, so the bar counts as rising.
    return true;
}

void SecondaryVolumeChartRenderer::onComputeData(QSizeF pane)
{
    BaseSecondaryChartRenderer::onComputeData(pane);
    const CandleList& list = candles();
    const int end = windowEnd();
    // Fixed at zero so that bar heights are proportional to volume. An empty window leaves both
    // ends at 0.
    lowest = 0;
    highest = startIndex < end ? double(list[size_t(startIndex)]->volume) : 0;
    for (int i = std::max(0, startIndex); i < end; ++i)
        highest = std::max(highest, double(list[size_t(i)]->volume));
}

void SecondaryVolumeChartRenderer::drawHeader(QPainter& p, QSizeF)
{
    const CandleMo* c = legendCandle();
    // Without a bar the header shows 0.
    drawHeaderSpans(p, {span(QStringLiteral("成交量(") + QString::number(c ? c->volume : 0) + QLatin1Char(')'))});
}

void SecondaryVolumeChartRenderer::drawBody(QPainter& p, QSizeF body)
{
    const CandleList& list = candles();
    const double w = styleHolder.candleWidth;
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = std::max(0, startIndex); i < windowEnd(); ++i) {
        const double left = slotCenter(i) - w / 2;
        const double top = y(double(list[size_t(i)]->volume));
        p.setBrush(isRise(list, size_t(i)) ? styleHolder.riseColor : styleHolder.fallColor);
        // Each bar reaches from its volume's position down to the bottom of the body, which is
        // where the range's zero lies.
        p.drawRect(QRectF(QPointF(left, top), QPointF(left + w, body.height())));
    }
    p.restore();
}

// Cuts the fraction and does not round: 1234.9 becomes "1234".
QString SecondaryVolumeChartRenderer::formatVerticalScaleValue(double value) const { return whole(value); }

// ---- MACD

void SecondaryMacdChartRenderer::onInit(QSizeF parent, QSizeF pane)
{
    BaseSecondaryChartRenderer::onInit(parent, pane);
    // Taken again on every onInit; the range step does not use it, but the header and the body do.
    config = configHolder.macdConfig;
}

const AbsSecondaryIndicatorEnum* SecondaryMacdChartRenderer::getSecondaryIndicator() const
{
    return &SecondaryIndicatorEnum::macd;
}

void SecondaryMacdChartRenderer::onComputeData(QSizeF pane)
{
    BaseSecondaryChartRenderer::onComputeData(pane);
    const CandleList& list = candles();
    const int end = windowEnd();
    // The largest distance from zero among the three series. Values of -3, 2 and 1 give 3, hence a
    // range from -3 to 3.
    double m = 0;
    if (startIndex < end && has(list[size_t(startIndex)]->macd))
        m = std::abs(list[size_t(startIndex)]->macd);
    for (int i = std::max(0, startIndex); i < end; ++i)
        for (double v : {list[size_t(i)]->macd, list[size_t(i)]->dif, list[size_t(i)]->dea})
            if (has(v))
                m = std::max(m, std::abs(v));
    // The range has to stay symmetric, because drawBody puts the zero line and the foot of the
    // bars at half the body height without asking y().
    highest = m;
    lowest = -m;
}

TextSpans SecondaryMacdChartRenderer::headerSpans() const
{
    const MacdConfigMo& c = *config;
    const CandleMo* bar = legendCandle();
    // No bar and no value end the same way: fixed() turns the marker into zero.
    const auto value = [&](double CandleMo::*slot) { return fixed(bar ? (*bar).*slot : CandleMo::invalid); };
    return {span(QStringLiteral("MACD(") + whole(c.fastPeriodConfig.value) + QLatin1Char(',')
                 + whole(c.slowPeriodConfig.value) + QLatin1Char(',') + whole(c.signalPeriodConfig.value)
                 + QLatin1Char(')')),
            span(QStringLiteral(" DIFF:") + value(&CandleMo::dif), c.fastPeriodConfig.lineColor),
            span(QStringLiteral(" DEA:") + value(&CandleMo::dea), c.slowPeriodConfig.lineColor),
            span(QStringLiteral(" MACD:") + value(&CandleMo::macd), 0xFF6CBDD7u)};
}

void SecondaryMacdChartRenderer::drawHeader(QPainter& p, QSizeF) { drawHeaderSpans(p, headerSpans()); }

void SecondaryMacdChartRenderer::drawBody(QPainter& p, QSizeF body)
{
    const double h = body.height();
    p.save();
    p.setPen(styleHolder.linePaint().pen());
    p.drawLine(QPointF(-dataHolder.scrollRemainder, h / 2), QPointF(body.width(), h / 2));
    p.setPen(Qt::NoPen);
    const CandleList& list = candles();
    const double w = styleHolder.candleWidth;
    for (int i = std::max(0, startIndex); i < windowEnd(); ++i) {
        const double v = list[size_t(i)]->macd;
        // Missing values and exact zeros have no bar to show.
        if (!has(v) || v == 0)
            continue;
        const double x = slotCenter(i);
        p.setBrush(v > 0 ? styleHolder.riseColor : styleHolder.fallColor);
        // For a negative value y(v) lies below the middle, which would give the rectangle a
        // negative height; normalized() swaps the edges.
        p.drawRect(QRectF(QPointF(x - w / 2, y(v)), QPointF(x + w / 2, h / 2)).normalized());
    }
    p.restore();
    // Stroked after the bars so that both curves lie on top of them.
    strokeCurve(p, bridgedLine(&CandleMo::dif), config->fastPeriodConfig.lineColor, config->fastPeriodConfig.lineSize);
    strokeCurve(p, bridgedLine(&CandleMo::dea), config->slowPeriodConfig.lineColor, config->slowPeriodConfig.lineSize);
}

// ---- KDJ

void SecondaryKdjChartRenderer::onInit(QSizeF parent, QSizeF pane)
{
    BaseSecondaryChartRenderer::onInit(parent, pane);
    config = configHolder.kdjConfig;
}

const AbsSecondaryIndicatorEnum* SecondaryKdjChartRenderer::getSecondaryIndicator() const
{
    return &SecondaryIndicatorEnum::kdj;
}

void SecondaryKdjChartRenderer::onComputeData(QSizeF pane)
{
    BaseSecondaryChartRenderer::onComputeData(pane);
    const CandleList& list = candles();
    // The range starts at 0 to 100 and can only widen. J may leave it: values of 112 and -8 give
    // -8 to 112.
    highest = 100;
    lowest = 0;
    for (int i = std::max(0, startIndex); i < windowEnd(); ++i)
        for (double v : {list[size_t(i)]->k, list[size_t(i)]->d, list[size_t(i)]->j})
            if (has(v)) {
                highest = std::max(highest, v);
                lowest = std::min(lowest, v);
            }
}

void SecondaryKdjChartRenderer::drawHeader(QPainter& p, QSizeF)
{
    const KdjConfigMo& c = *config;
    const CandleMo* bar = legendCandle();
    // Slots are read through a member pointer; a missing bar or value prints as zero through
    // fixed().
    const auto value = [&](double CandleMo::*slot) { return fixed(bar ? (*bar).*slot : CandleMo::invalid); };
    drawHeaderSpans(p, {span(QStringLiteral("KDJ(") + whole(c.kConfig.value) + QLatin1Char(',') + whole(c.dConfig.value)
                             + QLatin1Char(',') + whole(c.jConfig.value) + QLatin1Char(')')),
                        span(QStringLiteral(" K:") + value(&CandleMo::k), c.kConfig.lineColor),
                        span(QStringLiteral(" D:") + value(&CandleMo::d), c.dConfig.lineColor),
                        span(QStringLiteral(" J:") + value(&CandleMo::j), c.jConfig.lineColor)});
}

void SecondaryKdjChartRenderer::drawBody(QPainter& p, QSizeF)
{
    strokeCurve(p, bridgedLine(&CandleMo::k), config->kConfig.lineColor, config->kConfig.lineSize);
    strokeCurve(p, bridgedLine(&CandleMo::d), config->dConfig.lineColor, config->dConfig.lineSize);
    strokeCurve(p, bridgedLine(&CandleMo::j), config->jConfig.lineColor, config->jConfig.lineSize);
}

// ---- RSI

void SecondaryRsiChartRenderer::onInit(QSizeF parent, QSizeF pane)
{
    BaseSecondaryChartRenderer::onInit(parent, pane);
    config = configHolder.rsiConfig;
    // The cast drops a fraction, so a setting of 70.5 draws its line and its label at 70.
    overbought = int(config->overbought.value);
    oversold = int(config->oversold.value);
}

const AbsSecondaryIndicatorEnum* SecondaryRsiChartRenderer::getSecondaryIndicator() const
{
    return &SecondaryIndicatorEnum::rsi;
}

void SecondaryRsiChartRenderer::onComputeData(QSizeF pane)
{
    BaseSecondaryChartRenderer::onComputeData(pane);
    // RSI is bounded, so the range is fixed and the level lines keep their height whatever bars
    // are in view.
    highest = 100;
    lowest = 0;
}

void SecondaryRsiChartRenderer::drawHeader(QPainter& p, QSizeF)
{
    const RsiConfigMo& c = *config;
    const CandleMo* bar = legendCandle();
    // The lead text brings the opening bracket and, from the second item on, a separating space.
    // Period 14 with value 55.2 at precision 2 reads "RSI(14):55.20".
    const auto item = [&](const char* lead, const IndicatorConfigItemMo& period, double CandleMo::*slot) {
        return span(QLatin1String(lead) + whole(period.value) + QStringLiteral("):")
                        + fixed(bar ? (*bar).*slot : CandleMo::invalid),
                    period.lineColor);
    };
    drawHeaderSpans(p, {item("RSI(", c.period1Config, &CandleMo::rsi1), item(" RSI(", c.period2Config, &CandleMo::rsi2),
                        item(" RSI(", c.period3Config, &CandleMo::rsi3)});
}

void SecondaryRsiChartRenderer::drawBody(QPainter& p, QSizeF body)
{
    p.save();
    p.setPen(styleHolder.linePaint().pen());
    // Guide lines go down before the curves, at the same levels that drawScale labels.
    for (int level : {overbought, oversold})
        p.drawLine(QPointF(-dataHolder.scrollRemainder, y(level)), QPointF(body.width(), y(level)));
    p.restore();
    strokeCurve(p, bridgedLine(&CandleMo::rsi1), config->period1Config.lineColor, config->period1Config.lineSize);
    strokeCurve(p, bridgedLine(&CandleMo::rsi2), config->period2Config.lineColor, config->period2Config.lineSize);
    strokeCurve(p, bridgedLine(&CandleMo::rsi3), config->period3Config.lineColor, config->period3Config.lineSize);
}

// Labels the overbought and oversold levels in place of the range's ends, which are fixed here.
void SecondaryRsiChartRenderer::drawScale(QPainter& p, QSizeF body)
{
    const TextStyle& ts = styleHolder.verticalScaleTextStyle;
    const double f = ts.fontSize;
    // In a low body the labels rise by half a font size: a font of 10 in a body of 18 moves them
    // up by 5.
    const double lift = body.height() <= 2 * f ? f / 2 : 0;
    for (int level : {overbought, oversold})
        CanvasExtension::drawTextExt(p, Anchor::centerRight, body.width() - styleHolder.scaleTextPadding,
                                     y(level) - lift, formatVerticalScaleValue(level), ts);
}

QString SecondaryRsiChartRenderer::formatVerticalScaleValue(double value) const
{
    return whole(value) + QLatin1Char('%');
}

// ---- ATR

void SecondaryAtrChartRenderer::onInit(QSizeF parent, QSizeF pane)
{
    BaseSecondaryChartRenderer::onInit(parent, pane);
    config = configHolder.atrConfig;
}

const AbsSecondaryIndicatorEnum* SecondaryAtrChartRenderer::getSecondaryIndicator() const
{
    return &SecondaryIndicatorEnum::atr;
}

void SecondaryAtrChartRenderer::onComputeData(QSizeF pane)
{
    BaseSecondaryChartRenderer::onComputeData(pane);
    const CandleList& list = candles();
    const int end = windowEnd();
    highest = lowest = startIndex < end ? list[size_t(startIndex)]->atr : 0;
    for (int i = std::max(0, startIndex); i < end; ++i) {
        const double v = list[size_t(i)]->atr;
        if (!has(v))
            continue;
        highest = std::max(highest, v);
        lowest = std::min(lowest, v);
    }
}

void SecondaryAtrChartRenderer::drawHeader(QPainter& p, QSizeF)
{
    const CandleMo* bar = legendCandle();
    // The length prints as it is, while the value passes through fixed() and reads as zero when
    // the bar has none.
    drawHeaderSpans(p, {span(QStringLiteral("ATR(") + QString::number(config->len) + QLatin1Char(')')),
                        span(QStringLiteral(" RMA:") + fixed(bar ? bar->atr : CandleMo::invalid), config->lineColor)});
}

void SecondaryAtrChartRenderer::drawBody(QPainter& p, QSizeF)
{
    // The config supplies the colour alone; the stroke width is set here.
    strokeCurve(p, bridgedLine(&CandleMo::atr), config->lineColor, 1.0);
}

// ---- futures-spot spread

void SecondaryFssChartRenderer::onComputeData(QSizeF pane)
{
    BaseSecondaryChartRenderer::onComputeData(pane);
    const CandleList& list = candles();
    // The range is seeded from the first value actually present, so the marker for a missing one
    // cannot enter it. Missing, -3, 5 gives -3 to 5; with no values at all both ends stay 0.
    bool first = true;
    highest = lowest = 0;
    for (int i = std::max(0, startIndex); i < windowEnd(); ++i) {
        const double v = list[size_t(i)]->fss;
        if (!has(v))
            continue;
        if (first) {
            highest = lowest = v;
            first = false;
        }
        highest = std::max(highest, v);
        lowest = std::min(lowest, v);
    }
}

// Builds one path per unbroken run of values, so gaps remain visible. The values 1, 2, missing, 4,
// 5 give two paths of two points. A value alone between gaps yields a path with a starting point
// but no line.
std::vector<QPainterPath> SecondaryFssChartRenderer::segments() const
{
    std::vector<QPainterPath> out;
    const CandleList& list = candles();
    bool open = false;
    for (int i = std::max(0, startIndex); i < windowEnd(); ++i) {
        const double v = list[size_t(i)]->fss;
        if (!has(v)) {
            // Closing the run here makes the next present value start a new path.
            open = false;
            continue;
        }
        const QPointF pt(slotCenter(i), y(v));
        if (!open) {
            out.emplace_back();
            out.back().moveTo(pt);
            open = true;
        } else {
            out.back().lineTo(pt);
        }
    }
    return out;
}

void SecondaryFssChartRenderer::drawHeader(QPainter& p, QSizeF)
{
    const CandleMo* bar = legendCandle();
    QString text = QStringLiteral("期现价差");
    // The brackets are left out when there is no value, so a missing spread is not shown as zero.
    if (bar && has(bar->fss))
        text += QLatin1Char('(') + fixed(bar->fss) + QLatin1Char(')');
    drawHeaderSpans(p, {span(text)});
}

void SecondaryFssChartRenderer::drawBody(QPainter& p, QSizeF)
{
    PaintStyle paint = PaintStyle::stroke(QColor::fromRgba(0xFF8F7FF8u), 1.0);
    paint.antiAlias = true;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(paint.pen());
    // The paths are open lines; a brush left over from earlier drawing would fill the area under
    // them.
    p.setBrush(Qt::NoBrush);
    for (const QPainterPath& s : segments())
        p.drawPath(s);
    p.restore();
}

void SecondaryFssChartRenderer::onDrawStaticEnd(QPainter& p, QSizeF pane)
{
    // Header and scale are drawn in the locked state too; the overlay is added afterwards.
    BaseSecondaryChartRenderer::onDrawStaticEnd(p, pane);
    const ResourceHolder& r = resourceHolder;
    // The overlay shows only while the pane is locked and every lock picture is at hand.
    if (!dataHolder.specialChartLocked || r.fssLockImage.day.isNull() || r.fssLockImage.night.isNull()
        || r.fssLandscapeLockImage.day.isNull() || r.fssLandscapeLockImage.night.isNull())
        return;
    const DayNightImage& pair =
        dataHolder.orientation == Orientation::landscape ? r.fssLandscapeLockImage : r.fssLockImage;
    const QImage image = KLineGlobal::isDarkMode() ? pair.night : pair.day;
    const double w = pane.width();
    // Scales the picture to the pane's width and takes one unit off: a width of 400 with an 800 by
    // 300 image gives 150 - 1 = 149.
    const double h = w * image.height() / image.width() - 1;
    // One key per picture and size: the overlay is rebuilt only when it changes.
    const QString key = QStringLiteral("fssLock %1 %2x%3").arg(image.cacheKey()).arg(w).arg(h);
    // The builder captures image and sizes by value, so it does not depend on this call's locals.
    // QImage shares its pixels, which makes the copy cheap.
    topHolder.draw(Qt::AlignTop | Qt::AlignLeft, 0, 0, h, key,
                   [image, w, h](QWidget* parent) -> QWidget* {
                       auto* label = new QLabel(parent);
                       // The aspect ratio may be ignored because the height was derived from it;
                       // keeping it could leave the picture slightly smaller than the overlay.
                       label->setPixmap(QPixmap::fromImage(image.scaled(QSize(int(std::lround(w)), int(std::lround(h))),
                                                                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
                       return label;
                   },
                   w);
    DataHolder* holder = &dataHolder;
    // The whole pane becomes one tap target while the overlay is up; without a handler the tap has
    // no effect.
    addOnClickCallbackFromLTRB(
        [holder](const PathRectMo&, const TapEvent&) {
            if (holder->onOpenVip)
                holder->onOpenVip();
        },
        0, 0, pane.width(), pane.height());
}

void SecondaryFssChartRenderer::onDrawCrossHorizontal(QPainter& p)
{
    // While locked the pane takes no horizontal crosshair line, whether or not the lock pictures
    // have loaded.
    if (!dataHolder.specialChartLocked)
        BaseSecondaryChartRenderer::onDrawCrossHorizontal(p);
}

} // namespace candlegraph

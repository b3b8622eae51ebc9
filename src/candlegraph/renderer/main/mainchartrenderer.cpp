/*
 * Runs the main pane through its phases: onInit builds the child renderers, onComputeData finds
 * the visible price range and hands it out, and the draw methods paint in layers. The body
 * renderer is at the centre: once it exists, getHighest, getLowest and dyToValue answer from it,
 * and overlays and drawn lines take their scale from those answers. onInit must come first,
 * because computing and drawing use m_body without a null check. Geometry and range are also
 * written to the shared DataHolder.
 */
#include "candlegraph/renderer/main/mainchartrenderer.h"

#include "candlegraph/ext/canvasextension.h"

#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/renderer/chartframe.h"
#include "candlegraph/renderer/main/drawlinerenderers.h"
#include "candlegraph/renderer/main/indicatorheaderrenderer.h"
#include "candlegraph/renderer/main/airenderers.h"
#include "candlegraph/renderer/main/overlayrenderers.h"
#include "candlegraph/renderer/main/structurerenderers.h"
#include "candlegraph/renderer/main/timelinebodyrenderer.h"
#include "candlegraph/util/viewutil.h"
#include "corekit/timezonedata.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>

namespace candlegraph {
namespace {

// Matches by address, so the list has to hold pointers to the same enum objects that callers pass,
// not to copies. The list pointer itself is dereferenced unchecked and must be set.
bool hasMain(const DataHolder& h, const AbsMainIndicatorEnum* e)
{
    const auto& list = *h.mainIndicators;
    return std::find(list.begin(), list.end(), e) != list.end();
}

bool hasSecondary(const DataHolder& h, const AbsSecondaryIndicatorEnum* e)
{
    const auto& list = *h.secondaryIndicators;
    return std::find(list.begin(), list.end(), e) != list.end();
}

} // namespace

MainChartRenderer::MainChartRenderer(KLineChartController* c, DataHolder& h)
    : BaseChartRenderer(c, h), maConfig(h.configHolder->maConfig), bollConfig(h.configHolder->bollConfig)
{
}

MainChartRenderer::~MainChartRenderer() = default;

// Replaces the body, header and line renderers, so raw pointers got earlier from bodyRenderer() or
// headerRenderer() dangle after this call.
void MainChartRenderer::onInit(QSizeF parent, QSizeF pane)
{
    BaseChartRenderer::onInit(parent, pane);
    const double header = styleHolder.mainChartHeaderHeight;
    globalTop = paneTop + header;
    // A 400 px pane with a 40 px header leaves a body of 400 - 40 - 24 = 336 px. The width still
    // includes a price axis drawn outside the bars; drawBody takes that off in its clip.
    bodySize = QSizeF(pane.width(), pane.height() - header - kTimeStripHeight);
    dataHolder.mainBodyLeft = dataHolder.translateX;
    dataHolder.mainBodyTop = header + dataHolder.translateY;
    dataHolder.mainBodySize = bodySize;
    // The body by chart type.
    if (styleHolder.mainChartType == MainChartTypeEnum::candle)
        m_body = std::make_unique<CandleBodyRenderer>(controller, dataHolder);
    else if (styleHolder.mainChartType == MainChartTypeEnum::timeLine)
        m_body = std::make_unique<TimelineBodyRender>(controller, dataHolder);
    else
        m_body = std::make_unique<TodayTimeLineBodyRenderer>(controller, dataHolder);
    m_body->onInit(parent, pane);
    m_header = std::make_unique<IndicatorHeaderRenderer>(controller, dataHolder);
    m_header->onInit(parent, pane);
    m_drawLineRenderers.clear();
    for (const auto& line : dataHolder.drawLines)
        m_drawLineRenderers.push_back(makeDrawLineRenderer(controller, dataHolder, line, this));
    // The lines get the body size, not the pane size. Each init is guarded on its own, so one
    // failing line does not stop the others.
    for (const auto& r : m_drawLineRenderers)
        logGuarded([&] { r->onInit(parent, bodySize); }, QStringLiteral("MainChartRenderer"));
}

// The range goes from computeMainRange to this renderer, the data holder and the body, and then
// from the body to the drawn lines. Another order would leave the later readers with the previous
// range.
void MainChartRenderer::onComputeData(QSizeF pane)
{
    BaseChartRenderer::onComputeData(pane);
    bodyHeight = pane.height() - styleHolder.mainChartHeaderHeight - kTimeStripHeight;
    globalBottom = globalTop + bodyHeight;
    const bool candle = styleHolder.mainChartType == MainChartTypeEnum::candle;
    MainRangeInput in;
    in.candles = &candles();
    in.startIndex = startIndex;
    in.endIndex = endIndex;
    // The timeline and today's line both count as line charts, and for them no MA or BOLL line
    // enters the range input.
    in.lineType = !candle;
    // One flag per MA line, in the order ma1 to ma4. Without a config the flags keep their
    // defaults.
    if (candle && hasMain(dataHolder, &MainIndicatorEnum::ma) && maConfig)
        in.maLines = {maConfig->ma1.enable, maConfig->ma2.enable, maConfig->ma3.enable, maConfig->ma4.enable};
    in.bollLines = candle && hasMain(dataHolder, &MainIndicatorEnum::boll);
    in.bodyHeight = bodyHeight;
    in.footerHeight = styleHolder.mainChartFooterHeight;
    const MainRange r = computeMainRange(in);
    highest = r.highest;
    lowest = r.lowest;
    maxHigh = r.maxHigh;
    minLow = r.minLow;
    maxHighIndex = r.maxHighIndex;
    minLowIndex = r.minLowIndex;
    dataHolder.mainHighest = r.highest;
    dataHolder.mainLowest = r.lowest;
    dataHolder.maxHigh = r.maxHigh;
    dataHolder.minLow = r.minLow;
    dataHolder.maxHighIndex = r.maxHighIndex;
    dataHolder.minLowIndex = r.minLowIndex;
    m_body->highest = r.highest;
    m_body->lowest = r.lowest;
    // Runs after the body has received the general range. The copies in this renderer and in the
    // data holder are not rewritten here, so code that needs the scale in use should ask
    // getHighest() and getLowest().
    if (auto* today = dynamic_cast<TodayTimeLineBodyRenderer*>(m_body.get()))
        today->computeRange();
    m_header->onComputeData();
    // Reads the range through the body, which is why this loop stands after computeRange().
    for (const auto& d : m_drawLineRenderers) {
        d->highest = getHighest();
        d->lowest = getLowest();
    }
}

// The pane's own value answers only while there is no body, that is, before onInit.
double MainChartRenderer::getHighest() const { return m_body ? m_body->getHighest() : highest; }

double MainChartRenderer::getLowest() const { return m_body ? m_body->getLowest() : lowest; }

// Goes through the body so that a pixel turns into a price on the same scale the bars are drawn
// with.
double MainChartRenderer::dyToValue(double dy, double height) const
{
    return m_body ? m_body->dyToValue(dy, height) : BaseChartRenderer::dyToValue(dy, height);
}

// Has no fallback like the getters above, so it may be called only after onInit.
QString MainChartRenderer::formatHorizontalScaleTime(qint64 t) const { return m_body->formatHorizontalScaleTime(t); }

void MainChartRenderer::onDrawStaticBegin(QPainter& p, QSizeF)
{
    canvasTranslate(p, 0, styleHolder.mainChartHeaderHeight, [&] {
        // The watermark gives way to the high and low labels: in a small cell they reach its
        // corner, and a value drawn across the mark cannot be read.
        const QSizeF mark = CanvasExtension::imageDrawSize(resourceHolder.logoImage);
        // Uses the same 8 px margins as the logo item below, so the two must change together. In a
        // 336 px body a 60 by 20 mark covers x 8 to 68 and y 308 to 328.
        const QRectF markRect(8, bodySize.height() - 8 - mark.height(), mark.width(), mark.height());
        // The shift at which the labels are tested: an outside axis moves them left by its width,
        // and the scroll remainder is added. An axis of 50 and a remainder of 3 give -47.
        const double dx = (styleHolder.priceAxisInside ? 0.0 : -styleHolder.priceAxisWidth) + dataHolder.scrollRemainder;
        bool markClear = true;
        for (const QRectF& label : m_body->extremeLabelRects(bodySize, dx))
            markClear = markClear && !label.intersects(markRect);
        if (!resourceHolder.logoImage.isNull() && markClear) {
            ImageRenderData logo;
            logo.items.push_back({Anchor::bottomLeft, QPointF(8, bodySize.height() - 8), resourceHolder.logoImage,
                                  std::nullopt, std::nullopt, 0});
            AnchoredImageDrawer d;
            d.setData(logo);
            d.draw(p, scope(bodySize));
        }
        m_body->onDrawStaticBegin(p, bodySize);
        // The volume profile does not scroll: it hangs from the price labels.
        if (styleHolder.mainChartType == MainChartTypeEnum::candle && hasMain(dataHolder, &MainIndicatorEnum::vp)) {
            // Lives for this call only. setFrame has to come before the draw call, since it
            // supplies the price range that places the rows.
            VpIndRenderer vp(controller, dataHolder);
            vp.setFrame(*this, bodySize);
            vp.onDrawStaticBegin(p, bodySize);
        }
    });
}

void MainChartRenderer::drawTimeAndLine(QPainter& p, QSizeF pane)
{
    // Today's line draws its own session times.
    if (styleHolder.mainChartType != MainChartTypeEnum::todayTimeLine)
        m_body->drawTimeAndLine(p, pane);
}

// The time strip is drawn in pane coordinates, the body in coordinates whose y = 0 lies just below
// the header.
void MainChartRenderer::onDrawDynamic(QPainter& p, QSizeF pane)
{
    drawTimeAndLine(p, pane);
    canvasTranslate(p, 0, styleHolder.mainChartHeaderHeight, [&] { drawBody(p, bodySize); });
}

// Paints the lower indicator layer, the body, then the upper layer, all under one clip that ends
// with canvasRestore. The false-breakout indicator takes part twice: its boxes go under the
// candles and its icons over them.
void MainChartRenderer::drawBody(QPainter& p, QSizeF body)
{
    canvasSave(p);
    const double axis = styleHolder.priceAxisInside ? 0 : styleHolder.priceAxisWidth;
    // With a body width of 400, a translateX of 30 and an outside axis of 50, the clip runs from
    // -30 to 320, which is 0 to 350 once the translation is applied. Its top reaches up over the
    // header band, so marks above a high bar are not cut at the body's edge.
    const double left = -dataHolder.translateX;
    // The clip takes the running translation off, so it stays on the bar area at any scroll.
    p.setClipRect(QRectF(QPointF(left, -styleHolder.mainChartHeaderHeight),
                         QPointF(body.width() - dataHolder.translateX - axis, body.height())),
                  Qt::IntersectClip);
    // Under the candles: smart money, the supertrend, the false-breakout boxes and the delta marks.
    if (styleHolder.mainChartType == MainChartTypeEnum::candle) {
        if (hasMain(dataHolder, &MainIndicatorEnum::smc)) {
            SmcIndRenderer smc(controller, dataHolder);
            smc.setFrame(*this, body);
            canvasTranslate(p, 0, 0, [&] { smc.onDrawDynamicBottom(p, body); });
        }
        if (hasMain(dataHolder, &MainIndicatorEnum::ast)) {
            AstIndRenderer ast(controller, dataHolder);
            ast.setFrame(*this, body);
            canvasTranslate(p, 0, 0, [&] { ast.onDrawDynamicBottom(p, body); });
        }
        if (hasMain(dataHolder, &MainIndicatorEnum::fbr)) {
            FbrIndRenderer fbr(controller, dataHolder);
            fbr.setFrame(*this, body);
            canvasTranslate(p, 0, 0, [&] { fbr.onDrawDynamicBottom(p, body); });
        }
        if (hasMain(dataHolder, &MainIndicatorEnum::delta)) {
            DeltaIndRenderer delta(controller, dataHolder);
            delta.setFrame(*this, body);
            canvasTranslate(p, 0, 0, [&] { delta.onDrawDynamicBottom(p, body); });
        }
    }
    m_body->onDrawDynamic(p, body);
    // The overlays draw over the candles only.
    if (styleHolder.mainChartType == MainChartTypeEnum::candle) {
        // Paint order is the order of the pushes, so a later entry covers an earlier one. Insert a
        // new overlay at the depth it should have; the loop below frames and draws it.
        std::vector<std::unique_ptr<BaseIndRenderer>> overlays;
        if (hasMain(dataHolder, &MainIndicatorEnum::ma))
            overlays.push_back(std::make_unique<MaIndRenderer>(controller, dataHolder));
        if (hasMain(dataHolder, &MainIndicatorEnum::boll))
            overlays.push_back(std::make_unique<BollIndRenderer>(controller, dataHolder));
        if (hasMain(dataHolder, &MainIndicatorEnum::nineTurns))
            overlays.push_back(std::make_unique<NineIndRenderer>(controller, dataHolder));
        if (hasMain(dataHolder, &MainIndicatorEnum::fbr))
            overlays.push_back(std::make_unique<FbrIndRenderer>(controller, dataHolder));
        if (hasMain(dataHolder, &MainIndicatorEnum::pinBar))
            overlays.push_back(std::make_unique<PinBarIndRenderer>(controller, dataHolder));
        if (hasMain(dataHolder, &MainIndicatorEnum::pgl))
            overlays.push_back(std::make_unique<PglIndRenderer>(controller, dataHolder));
        if (hasMain(dataHolder, &MainIndicatorEnum::epi))
            overlays.push_back(std::make_unique<EpiIndRenderer>(controller, dataHolder));
        for (const auto& o : overlays) {
            o->setFrame(*this, body);
            canvasTranslate(p, 0, 0, [&] { o->onDrawDynamic(p, body); });
        }
    }
    canvasRestore(p);
}

void MainChartRenderer::onDrawStaticEnd(QPainter& p, QSizeF pane)
{
    if (m_header)
        canvasTranslate(p, 0, 0, [&] {
            m_header->onDrawStaticEnd(p, QSizeF(pane.width(), styleHolder.indicatorMainHeaderHeight()));
        });
    canvasTranslate(p, 0, styleHolder.mainChartHeaderHeight, [&] {
        canvasSave(p);
        // In body coordinates this is the whole pane: with a 40 px header and a 400 px pane it
        // runs from -40 to 360.
        p.setClipRect(QRectF(0, -styleHolder.mainChartHeaderHeight, pane.width(), pane.height()), Qt::IntersectClip);
        if (styleHolder.mainChartType == MainChartTypeEnum::candle) {
            // Guarded one at a time, so a failing drawing does not keep the price labels below
            // from being painted.
            for (const auto& ai : makeAiRenderers(controller, dataHolder)) {
                ai->setFrame(*this, bodySize);
                logGuarded([&] { ai->onDrawStaticEnd(p, bodySize); }, QStringLiteral("AiRenderer"));
            }
        }
        if (auto* candle = dynamic_cast<CandleBodyRenderer*>(m_body.get()))
            candle->drawRS(p, bodySize);
        // Today's line has its own price axis method. The other two body types share drawYPrice,
        // and the newest price line follows it so that it lies on top.
        if (auto* today = dynamic_cast<TodayTimeLineBodyRenderer*>(m_body.get())) {
            today->drawTodayYPrice(p, bodySize);
        } else {
            m_body->drawYPrice(p, bodySize);
            m_body->drawNewestPriceLine(p, bodySize);
        }
        canvasRestore(p);
    });

    const QImage& full = resourceHolder.fullScreenImage;
    // The button's lower edge sits at mainChartRealHeight, so nothing is drawn until that height
    // is positive.
    if (!full.isNull() && dataHolder.orientation == Orientation::portrait && styleHolder.showFullScreenButton
        && styleHolder.mainChartRealHeight > 0) {
        const double x = pane.width() - (styleHolder.mainChartType == MainChartTypeEnum::todayTimeLine ? 30 : 4);
        const double y = styleHolder.mainChartRealHeight;
        ImageRenderData img;
        img.items.push_back({Anchor::bottomRight, QPointF(x, y), full, std::nullopt, std::nullopt, 0});
        AnchoredImageDrawer d;
        d.setData(img);
        d.draw(p, scope(pane));
        // The tap area is a third of the image's pixel size and ends at the corner where the image
        // is anchored: a 72 px wide image with x = 396 gives 372 to 396.
        addOnClickCallbackFromLTWH([](const PathRectMo&, const TapEvent&) {}, x - full.width() / 3.0,
                                   y - full.height() / 3.0, full.width() / 3.0, full.height() / 3.0,
                                   ClickOptions::unexpanded());
    }
}

void MainChartRenderer::onDrawCustom(QPainter& p, QSizeF size)
{
    // One line failing leaves the others drawn.
    for (const auto& d : m_drawLineRenderers)
        logGuarded([&] { d->onDraw(p, size); }, QStringLiteral("MainChartRenderer"));
}

// Snaps the pointer to a bar, draws the vertical line in two parts with the date label between
// them, and reports a newly crossed bar. Relies on the list being newest first: slot 0 is the bar
// at the right edge, and index + 1 is the bar before the crossed one.
void MainChartRenderer::onDrawCrossVertical(QPainter& p, QSizeF crossSize)
{
    DataHolder& h = dataHolder;
    // A long press wins over a hover, and a hover with both coordinates negative counts as none.
    // The pointer refers into the data holder, so the snapped x written below is what later
    // readers find there.
    QPointF* point = h.isLongPressIng() ? &h.longPressOffset
                   : (h.hoverOffset.x() >= 0 || h.hoverOffset.y() >= 0) ? &h.hoverOffset
                                                                       : nullptr;
    const CandleList& list = candles();
    if (!point || list.empty())
        return;
    const int maxSlot = int(list.size()) - h.startIndex - 1;
    if (maxSlot < 0)
        return; // the window starts past the oldest bar
    // A pointer beyond the bars picks the nearest one: with 100 bars and a startIndex of 98,
    // maxSlot is 1 and a larger slot becomes 1.
    const int s = std::clamp(physicalLocXToScreenIndex(point->x()), 0, maxSlot);
    *point = QPointF(h.screenIndexToPhysicalLocX(s), point->y());
    const size_t index = size_t(s + h.startIndex);
    const CandlePtr crossed = list[index];
    // The oldest bar has no predecessor and is paired with itself.
    const CandlePtr pre = index + 1 < list.size() ? list[index + 1] : crossed;
    if (!crossed)
        return;

    const double r = h.candleRange();
    // The slot's centre, counted from the right edge: a chart width of 400, a candle range of 8
    // and slot 2 give 400 - 16 - 4 = 380.
    const double x = h.chartWidth - s * r - r / 2;
    const double paneH = styleHolder.autoChartHeight ? crossSize.height() : styleHolder.mainChartHeight;
    // The lower part of the line starts beneath the locked special panes, so those stay uncrossed.
    // With a 300 px pane and a 50 px locked bomb pane the parts run from 0 to 276 and from 350 to
    // the parent's bottom.
    double y0 = paneH;
    if (h.specialChartLocked && hasSecondary(h, &SecondaryIndicatorEnum::bomb))
        y0 += styleHolder.bombChartHeight();
    if (h.specialChartLocked && hasSecondary(h, &SecondaryOtherIndicatorEnum::fss))
        y0 += styleHolder.fssChartHeight();
    DashedLineRenderData lines;
    lines.paint = styleHolder.crossLinePaint();
    lines.pattern = {.dash = 5, .gap = 5};
    lines.lines.emplace_back(x, 0, x, paneH - kTimeStripHeight);
    lines.lines.emplace_back(x, y0, x, parentSize.height());
    CrosshairLineDrawer lineDrawer;
    lineDrawer.setData(lines);
    lineDrawer.draw(p, scope(parentSize));

    const TextStyle white = styleHolder.horizontalScaleTextStyle.withColor(Qt::white);
    const QDateTime when = corekit::TimeZoneData::serverClockAt(crossed->time);
    // In this mode the label acts as a button: it shows the date without the time, takes the
    // accent colour and gets a tap callback at the end of the method.
    const bool timeshare = h.orientation == Orientation::portrait && h.period == 5 && h.openTime.has_value();
    TextSpans text;
    if (timeshare) {
        TextStyle button = white;
        if (styleHolder.fontFamily)
            button.fontFamily = *styleHolder.fontFamily;
        text = {TextSpan{when.toString(QStringLiteral("yyyy-MM-dd ")), white},
                TextSpan{QStringLiteral("查看分时 ⇲"), button}};
    } else {
        text = {TextSpan{when.toString(QStringLiteral("yyyy-MM-dd HH:mm")), white}};
    }
    const double rw = CanvasExtension::measureSpans(text).width() + 2 * styleHolder.scaleTextPadding;
    const double l = crossLabelLeft(x, rw, h.translateX, crossSize.width());
    AxisLabelRenderData label;
    // The text centre at paneH - 12 is the middle of the 24 px strip, so the 12 has to follow any
    // change of kTimeStripHeight.
    label.items.push_back({QRectF(l, paneH - kTimeStripHeight, rw, kTimeStripHeight), 1,
                           timeshare ? styleHolder.accentColor : styleHolder.crossColor, text, Anchor::center,
                           QPointF(l + rw / 2, paneH - 12)});
    AxisLabelDrawer labelDrawer;
    labelDrawer.setData(label);
    labelDrawer.draw(p, scope(parentSize));

    // Compared by time, so redrawing over the same bar does not call the hover callback again.
    // During a long press the bar is stored but the callback is skipped.
    if (!h.longPressCandle || h.longPressCandle->time != crossed->time) {
        h.longPressCandle = crossed;
        const bool hovering = h.hoverOffset.x() >= 0 || h.hoverOffset.y() >= 0;
        if (!h.isLongPressIng() && hovering && h.onMouseHoverVerUpdate)
            h.onMouseHoverVerUpdate(LongPressDataMo{crossed, pre});
    }
    if (timeshare) {
        // The tap comes after this draw call, so the callback keeps copies of the two bar pointers
        // and the holder's address, and does not depend on this renderer. The holder must still
        // exist by then; onViewTimeshar is tested at tap time.
        DataHolder* holder = &h;
        addOnClickCallbackFromLTWH(
            [holder, crossed, pre](const PathRectMo&, const TapEvent&) {
                if (holder->onViewTimeshar)
                    holder->onViewTimeshar(LongPressDataMo{crossed, pre});
            },
            l, paneH - kTimeStripHeight, rw, kTimeStripHeight, ClickOptions::withId(QStringLiteral("viewTimeshare")));
    }
}

} // namespace candlegraph

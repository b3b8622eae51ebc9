/*
 * Builds the chart's stack of panes and draws one frame of it. The pane list is fixed at
 * construction, with the main pane first; each frame then writes the widths, the visible count and
 * the pane heights into the shared DataHolder and StyleHolder before a pane draws. A first pass
 * walks down the stack and draws the content of each pane, and a second lays the custom drawings
 * and the crosshair over the finished stack. Without candles only the basic layer is drawn. The
 * optional frame round the chart is a renderer of its own.
 */
#include "candlegraph/renderer/chartrenderer.h"

#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/renderer/chartframe.h"
#include "candlegraph/renderer/main/mainchartrenderer.h"
#include "candlegraph/renderer/secondary/bombchartrenderer.h"
#include "candlegraph/renderer/secondary/secondarychartrenderer.h"
#include "candlegraph/util/logutil.h"

#include <QPainter>

#include <algorithm>

namespace candlegraph {
namespace {

// Indicators are matched by address, so the list has to hold pointers to the shared indicator
// objects themselves; an equal copy would not be found.
bool selected(const DataHolder& h, const AbsSecondaryIndicatorEnum* e)
{
    const auto& list = *h.secondaryIndicators;
    return std::find(list.begin(), list.end(), e) != list.end();
}

// One coordinate at or above zero is enough: (-1, 5) counts as set, and only a point with both
// coordinates below zero, such as (-1, -1), means no pointer.
bool isPointSet(QPointF p) { return p.x() >= 0 || p.y() >= 0; }

} // namespace

void SecondaryPaneSlot::onComputeData(QSizeF paneSize)
{
    // globalTop is read two lines below, so it must already hold this pane's place in the stack
    // when this step runs.
    BaseChartRenderer::onComputeData(paneSize);
    bodyHeight = paneSize.height();
    globalBottom = globalTop + bodyHeight;
}

ChartRenderer::ChartRenderer(KLineChartController* c, DataHolder& h) : BaseRenderer(c, h)
{
    // The main pane must stay at index 0, because paneHeight() and both passes of onDraw() know it
    // by that index alone.
    m_renderers.push_back(std::make_unique<MainChartRenderer>(c, h));
    // An indicator without a pane yields null and is left out, so the list holds no null entries.
    // The list is filled only here, so another selection needs a new ChartRenderer.
    for (const AbsSecondaryIndicatorEnum* e : *h.secondaryIndicators)
        if (auto pane = createSecondaryRenderer(c, h, e))
            m_renderers.push_back(std::move(pane));
}

ChartRenderer::~ChartRenderer() = default;

std::unique_ptr<BaseChartRenderer> ChartRenderer::createSecondaryRenderer(KLineChartController* c, DataHolder& h,
                                                                          const AbsSecondaryIndicatorEnum* e)
{
    // Capital bomb, futures-spot spread, volume, MACD, KDJ, RSI and ATR have panes.
    const bool hasPane = e == &SecondaryIndicatorEnum::bomb || e == &SecondaryOtherIndicatorEnum::fss
                      || e == &SecondaryIndicatorEnum::volume || e == &SecondaryIndicatorEnum::macd
                      || e == &SecondaryIndicatorEnum::kdj || e == &SecondaryIndicatorEnum::rsi
                      || e == &SecondaryIndicatorEnum::atr;
    if (!hasPane)
        return nullptr;
    if (e == &SecondaryIndicatorEnum::volume)
        return std::make_unique<SecondaryVolumeChartRenderer>(c, h, e);
    if (e == &SecondaryIndicatorEnum::macd)
        return std::make_unique<SecondaryMacdChartRenderer>(c, h, e);
    if (e == &SecondaryIndicatorEnum::kdj)
        return std::make_unique<SecondaryKdjChartRenderer>(c, h, e);
    if (e == &SecondaryIndicatorEnum::rsi)
        return std::make_unique<SecondaryRsiChartRenderer>(c, h, e);
    if (e == &SecondaryIndicatorEnum::atr)
        return std::make_unique<SecondaryAtrChartRenderer>(c, h, e);
    if (e == &SecondaryOtherIndicatorEnum::fss)
        return std::make_unique<SecondaryFssChartRenderer>(c, h, e);
    if (e == &SecondaryIndicatorEnum::bomb)
        return std::make_unique<SecondaryBombChartRenderer>(c, h, e);
    return std::make_unique<SecondaryPaneSlot>(c, h, e);
}

// Sums the fixed heights of the two special panes that are selected. It makes the same two tests
// as getSpecialSecondaryChartCount(), so the height and the count passed to computePaneHeights()
// agree.
double ChartRenderer::computeSpecialSecondaryChartHeight() const
{
    double s = 0;
    if (selected(dataHolder, &SecondaryIndicatorEnum::bomb))
        s += styleHolder.bombChartHeight();
    if (selected(dataHolder, &SecondaryOtherIndicatorEnum::fss))
        s += styleHolder.fssChartHeight();
    return s;
}

int ChartRenderer::getSpecialSecondaryChartCount() const
{
    return int(selected(dataHolder, &SecondaryIndicatorEnum::bomb))
         + int(selected(dataHolder, &SecondaryOtherIndicatorEnum::fss));
}

void ChartRenderer::paint(QPainter& p, QSizeF size)
{
    // Moves the origin by 0.15 on both axes and takes 0.3 off the width, which leaves 0.15 free on
    // the left and on the right: a width of 400 becomes 399.7.
    canvasTranslate(p, 0.15, 0.15, [&] { onDraw(p, QSizeF(size.width() - 0.3, size.height() - 0.15)); });
}

// The two special panes keep their heights from the style, whatever is computed for the others. A
// pane that is no SecondaryPaneSlot fails the cast and gets the common secondary height.
double ChartRenderer::paneHeight(const BaseChartRenderer& pane, size_t index, double main, double secondary) const
{
    if (index == 0)
        return main;
    const auto* slot = dynamic_cast<const SecondaryPaneSlot*>(&pane);
    if (slot && slot->indicator == &SecondaryIndicatorEnum::bomb)
        return styleHolder.bombChartHeight();
    if (slot && slot->indicator == &SecondaryOtherIndicatorEnum::fss)
        return styleHolder.fssChartHeight();
    return secondary;
}

void ChartRenderer::onDraw(QPainter& p, QSizeF size)
{
    DataHolder& h = dataHolder;
    StyleHolder& s = styleHolder;
    h.totalWidth = size.width();
    // An axis drawn inside lies over the bars, so they get the full width; otherwise its width is
    // taken off: 800 with an axis of 60 leaves 740. The visible count below is worked out from
    // this value.
    h.chartWidth = s.priceAxisInside ? size.width() : size.width() - s.priceAxisWidth;
    h.computeScaleIfTodayTimeLine();
    // When no count can be had, the count of the last frame stays in place and the frame is still
    // drawn. A negative count is raised to 0.
    if (const auto count = computeVisibleCount(h.chartWidth, h.scrollRemainder, h.candleRange(), h.isTodayTimeLine()))
        h.visibleCount = std::max(0, *count);
    else
        LogUtil::e(QStringLiteral("no visible count for a slot of %1").arg(h.candleRange()), QStringLiteral("ChartRenderer"));

    PaneHeightInput in;
    in.height = size.height() - 0.3;
    in.autoChartHeight = s.autoChartHeight;
    in.mainChartHeight = s.mainChartHeight;
    in.secondaryChartHeight = s.secondaryChartHeight;
    in.secondaryChartRatio = s.secondaryChartRatio;
    in.secondaryChartCount = s.secondaryChartCount;
    in.secondaryListSize = int(h.secondaryIndicators->size());
    in.specialCount = getSpecialSecondaryChartCount();
    in.specialHeight = computeSpecialSecondaryChartHeight();
    in.screenHeight = s.screenHeight;
    const PaneHeights heights = computePaneHeights(in);
    // The results go back to the style holder before the panes run, so panes that read the heights
    // there see those of this frame. secondaryChartHeight is also an input above, so the next
    // frame starts from the value stored here.
    s.mainChartRealHeight = heights.main;
    s.secondaryChartHeight = heights.secondary;

    canvasSave(p);
    // Intersecting keeps a clip that the caller has already set; replacing it could let the panes
    // paint outside that area.
    p.setClipRect(QRectF(0, 0, size.width(), size.height()), Qt::IntersectClip);
    const bool hasBars = !h.candles.empty();
    double y = 0;
    for (size_t i = 0; i < m_renderers.size(); ++i) {
        BaseChartRenderer& pane = *m_renderers[i];
        const QSizeF paneSize(size.width(), paneHeight(pane, i, heights.main, heights.secondary));
        // The pane draws from its own top left corner, as the origin is moved down by the heights
        // of the panes before it.
        canvasTranslate(p, 0, y, [&] {
            pane.onInit(size, paneSize);
            // The basic layer comes before the test for bars, so an empty chart still shows it.
            // The later steps work on candles and are skipped.
            pane.onDrawBasic(p, paneSize);
            if (!hasBars)
                return;
            pane.onComputeData(paneSize);
            pane.onDrawStaticBegin(p, paneSize);
            // Moving left by the axis width puts x = size.width() on the right edge of the bar
            // area. With an axis of 60 and a scroll remainder of 4 the dynamic layer is shifted by
            // -56 in all; the static layers are not shifted.
            const double a = s.priceAxisInside ? 0 : -s.priceAxisWidth;
            canvasTranslate(p, a, 0, [&] {
                canvasTranslate(p, h.scrollRemainder, 0, [&] { pane.onDrawDynamic(p, paneSize); });
            });
            pane.onDrawStaticEnd(p, paneSize);
        });
        y += paneSize.height();
    }
    // A separate pass, so that a later pane cannot paint over the crosshair or the custom drawings
    // of an earlier one. The origin stays at the top of the stack here, so vertical positions
    // count from there and not from the pane's top.
    if (hasBars) {
        const bool crossing = isPointSet(h.longPressOffset) || isPointSet(h.hoverOffset);
        for (size_t i = 0; i < m_renderers.size(); ++i) {
            BaseChartRenderer& pane = *m_renderers[i];
            const QSizeF crossSize(size.width(), i == 0 ? heights.main : heights.secondary);
            canvasTranslate(p, 0, 0, [&] {
                pane.onDrawCustom(p, crossSize);
                if (!crossing)
                    return;
                pane.onDrawCrossHorizontal(p);
                // The vertical line follows the scroll of the bars, and on today's time line it
                // moves one further slot to the right.
                const double c = h.scrollRemainder + (h.isTodayTimeLine() ? h.candleRange() : 0);
                canvasTranslate(p, c, 0, [&] { pane.onDrawCrossVertical(p, crossSize); });
            });
        }
    }
    canvasRestore(p);
}

void BackgroundRenderer::onDraw(QPainter& p, QSizeF size)
{
    if (!styleHolder.showFrame)
        return;
    p.save();
    p.setPen(styleHolder.linePaint().pen());
    // Without this a brush left on the painter would fill the frame and cover the chart.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(QPointF(0, 0), QPointF(size.width(), size.height() - styleHolder.lineSizeHalf)));
    p.restore();
}

} // namespace candlegraph

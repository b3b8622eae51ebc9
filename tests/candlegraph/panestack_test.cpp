// The renderer framework and the pane stack, painted into an image: contained steps, the
// painter's undo, click regions, pane heights, the axis shift, and the crosshair.
#include "paintedchart.h"

#include "candlegraph/gesture/gestureevents.h"

#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/holder/topholder.h"
#include "candlegraph/renderer/baserenderer.h"
#include "candlegraph/renderer/chartrenderer.h"
#include "candlegraph/renderer/main/mainchartrenderer.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace candlegraph;
using charttest::PaintedChart;
using charttest::RecordedErrors;

namespace {

// Adds nothing to the base but its constructors, so the canvas and click region helpers can be
// driven with a null controller and no pane.
class ProbeRenderer : public BaseRenderer {
public:
    using BaseRenderer::BaseRenderer;
};

// The pointers are borrowed from h.clickRegions, so they must be used before that list changes.
std::vector<const PathRectMo*> regionsWithId(const DataHolder& h, const QString& id)
{
    std::vector<const PathRectMo*> out;
    for (const auto& [r, cb] : h.clickRegions)
        if (r->clickId == id)
            out.push_back(r.get());
    return out;
}

} // namespace

TEST(Renderer, AThrowingStepIsRecordedOnceAndTheNextStepStillRuns)
{
    RecordedErrors errors;
    DataHolder h;
    ProbeRenderer probe(nullptr, h);
    QImage image(50, 50, QImage::Format_ARGB32);
    QPainter p(&image);
    bool nextRan = false;
    probe.canvasTranslate(p, 3, 4, [&] {
        probe.canvasTranslate(p, 10, 20, [&] {
            probe.canvasSave(p); // left open by the failing step
            throw std::runtime_error("broken step");
        });
        // The failing step had moved the origin on to (13, 24). Its shift has to be taken back
        // before the next step runs, or that step would draw 10 and 20 off.
        EXPECT_DOUBLE_EQ(h.translateX, 3);
        EXPECT_DOUBLE_EQ(h.translateY, 4);
        probe.canvasTranslate(p, 1, 1, [&] { nextRan = true; });
    });
    EXPECT_TRUE(nextRan);
    // One record although two steps are nested: the inner step stops the exception, so the outer
    // one neither fails nor reports it again.
    ASSERT_EQ(errors.records.size(), 1u);
    EXPECT_EQ(errors.records[0].library, QStringLiteral("vidaz_orezo"));
    EXPECT_EQ(errors.records[0].context, QStringLiteral("绘制K线图异常"));
    // The save the failing step left open counts too. The counter and the painter's real transform
    // are checked separately, since one could be right without the other.
    EXPECT_EQ(h.canvasSaveCount, 0);
    EXPECT_DOUBLE_EQ(h.translateX, 0);
    EXPECT_EQ(p.transform(), QTransform());
}

TEST(Renderer, ClickRegionsGrowByFiveAndLandInChartViewCoordinates)
{
    DataHolder h;
    ProbeRenderer probe(nullptr, h);
    h.translateX = 10;
    h.translateY = 20;
    probe.addOnClickCallbackFromLTRB({}, 0, 0, 30, 10, ClickOptions::withId(QStringLiteral("a")));
    probe.addOnClickCallbackFromLTWH({}, 0, 0, 30, 10, ClickOptions::unexpanded());
    probe.addOnClickCallbackFromCenter({}, 50, 50);
    ASSERT_EQ(h.clickRegions.size(), 3u);
    // The rectangle (0, 0) to (30, 10) grows to (-5, -5) to (35, 15), and the translation of (10,
    // 20) then makes it (5, 15) to (45, 35). The corners run from the top left by way of the top
    // right.
    EXPECT_EQ(h.clickRegions[0].first->points,
              (QList<QPointF>{{5, 15}, {45, 15}, {45, 35}, {5, 35}}));
    EXPECT_EQ(h.clickRegions[0].first->clickId, QStringLiteral("a"));
    // Without the growth only the translation is applied.
    EXPECT_EQ(h.clickRegions[1].first->points,
              (QList<QPointF>{{10, 20}, {40, 20}, {40, 30}, {10, 30}}));
    // The centre (50, 50) moves to (60, 70), and the region reaches 15 from it on each side.
    EXPECT_EQ(h.clickRegions[2].first->points,
              (QList<QPointF>{{45, 55}, {75, 55}, {75, 85}, {45, 85}}));
}

TEST(Painter, AThrowEscapingTheStackUndoesOpenSavesAndResetsThePosition)
{
    RecordedErrors errors;
    PaintedChart chart(charttest::walk(300));
    DataHolder& h = chart.holder();
    // Scroll, zoom and candle width are all moved off their rest values, so that the reset after
    // the failure can be seen.
    h.scrollX = 140;
    h.scrollRemainder = 3;
    chart.style().candleWidth = 9;
    h.scaleX = 1.8;
    QPainter* active = nullptr;
    QImage image(960, 400, QImage::Format_ARGB32);
    QPainter p(&image);
    active = &p;
    // The hook is handed no painter and has to save on the one in use, which is why this test
    // paints with its own painter instead of chart.paint(). Neither save is restored before the
    // throw.
    h.onRender = [&] {
        h.canvasSave(*active);
        h.canvasSave(*active);
        throw std::runtime_error("render hook failed");
    };
    KLineChartPainter painter(&chart.controller, h);
    painter.paint(p, QSizeF(960, 400));
    ASSERT_EQ(errors.records.size(), 1u);
    // The message holds the count as it was before the undo, here the hook's two saves. The
    // counter itself is back at 0 by the time paint() returns.
    EXPECT_EQ(errors.records[0].context, QStringLiteral("绘制K线图异常, canvasSaveCount: 2"));
    EXPECT_EQ(errors.records[0].library, QStringLiteral("vidaz_orezo"));
    EXPECT_EQ(h.canvasSaveCount, 0);
    EXPECT_DOUBLE_EQ(h.translateX, 0);
    EXPECT_DOUBLE_EQ(h.scrollX, chart.style().klineChartDefaultOffset);
    EXPECT_DOUBLE_EQ(h.scaleX, 1.0);
    EXPECT_DOUBLE_EQ(chart.style().candleWidth, 5.0);
    // The next paint starts from the rest position without a new record.
    h.onRender = {};
    chart.paint();
    EXPECT_EQ(errors.records.size(), 1u);
    EXPECT_EQ(h.klineStartIndex, 0);
}

TEST(PaneStack, FixedAndAutomaticPaneHeights)
{
    PaintedChart chart(charttest::walk(300), [](KLineConfigMo& c) {
        c.secondaryIndicators->push_back(&SecondaryIndicatorEnum::macd);
        c.secondaryIndicators->push_back(&SecondaryIndicatorEnum::bomb);
    });
    chart.style().secondaryChartCount = 2;
    QImage image(960, 500, QImage::Format_ARGB32);
    QPainter p(&image);
    ChartRenderer stack(&chart.controller, chart.holder());
    stack.onDraw(p, QSizeF(960, 500));
    ASSERT_EQ(stack.renderers().size(), 3u);
    // These heights are fixed and do not stretch to the 500 on offer: the last pane ends at 356.
    EXPECT_DOUBLE_EQ(stack.renderers()[0]->size.height(), 250);
    // The selection is kept in sort order, which puts the capital-bomb pane first.
    EXPECT_DOUBLE_EQ(stack.renderers()[1]->size.height(), 36);
    EXPECT_DOUBLE_EQ(stack.renderers()[2]->size.height(), 70);
    // The panes follow one another: 250 + 36 + 70 = 356.
    EXPECT_DOUBLE_EQ(stack.renderers()[1]->paneTop, 250);
    EXPECT_DOUBLE_EQ(stack.renderers()[2]->paneTop, 286);

    PaintedChart automatic(charttest::walk(300), [](KLineConfigMo& c) {
        c.autoChartHeight = true;
        for (auto* e : {&SecondaryIndicatorEnum::macd, &SecondaryIndicatorEnum::kdj, &SecondaryIndicatorEnum::rsi})
            c.secondaryIndicators->push_back(e);
    });
    automatic.style().secondaryChartCount = 3;
    automatic.style().secondaryChartRatio = 0.2;
    automatic.style().screenHeight = 600;
    ChartRenderer autoStack(&automatic.controller, automatic.holder());
    autoStack.onDraw(p, QSizeF(960, 400.3));
    EXPECT_DOUBLE_EQ(autoStack.renderers()[0]->size.height(), 180);
    // The three lower panes share equally what the main pane leaves: (400 - 180) / 3 = 73.333. The
    // 0.3 in the given height is not shared out; with it each pane would get 73.433 and miss the
    // tolerance.
    EXPECT_NEAR(autoStack.renderers()[1]->size.height(), 73.333, 1e-3);
    EXPECT_DOUBLE_EQ(automatic.style().mainChartRealHeight, 180);
}

TEST(PaneStack, OnlyPanesWithARendererJoinTheStack)
{
    PaintedChart chart(charttest::walk(50), [](KLineConfigMo& c) {
        c.secondaryIndicators->push_back(&SecondaryOtherIndicatorEnum::fss);
        c.secondaryIndicators->push_back(&SecondaryIndicatorEnum::volume);
    });
    ChartRenderer stack(&chart.controller, chart.holder());
    // The panes exist once the stack is built, before any draw: the main one and the two selected.
    EXPECT_EQ(stack.renderers().size(), 3u);
    EXPECT_EQ(stack.getSpecialSecondaryChartCount(), 1);
    EXPECT_DOUBLE_EQ(stack.computeSpecialSecondaryChartHeight(), chart.style().secondaryChartHeight);
}

TEST(PaneStack, AnOutsideAxisShiftsTheScrollingContentByItsWidth)
{
    // Few bars: the load-more region sits left of the oldest one, inside the scroll.
    auto oldestRegionLeft = [](bool inside) {
        PaintedChart chart(charttest::walk(40), [inside](KLineConfigMo& c) { c.priceAxisInside = inside; });
        chart.holder().changeLoadMoreStatus(LoadStatusEnum::end);
        chart.style().priceAxisWidth = 60;
        // Both charts start from the same scroll position, so only the axis setting can move the
        // region.
        chart.holder().scrollX = chart.holder().scrollRemainder = 0;
        chart.paint();
        // Starts above any real coordinate, so the first region replaces it. points[0] is a
        // region's top left corner, so the minimum is the left edge of the leftmost region.
        double left = 1e9;
        for (const auto& [r, cb] : chart.holder().clickRegions)
            left = std::min(left, r->points[0].x());
        return std::pair(left, chart.holder().chartWidth);
    };
    const auto [inside, insideWidth] = oldestRegionLeft(true);
    const auto [outside, outsideWidth] = oldestRegionLeft(false);
    EXPECT_DOUBLE_EQ(insideWidth - outsideWidth, 60);
    // The content moves left by the same 60 that the chart loses in width.
    EXPECT_NEAR(inside - outside, 60, 1e-9);
}

TEST(Crosshair, HorizontalLineDrawsNearTheBodyAndTheMainPaneKeepsItsValue)
{
    PaintedChart chart(charttest::walk(300), [](KLineConfigMo& c) {
        c.secondaryIndicators->push_back(&SecondaryIndicatorEnum::macd);
    });
    chart.style().secondaryChartCount = 1;
    DataHolder& h = chart.holder();
    chart.paint();
    const double bodyTop = 0.15 + chart.style().mainChartHeaderHeight;
    // At 8 above the body the line still draws, and its value is held at the top of the price
    // range instead of running past it.
    h.hoverOffset = QPointF(400, bodyTop - 8);
    chart.paint();
    ASSERT_TRUE(h.crossValue.has_value());
    EXPECT_NEAR(*h.crossValue, h.mainHighest, 1e-9);

    // Cleared by hand, since a value left from the frame before could not be told from a new one.
    // At 12 above the body the pointer is too far away and no value is set.
    h.crossValue.reset();
    h.hoverOffset = QPointF(400, bodyTop - 12);
    chart.paint();
    EXPECT_FALSE(h.crossValue.has_value());

    // The main pane takes 250 from 0.15 down, and the MACD pane below it is 70 high, so 35 further
    // is its middle.
    h.hoverOffset = QPointF(400, 250.15 + 35); // inside the MACD pane
    chart.paint();
    ASSERT_TRUE(h.crossValue.has_value());
    EXPECT_DOUBLE_EQ(*h.crossValue, 0.0);
}

TEST(Crosshair, SnapsToTheBarAndReportsEachBarOnce)
{
    PaintedChart chart(charttest::walk(300));
    DataHolder& h = chart.holder();
    int reports = 0;
    LongPressDataMo last;
    h.onMouseHoverVerUpdate = [&](const LongPressDataMo& d) {
        ++reports;
        last = d;
    };
    chart.paint();
    // Slightly right of bar 3, so that the snap has a distance to correct.
    const double x = h.screenIndexToPhysicalLocX(3) + 1.2;
    h.hoverOffset = QPointF(x, 100);
    chart.paint();
    // Painting writes the snapped x back into the hover position itself.
    EXPECT_DOUBLE_EQ(h.hoverOffset.x(), h.screenIndexToPhysicalLocX(3));
    EXPECT_EQ(h.longPressCandle, h.candles[3]);
    // Bars are stored newest first, so the one before bar 3 in time is at index 4.
    EXPECT_EQ(last.preCandle, h.candles[4]);
    // This is 0.3 left of the bar, after 1.2 right of it, and the y differs too. The pointer has
    // moved but the bar has not, so no second report is due.
    h.hoverOffset = QPointF(x - 1.5, 101); // the same bar
    chart.paint();
    EXPECT_EQ(reports, 1);
    // Past the right end the crosshair holds to the newest bar, which is a change of bar and so is
    // reported.
    h.hoverOffset = QPointF(h.chartWidth + 50, 101); // right of the newest bar
    chart.paint();
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(h.longPressCandle, h.candles[0]);
    // A long press draws too, but only the hover is reported.
    h.hoverOffset = QPointF(-1, -1);
    h.longPressOffset = QPointF(x, 100);
    chart.paint();
    EXPECT_EQ(reports, 2);
    // The crossed bar does change from 0 to 3, so the unchanged count above is not just a repeat
    // of the same bar.
    EXPECT_EQ(h.longPressCandle, h.candles[3]);
}

TEST(Crosshair, CrossingTheOldestBarHasItselfAsPredecessor)
{
    PaintedChart chart(charttest::walk(20));
    DataHolder& h = chart.holder();
    LongPressDataMo last;
    h.onMouseHoverVerUpdate = [&](const LongPressDataMo& d) { last = d; };
    chart.paint();
    h.hoverOffset = QPointF(5, 100); // far left of the oldest bar
    chart.paint();
    EXPECT_EQ(last.candle, h.candles.back());
    // Nothing older exists at index 20, so the receiver gets the bar itself and not a null
    // predecessor.
    EXPECT_EQ(last.preCandle, h.candles.back());
}

TEST(Crosshair, APortraitDayChartOffersTheTimeshareButton)
{
    for (const bool landscape : {false, true}) {
        PaintedChart chart(charttest::walk(100), [](KLineConfigMo& c) { c.period = 5; });
        DataHolder& h = chart.holder();
        // The closing time is passed first: the session runs from 09:30 to 15:00.
        h.setupOpenCloseTime(QStringLiteral("15:00"), QStringLiteral("09:30"), 240);
        h.orientation = landscape ? Orientation::landscape : Orientation::portrait;
        int opened = 0;
        h.onViewTimeshar = [&](const LongPressDataMo& d) {
            ++opened;
            EXPECT_EQ(d.candle, h.candles[2]);
        };
        chart.paint();
        // The button belongs to the crossed bar, so a long press on bar 2 has to be painted before
        // the regions are read.
        h.longPressOffset = QPointF(h.screenIndexToPhysicalLocX(2), 120);
        chart.paint();
        const auto regions = regionsWithId(h, QStringLiteral("viewTimeshare"));
        if (landscape) {
            EXPECT_TRUE(regions.empty());
            continue;
        }
        ASSERT_EQ(regions.size(), 1u);
        // regionsWithId gives back only the rectangles, so the callback is looked up in the
        // holder's list and called as a tap would.
        for (const auto& [r, cb] : h.clickRegions)
            if (r->clickId == QLatin1String("viewTimeshare"))
                cb(*r, TapEvent{});
        // Shows that the handler ran at all; the check on its bar would otherwise pass by never
        // being reached.
        EXPECT_EQ(opened, 1);
    }
}

// Drawn lines on the chart: the bar/time geometry they are placed with, the editing gestures
// (synthetic handler calls over painted frames), the commands that start, finish and remove
// lines, and the renderers' choices, levels and tap regions.
#include "waituntil.h"
#include "paintedchart.h"

#include "candlegraph/gesture/klinegesturehandler.h"
#include "candlegraph/renderer/main/drawlinerenderers.h"
#include "corekit/clock.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace candlegraph;
using charttest::PaintedChart;

namespace {

// The axis keeps only the address of the list, so the list must outlive it. Width, scroll and slot
// size stay at their defaults, which is enough for the tests that map times to indexes.
DrawLineAxis axisOver(const CandleList& list, int period = 1)
{
    DrawLineAxis a;
    a.candles = &list;
    a.period = period;
    return a;
}

// A chart with a gesture handler, painted after every step as the element would. The steps
// are a finger's; the mouse's are in drawmouse_test.cpp.
struct Drawing {
    // The handler is built from pointers into the chart, so the chart must be declared first: it
    // is then constructed before the handler and destroyed after it.
    PaintedChart chart;
    KLineGestureHandler handler;
    int reports = 0;

    // The handler's repaint callback does nothing, because each step paints by itself. The pointer
    // kind is set before the first step, and one frame is painted so that the first gesture meets
    // a painted chart.
    explicit Drawing(const CandleList& bars = charttest::walk(300))
        : chart(bars), handler(&chart.controller, &chart.holder(), [](RepaintLevel) {})
    {
        chart.holder().lastPointerKind = PointerKind::touch;
        chart.controller.setOnDrawLineUpdateCallback([this] { ++reports; });
        chart.paint();
    }
    DataHolder& h() { return chart.holder(); }
    void frame() { chart.paint(); }
    void tap(QPointF at = {5, 5})
    {
        // The handler gets down, tap and up in this order, as from a real finger. The frame comes
        // last, so the next step meets the touch points and click regions of the new state.
        handler.onTapDown(TapEvent{at});
        handler.onTap(TapEvent{at});
        handler.onTapUp(TapEvent{at});
        frame();
    }
    // The press lands at the start point, and the single move reports the end position together
    // with the whole delta. The finger stays down afterwards, so a test can look at the line in
    // mid-drag and then has to call release().
    void drag(QPointF from, QPointF delta)
    {
        handler.onTapDown(TapEvent{from});
        MoveEvent e;
        e.position = from + delta;
        e.delta = delta;
        handler.onMoveUpdate(e);
        frame();
    }
    void release()
    {
        handler.onTapUp(TapEvent{});
        frame();
    }
    // A tool picked and stepped to the given state with the anchors where they fall.
    std::shared_ptr<DrawLineMo> start(DrawLineEnum kind)
    {
        // The controller appends the new record, so it is the last in the list. Its anchors are
        // empty until the frame places them on the middle bar at half height.
        chart.controller.addDrawLine(kind);
        frame();
        return h().drawLines.back();
    }
    // The chart may register regions of its own, so tests compare against this count instead of
    // zero. The copied list holds the same shared records, and the second frame registers their
    // regions again before returning.
    size_t regionsWithoutLines()
    {
        auto lines = h().drawLines;
        h().drawLines.clear();
        frame();
        const size_t n = h().clickRegions.size();
        h().drawLines = lines;
        frame();
        return n;
    }
};

} // namespace

TEST(DrawLineGeometry, TimesMapToIndexesInsideAndBeyondTheLoadedBars)
{
    const CandleList four = charttest::bars({100, 90, 80, 70});
    const DrawLineAxis a = axisOver(four);
    // Bars run from newest to oldest, so index 0 is time 100. The halfway times show no single
    // rounding rule: 95 goes to the newer neighbour, 85 and 75 to the older one. The table pins
    // exactly what the search returns.
    const std::pair<qint64, int> inside[] = {{95, 0}, {90, 1}, {85, 2}, {75, 3}, {100, 0}, {70, 3}};
    for (const auto& [time, index] : inside)
        EXPECT_EQ(a.findIndexByTimeExt(time), index) << time;

    // The bars are 10 apart. Time 130 is three steps newer than 100, hence -3; time 60 is three
    // steps older than index 1, hence 4. Negative indexes are virtual bars to the right of the
    // newest one.
    const CandleList two = charttest::bars({100, 90});
    const DrawLineAxis b = axisOver(two);
    EXPECT_EQ(b.findIndexByTimeExt(130), -3);
    EXPECT_EQ(b.findIndexByTimeExt(60), 4);
    EXPECT_EQ(b.findIndexByTimeExt(104), 0) << "rounded to the nearest virtual bar";
    EXPECT_EQ(b.indexToVirtualTime(-3), 130);
    EXPECT_EQ(b.indexToVirtualTime(4), 60);
    EXPECT_EQ(b.indexToVirtualTime(1), 90);

    const CandleList empty;
    // With no bars there is nothing to measure from, and the two lookups answer with the fixed
    // values -1 and 0.
    EXPECT_EQ(axisOver(empty).findIndexByTimeExt(100), -1);
    EXPECT_EQ(axisOver(empty).indexToVirtualTime(-5), 0);
}

TEST(DrawLineGeometry, TheIntervalComesFromTheTwoNewestBarsElseFromThePeriod)
{
    // A single bar gives no distance to measure, so period 4 supplies 3600 seconds. Index -2 is
    // then two hours after the bar's time of 1000.
    const CandleList one = charttest::bars({1000});
    const DrawLineAxis hour = axisOver(one, 4);
    EXPECT_EQ(hour.estimatePeriodInterval(), 3600);
    EXPECT_EQ(hour.indexToVirtualTime(-2), 1000 + 7200);
    // The period is a code and not a number of minutes: 2 stands for 300 seconds and 13 for 600.
    // The codes 22, 220 and 99 give the same 60 seconds as code 1.
    const std::pair<int, qint64> table[] = {{2, 300},       {3, 1800},     {5, 86400}, {6, 604800},
                                            {7, 2592000},   {8, 7776000},  {9, 31104000}, {13, 600},
                                            {14, 900},      {16, 7200},    {18, 14400}, {19, 21600},
                                            {20, 28800},    {21, 43200},   {1, 60},    {22, 60},
                                            {220, 60},      {99, 60}};
    for (const auto& [period, seconds] : table)
        EXPECT_EQ(DrawLineAxis::periodSeconds(period), seconds) << period;

    // Two newest bars at one time: no interval to step by.
    const CandleList same = charttest::bars({100, 100, 90});
    // The interval is 100 - 100 = 0, and dividing by it would fail. Times outside the bars
    // therefore stop at the nearest end, 500 at index 0 and 10 at index 2, and a virtual index
    // gets the newest bar's time.
    const DrawLineAxis s = axisOver(same);
    EXPECT_EQ(s.estimatePeriodInterval(), 0);
    EXPECT_EQ(s.findIndexByTimeExt(500), 0);
    EXPECT_EQ(s.findIndexByTimeExt(10), 2);
    EXPECT_EQ(s.indexToVirtualTime(-4), 100);
}

TEST(DrawLineGeometry, XAndIndexAreInversesOverEverySlot)
{
    // No candles are set, since the pixel mapping needs only these four values. The remainder of
    // 3.25 is no multiple of the slot, so an error in handling the scroll would show.
    DrawLineAxis a;
    a.chartWidth = 900;
    a.scrollRemainder = 3.25;
    a.startIndex = 40;
    a.candleRange = 6;
    for (int i = -5; i < 200; ++i) {
        const double x = a.indexToLocStaticX(i);
        EXPECT_EQ(a.locXToIndex(x), i);
        // A slot is 6 px wide and x is its centre, so 2.9 px to either side is still just inside
        // the half slot of 3 px.
        EXPECT_EQ(a.locXToIndex(x + 2.9), i);
        EXPECT_EQ(a.locXToIndex(x - 2.9), i);
    }
}

TEST(DrawLineGeometry, AnAnchorIsPlacedByBarAndPriceAndKeepsThePointersXWhileDragged)
{
    const CandleList bars = charttest::series(100);
    DrawLineAxis a = axisOver(bars);
    a.chartWidth = 600;
    a.candleRange = 6;
    a.visibleCount = 100;
    // The pane is 200 px high and runs from price 110 at the top to 90 at the bottom. A y of 50 is
    // therefore 110 - 50 / 200 * 20 = 105, and half the height is 100.
    const DrawAnchorInput drawing{200, 110, 90, true, false};

    // A new line: the middle bar, half the height, the price there.
    const DrawAnchor fresh = initPoint(a, drawing, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(fresh.index, 50);
    EXPECT_EQ(fresh.drawPoint, QPointF(a.indexToLocStaticX(50), 100));
    EXPECT_DOUBLE_EQ(fresh.yValue, 100);
    EXPECT_EQ(fresh.virtualTime, bars[50]->time);

    // Dragged: the point keeps the pointer's x, the draw point sits on the bar centre.
    const QPointF pointer(a.indexToLocStaticX(20) + 2, 50);
    // The pointer is 2 px off the centre of bar 20, less than half a slot, so the anchor belongs
    // to that bar while its point still differs from its draw point.
    const DrawAnchor dragged = initPoint(a, drawing, pointer, std::nullopt, std::nullopt);
    EXPECT_EQ(dragged.index, 20);
    EXPECT_EQ(dragged.point, pointer);
    EXPECT_EQ(dragged.drawPoint.x(), a.indexToLocStaticX(20));
    EXPECT_DOUBLE_EQ(dragged.yValue, 105);
    // The next frame has the time again and moves the point onto the bar centre too.
    const DrawAnchor next = initPoint(a, drawing, dragged.point, dragged.yValue, dragged.virtualTime);
    EXPECT_EQ(next.point, next.drawPoint);

    // Finished: placed by its time and keeps its price even off the pane's grid.
    const DrawAnchorInput finished{200, 110, 90, false, true};
    // The point (1, 1) has no influence on a finished line: the index comes from the time of bar
    // 10, and the price is returned to the last digit.
    const DrawAnchor done = initPoint(a, finished, QPointF(1, 1), 100.123456789, bars[10]->time);
    EXPECT_EQ(done.index, 10);
    EXPECT_EQ(done.yValue, 100.123456789);
    // A finished line without a time cannot be placed, and that is a logic error instead of a
    // silent fallback to the point. Code that clears the time of a finished line must let it be
    // placed in drawing mode first.
    EXPECT_THROW((void)initPoint(a, finished, QPointF(1, 1), 100.0, std::nullopt), std::logic_error);
}

TEST(DrawLineGeometry, ALineOnAVirtualBarKeepsItsTimeAndLandsOnTheRealBarWhenItArrives)
{
    const qint64 newest = 1'700'000'000;
    Drawing d(charttest::series(200, newest));
    auto line = std::make_shared<DrawLineMo>(DrawLineEnum::verticalLine);
    line->status = 3;
    // The bars are a minute apart, so this time lies two slots to the right of the newest bar, at
    // index -2.
    line->beginTime = newest + 120;
    line->beginYValue = 100.0;
    line->beginPoint = QPointF(0, 0);
    d.h().drawLines.push_back(line);
    d.frame();
    // The expected x is computed on a separate axis filled from the holder, with just the fields
    // that the pixel mapping reads.
    DrawLineAxis a;
    a.chartWidth = d.h().chartWidth;
    a.scrollRemainder = d.h().scrollRemainder;
    a.startIndex = d.h().startIndex;
    a.candleRange = d.h().candleRange();
    EXPECT_EQ(line->beginTime, newest + 120);
    EXPECT_DOUBLE_EQ(line->beginDrawPoint->x(), a.indexToLocStaticX(-2));

    d.chart.controller.addOrUpdate(charttest::bar(newest + 60));
    d.chart.controller.addOrUpdate(charttest::bar(newest + 120));
    d.frame();
    // New bars can shift the view, so the start index and the remainder are read again. The line's
    // time is now that of the newest bar, at index 0.
    a.startIndex = d.h().startIndex;
    a.scrollRemainder = d.h().scrollRemainder;
    EXPECT_EQ(line->beginTime, newest + 120);
    EXPECT_DOUBLE_EQ(line->beginDrawPoint->x(), a.indexToLocStaticX(0));
}

TEST(DrawLineEditing, TapsStepAToolThroughItsStatesAndTheBoardComesAtTwo)
{
    Drawing d;
    auto trend = d.start(DrawLineEnum::trendLine);
    EXPECT_TRUE(trend->isEdit);
    EXPECT_TRUE(d.h().isDrawMode);
    // The list starts with the state before any tap, so three taps give 0, 1, 2, 3.
    std::vector<int> states{trend->status};
    for (int i = 0; i < 3; ++i) {
        d.tap();
        states.push_back(trend->status);
        EXPECT_EQ(d.h().isShowDrawBoard, trend->status == 2);
    }
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(d.h().isDrawMode);
    EXPECT_FALSE(trend->isEdit);

    auto horizontal = d.start(DrawLineEnum::horizontalLine);
    d.tap();
    EXPECT_EQ(horizontal->status, 2);
    d.tap();
    EXPECT_EQ(horizontal->status, 3);

    // The dashes of 2 and 2 come from starting the line through the controller; a bare record of
    // this kind has 0 for both.
    auto fib = d.start(DrawLineEnum::fibonacciLine);
    EXPECT_EQ(fib->size, 1.0);
    EXPECT_EQ(fib->step, 2.0);
    EXPECT_EQ(fib->span, 2.0);
    EXPECT_EQ(trend->step, 0.0);
}

TEST(DrawLineEditing, DragsMoveTheWholeLineOrTheGrabbedAnchorAndNeverScroll)
{
    Drawing d;
    auto line = d.start(DrawLineEnum::trendLine);
    d.tap(); // placing the end anchor
    // Both anchors start on the middle bar, so the end has to be pulled away before a press can
    // miss both. While the end anchor is being placed, a drag from anywhere moves it, even from
    // the corner at (5, 5).
    d.drag({5, 5}, {-120, 60});
    d.release();
    d.tap(); // placed and selected
    ASSERT_EQ(line->status, 2);
    const double scroll = d.h().scrollX;
    const QPointF b0 = *line->beginDrawPoint, e0 = *line->endDrawPoint;
    // Draw points sit on bar centres, so a drag of 30 px may land up to one slot off in x. In y
    // there is no grid and the move is exact.
    const double slot = d.h().candleRange();
    ASSERT_GT(std::abs(b0.x() - e0.x()), 100);

    // Away from both anchors: the whole line, by whole bars and the pointer's y.
    const QPointF middle = (*line->beginTouchPoint + *line->endTouchPoint) / 2;
    d.drag(middle, {30, -10});
    EXPECT_NEAR(line->beginDrawPoint->x() - b0.x(), 30, slot);
    EXPECT_NEAR(line->endDrawPoint->x() - e0.x(), 30, slot);
    EXPECT_NEAR(line->beginDrawPoint->y() - b0.y(), -10, 1e-9);
    d.release();

    // Within 22.5 px of the begin anchor: that anchor only.
    const QPointF b1 = *line->beginDrawPoint, e1 = *line->endDrawPoint;
    // The press decides which anchor is held. The move ends at (-25, 35) from the anchor's old
    // place, outside the square, and still moves that anchor alone.
    d.drag(*line->beginTouchPoint + QPointF(15, 15), {-40, 20});
    EXPECT_NEAR(line->beginDrawPoint->x() - b1.x(), -40, slot);
    EXPECT_EQ(*line->endDrawPoint, e1);
    d.release();
    // Just outside that square the whole line moves again.
    const QPointF b2 = *line->beginDrawPoint, e2 = *line->endDrawPoint;
    d.drag(*line->beginTouchPoint + QPointF(23, 0), {12, 0});
    EXPECT_NE(*line->endDrawPoint, e2);
    EXPECT_NE(*line->beginDrawPoint, b2);
    d.release();

    EXPECT_EQ(d.h().scrollX, scroll);
}

TEST(DrawLineEditing, TapUpSnapsEveryPointOntoItsDrawPoint)
{
    Drawing d;
    auto line = d.start(DrawLineEnum::horizontalLine);
    // 33.3 px is meant to fall between bar centres, and the assertion makes sure the snap below
    // has something to do.
    d.drag({5, 5}, {-33.3, 12});
    ASSERT_NE(line->beginPoint->x(), line->beginDrawPoint->x()) << "the pointer's x is kept while dragging";
    // The handler is called directly and not through release(), because the frame painted there
    // would also pull the point onto the bar centre and hide whether the tap up did it.
    d.handler.onTapUp(TapEvent{});
    EXPECT_EQ(*line->beginPoint, *line->beginDrawPoint);
    EXPECT_FALSE(line->isTouchBegin);
    EXPECT_FALSE(line->isTouchEnd);
}

TEST(DrawLineEditing, ABurstOfDragsReportsOnceHalfASecondAfterTheLast)
{
    Drawing d;
    auto line = d.start(DrawLineEnum::horizontalLine);
    d.tap();
    ASSERT_EQ(line->status, 2);
    // The tap into state 2 has started the debouncer as well. Its report has to arrive first, or
    // it would be counted with the burst.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.reports == 1; }, 1500)) << "the tap into state 2 reports";
    // The pauses of 120 ms are shorter than the half second of quiet the debouncer waits for, so
    // each drag puts the report off again.
    for (int i = 0; i < 4; ++i) {
        d.drag({5, 5}, {0, 3});
        QTest::qWait(120);
    }
    EXPECT_EQ(d.reports, 1);
    EXPECT_TRUE(d.handler.drawLineUpdateDebouncer().isPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.reports == 2; }, 1500));
    PASS_TIMERS_OF(600);
    EXPECT_EQ(d.reports, 2);
}

TEST(DrawLineEditing, ATapOnAFinishedLineSelectsItAgain)
{
    Drawing d;
    auto line = d.start(DrawLineEnum::horizontalLine);
    d.tap();
    d.tap();
    ASSERT_EQ(line->status, 3);
    // A horizontal line can be tapped far from its anchor, here 200 px to the right. The tap takes
    // the line from 3 back to 2, without passing through placing again.
    d.tap(*line->beginTouchPoint + QPointF(200, 0));
    EXPECT_EQ(line->status, 2);
    EXPECT_TRUE(line->isEdit);
    EXPECT_TRUE(d.h().isDrawMode);
    EXPECT_TRUE(d.h().isShowDrawBoard);
}

// Two lines started without a drag are equal by value, so the controller has to find the record by
// pointer. A search by equality would remove the first line instead of the selected one.
TEST(DrawLineCommands, DeletingTheSelectedLineRemovesThatVeryRecord)
{
    Drawing d;
    auto first = d.start(DrawLineEnum::horizontalLine);
    d.tap();
    d.tap();
    auto second = d.start(DrawLineEnum::horizontalLine);
    d.tap();
    ASSERT_EQ(second->status, 2);
    ASSERT_TRUE(*first == *second) << "both start on the middle bar at half height";
    d.chart.controller.removeDrawLine(d.h().findDrawEditLine());
    ASSERT_EQ(d.h().drawLines.size(), 1u);
    EXPECT_EQ(d.h().drawLines[0], first);
    EXPECT_FALSE(d.h().isDrawMode);
    EXPECT_FALSE(d.h().isShowDrawBoard);
    EXPECT_EQ(d.h().findDrawEditLine(), nullptr);

    // A record that is not in the list changes nothing but still leaves drawing mode.
    d.h().isDrawMode = true;
    // The copy equals the remaining line by value but is another object, so the list keeps its one
    // record.
    d.chart.controller.removeDrawLine(std::make_shared<DrawLineMo>(*first));
    EXPECT_EQ(d.h().drawLines.size(), 1u);
    EXPECT_FALSE(d.h().isDrawMode);
}

TEST(DrawLineCommands, FinishingPendingDrawingDropsOnlyTheUnfinishedRecords)
{
    Drawing d;
    auto done = d.start(DrawLineEnum::horizontalLine);
    d.tap();
    d.tap();
    auto pending = d.start(DrawLineEnum::trendLine);
    // The pending line equals the finished one by value. Starting the third tool must drop the
    // pending record by its state and leave its equal in place.
    ASSERT_EQ(pending->status, 0);
    ASSERT_TRUE(*pending == *done);
    auto selected = d.start(DrawLineEnum::verticalLine);
    EXPECT_EQ(d.h().drawLines, (std::vector<std::shared_ptr<DrawLineMo>>{done, selected}));
    d.tap();
    ASSERT_EQ(selected->status, 2);

    // Hiding also finishes the line that is still selected: it goes from 2 to 3 and leaves edit
    // state along with being hidden. No record is dropped, since neither was left in the middle of
    // placing.
    d.chart.controller.showDrawLine(false);
    EXPECT_EQ(d.h().drawLines.size(), 2u);
    for (const auto& l : d.h().drawLines) {
        EXPECT_EQ(l->status, 3);
        EXPECT_FALSE(l->isEdit);
        EXPECT_TRUE(l->isHidden);
    }
    EXPECT_FALSE(d.h().isDrawMode);
    d.chart.controller.showDrawLine(true);
    EXPECT_FALSE(done->isHidden);

    // This line is still in state 0, so clearing the unfinished ones brings the count from three
    // back to two.
    d.start(DrawLineEnum::fibonacciLine);
    d.chart.controller.clearDrawLinesNoComplete();
    EXPECT_EQ(d.h().drawLines.size(), 2u);
    d.h().aiDraws->push_back(AiDrawMo{});
    d.chart.controller.clearDrawLinesAndAi();
    EXPECT_TRUE(d.h().drawLines.empty());
    EXPECT_TRUE(d.h().aiDraws->empty());
}

TEST(DrawLineRenderers, OnlyAFinishedShownLineWithExtentRegistersARegion)
{
    Drawing d;
    const size_t base = d.regionsWithoutLines();
    auto line = d.start(DrawLineEnum::trendLine);
    // The check comes before the tap, so the loop covers states 0 and 1, and state 2 is checked
    // after it.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(d.h().clickRegions.size(), base) << "state " << line->status;
        d.tap();
    }
    EXPECT_EQ(d.h().clickRegions.size(), base) << "state 2";
    d.tap();
    ASSERT_EQ(line->status, 3);
    // Both anchors on the middle bar: the band has no direction and nothing to tap.
    ASSERT_EQ(*line->beginDrawPoint, *line->endDrawPoint);
    EXPECT_EQ(d.h().clickRegions.size(), base);
    DrawTrendLineRenderer coincident(&d.chart.controller, d.h(), line, nullptr);
    EXPECT_FALSE(coincident.onCreateClickAreaPath());

    // Moving the point alone would have no effect, since a finished line is placed by its time and
    // price. Both are cleared, and one frame in drawing mode derives them from the new point;
    // outside that mode a missing time would throw.
    line->endPoint = *line->endPoint + QPointF(-80, 30);
    line->endTime.reset();
    line->endYValue.reset();
    d.h().isDrawMode = true; // placed from the point once, as an edit does
    d.frame();
    d.h().isDrawMode = false;
    d.frame();
    ASSERT_EQ(d.h().clickRegions.size(), base + 1);
    // A band is built along the line's direction, and a length of zero would give NaN corners. The
    // region must hold finite points only.
    for (const QPointF& p : d.h().clickRegions.back().first->points)
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));

    line->isHidden = true;
    d.frame();
    EXPECT_EQ(d.h().clickRegions.size(), base);
}

TEST(DrawLineRenderers, AHiddenLineDrawsNothing)
{
    Drawing d;
    // The image without lines is the reference. The finished line must change it and the hidden
    // one must give it back pixel for pixel.
    const QImage bare = d.chart.paint();
    auto line = d.start(DrawLineEnum::horizontalLine);
    d.tap();
    d.tap();
    EXPECT_NE(d.chart.paint(), bare);
    line->isHidden = true;
    EXPECT_EQ(d.chart.paint(), bare);
}

TEST(DrawLineRenderers, TheAreaLeavesTheHeaderAndTheTimeStrip)
{
    Drawing d;
    d.chart.style().mainChartHeaderHeight = 25;
    auto line = std::make_shared<DrawLineMo>(DrawLineEnum::horizontalLine);
    DrawHorizontalLineRenderer r(&d.chart.controller, d.h(), line, nullptr);
    r.onInit(QSizeF(600, 300), QSizeF(600, 300));
    QImage image(600, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    r.onDraw(p, QSizeF(600, 300));
    // Of the 300 px, the header takes 25 and the time strip 24, which leaves 251. The new line
    // starts at half of that, 125.5, and not at half of the full height.
    EXPECT_EQ(r.size, QSizeF(600, 251));
    EXPECT_DOUBLE_EQ(line->beginDrawPoint->y(), 125.5);
}

TEST(DrawLineRenderers, AFinishedOutlineWhollyAboveOrBelowThePaneIsDropped)
{
    const QSizeF area(600, 251);
    // The y values count from the top of the area, so the header of 25 px reaches up to -25. A
    // band ending at -30 is beyond it, while one ending at -20 still touches it. The band from
    // -100 to 300 has no corner inside but crosses the pane, so it must be kept.
    auto band = [](double y0, double y1) { return ClickOutline{QPointF(0, y0), QPointF(9, y0), QPointF(9, y1), QPointF(0, y1)}; };
    EXPECT_TRUE(BaseDrawLineRenderer::isAllPointsOutsideVerticalBounds(band(-60, -30), area, 25));
    EXPECT_FALSE(BaseDrawLineRenderer::isAllPointsOutsideVerticalBounds(band(-40, -20), area, 25));
    EXPECT_TRUE(BaseDrawLineRenderer::isAllPointsOutsideVerticalBounds(band(252, 300), area, 25));
    EXPECT_FALSE(BaseDrawLineRenderer::isAllPointsOutsideVerticalBounds(band(-100, 300), area, 25));
}

TEST(DrawLineRenderers, ALineBeforeTheOldestLoadedBarGetsTheEmptyRendererUntilOlderBarsArrive)
{
    const qint64 newest = 1'700'000'000;
    Drawing d(charttest::series(100, newest));
    const qint64 oldest = d.h().candles.back()->time;
    auto trend = std::make_shared<DrawLineMo>(DrawLineEnum::trendLine);
    trend->beginTime = oldest - 600;
    trend->endTime = newest;
    auto vertical = std::make_shared<DrawLineMo>(DrawLineEnum::verticalLine);
    vertical->beginTime = oldest;
    // The renderer is chosen anew on each call from the bars loaded at that moment, so the same
    // record can give different kinds before and after the older bars arrive.
    auto kind = [&](const std::shared_ptr<DrawLineMo>& l) {
        return makeDrawLineRenderer(&d.chart.controller, d.h(), l, nullptr);
    };
    EXPECT_TRUE(dynamic_cast<DrawEmptyRenderer*>(kind(trend).get()));
    EXPECT_TRUE(dynamic_cast<DrawVerticalLineRenderer*>(kind(vertical).get()));
    // This line has no times yet, and that does not count as lying before the oldest bar.
    auto fib = std::make_shared<DrawLineMo>(DrawLineEnum::fibonacciLine);
    const auto fibRenderer = kind(fib);
    ASSERT_TRUE(dynamic_cast<DrawFibonacciLineRenderer*>(fibRenderer.get()));
    EXPECT_EQ(dynamic_cast<DrawFibonacciLineRenderer*>(fibRenderer.get())->levels().size(), 10u);

    // The added bars continue directly before the oldest one and reach past the line's begin, 600
    // seconds back. The record itself is not changed.
    d.chart.controller.addData(charttest::series(20, oldest - 60));
    EXPECT_TRUE(dynamic_cast<DrawTrendLineRenderer*>(kind(trend).get()));
    EXPECT_FALSE(dynamic_cast<DrawEmptyRenderer*>(kind(trend).get()));

    // With no bars at all, even the vertical line that had its own renderer above gets the empty
    // one.
    PaintedChart none({});
    EXPECT_TRUE(dynamic_cast<DrawEmptyRenderer*>(
        makeDrawLineRenderer(&none.controller, none.holder(), vertical, nullptr).get()));
}

TEST(DrawLineRenderers, FibonacciLevelsRunFromTheEndAnchorOutPastTheBegin)
{
    const double ratios[] = {0, 0.236, 0.382, 0.5, 0.618, 0.786, 1, 1.618, 2.618, 3.618};
    const char* labels[] = {"0.0", "0.236", "0.382", "0.5", "0.618", "0.786", "1.0", "1.618", "2.618", "3.618"};
    ASSERT_EQ(fibonacciLevels().size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(fibonacciLevels()[i].ratio, ratios[i]);
        EXPECT_EQ(DrawFibonacciLineRenderer::levelText(ratios[i], QStringLiteral("2345.10")),
                  QString::fromLatin1(labels[i]) + QStringLiteral("(2345.10)"));
    }
    EXPECT_EQ(toString(LevelEnum::l0618), "_LevelEnum.l0618");
    // Begin at a low (y 200), end at a high (y 100).
    EXPECT_EQ(DrawFibonacciLineRenderer::levelY(200, 100, 0), 100);
    EXPECT_EQ(DrawFibonacciLineRenderer::levelY(200, 100, 1), 200);
    // The y of a level is the end anchor's plus the ratio times the way to the begin: 100 + 0.5 *
    // 100 = 150. At 1.618 it is 261.8, beyond the begin at 200.
    EXPECT_DOUBLE_EQ(DrawFibonacciLineRenderer::levelY(200, 100, 0.5), 150);
    EXPECT_DOUBLE_EQ(DrawFibonacciLineRenderer::levelY(200, 100, 1.618), 261.8);
}

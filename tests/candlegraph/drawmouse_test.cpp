// Drawing lines with the mouse on a shown chart, through Qt mouse events: clicks place the
// anchors where they are, a drag moves what it starts on, and the drawing board comes up off
// the indicator legends.
#include "chartfixture.h"
#include "waituntil.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/gesture/klinegesturedetector.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/renderer/main/drawlinegeometry.h"
#include "candlegraph/widget/drawboardwidget.h"
#include "candlegraph/widget/klinechartwidget.h"
#include "corekit/clock.h"

#include "testenv.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using candlegraph::DataHolder;
using candlegraph::DrawLineEnum;
using candlegraph::DrawLineMo;

// An anchor in the chart's own terms.
struct BarPrice {
    // The time of the bar the anchor sits on, so two points within the same bar compare equal.
    qint64 time = 0;
    double price = 0;
};

// A chart driven by real Qt mouse events sent to its body, so the gesture detector with its
// double-tap and long-press timing takes part. Points passed to click(), hover() and drag() are in
// the body widget's own coordinates.
struct MouseChart {
    candlegraph::KLineChartController controller;
    std::unique_ptr<candlegraph::KLineChartWidget> widget;
    // Added to the real time and never reduced, so the clock the chart sees doesn't run backwards
    // during a test.
    qint64 skewMs = 0;

    explicit MouseChart(const std::function<void(candlegraph::KLineConfigMo&)>& configure = {})
    {
        auto c = std::make_shared<candlegraph::KLineConfigMo>();
        c->mainChartType = candlegraph::MainChartTypeEnum::candle;
        c->period = 1;
        c->fullCode = QStringLiteral("XAUUSD.FXCM");
        c->autoChartHeight = true;
        // The default argument is an empty function, and calling that would throw.
        if (configure)
            configure(*c);
        // The tap detector reads this clock: a test steps it past the double-tap interval.
        corekit::Clock::setSource([this] { return QDateTime::currentDateTime().addMSecs(skewMs); });
        // Built after the clock source is in place and after the config is complete, so the widget
        // starts with both.
        widget = std::make_unique<candlegraph::KLineChartWidget>(c, &controller);
        controller.setData(charttest::walk(300));
        widget->resize(800, 500);
        widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        widget->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return h().resourceHolder->isLoaded; }, 2000));
        settle();
    }
    // The clock source captures this object, so it is removed before the members go. Left in
    // place, it would read skewMs from a chart that no longer exists in the next test that asks
    // for the time.
    ~MouseChart() { corekit::Clock::setSource({}); }
    // The clock source holds this object's address, so a chart can be neither copied nor, as a
    // result of these two lines, moved.
    MouseChart(const MouseChart&) = delete;
    MouseChart& operator=(const MouseChart&) = delete;
    DataHolder& h() { return controller.dataHolder(); }
    // The next press is a new tap, not the second of a double tap.
    void pastDoubleTap() { skewMs += candlegraph::KLineGestureDetector::kDoubleTapMs; }
    QWidget* body() const { return widget->body(); }
    void settle()
    {
        QTest::qWait(20);
        widget->flushFrame();
        QTest::qWait(20);
    }
    std::shared_ptr<DrawLineMo> choose(DrawLineEnum kind)
    {
        controller.addDrawLine(kind);
        settle();
        // The shared pointer is to the line the chart itself works on, so a test can keep it and
        // watch status and anchors change with each event.
        return h().drawLines.back();
    }
    // held: the button stays down until the long press has begun.
    void click(QPoint at, bool held = false)
    {
        QTest::mousePress(body(), Qt::LeftButton, {}, at);
        if (held) {
            // The wait falls between press and release, so the long-press timer can fire while the
            // button is still down.
            EXPECT_TRUE(testkit::passTimersOf(candlegraph::KLineGestureDetector::kLongPressMs));
        }
        QTest::mouseRelease(body(), Qt::LeftButton, {}, at);
        settle();
    }
    void hover(QPoint at)
    {
        // Built by hand so that no button is reported as pressed, which is what sets a hover apart
        // from a drag. sendEvent() delivers it before returning.
        QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(body()->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(body(), &e);
        settle();
    }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(body(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 5; ++i) {
            // Multiplying before dividing makes the last step land exactly on the target. For a
            // distance of 12 the steps are 2, 5, 7, 10 and 12, as QPoint rounds its division.
            // Settling after each one makes the chart handle the drag as a series of moves rather
            // than a single jump.
            QTest::mouseMove(body(), from + (to - from) * i / 5);
            settle();
        }
        QTest::mouseRelease(body(), Qt::LeftButton, {}, to);
        settle();
    }
    // Reads the holder's state at the moment of the call. Scrolling changes the start index and
    // the remainder, so an axis shouldn't be kept across events; it also just points at the
    // holder's candles and doesn't own them.
    candlegraph::DrawLineAxis axis()
    {
        candlegraph::DrawLineAxis a;
        a.candles = &h().candles;
        a.chartWidth = h().chartWidth;
        a.scrollRemainder = h().scrollRemainder;
        a.startIndex = h().startIndex;
        a.candleRange = h().candleRange();
        a.visibleCount = h().visibleCount;
        a.period = h().period;
        return a;
    }
    // The centre of a visible bar's slot at a fraction of the main body's height.
    QPoint onBar(int visibleSlot, double heightFraction)
    {
        // Slots count from the first visible bar, so slot 0 is startIndex itself.
        const double x = axis().indexToLocStaticX(h().startIndex + visibleSlot);
        // 0 is the top edge of the main body and 1 its bottom edge. The body's top is added
        // because the result is a point in the view.
        const double y = h().mainBodyTop + h().mainBodySize.height() * heightFraction;
        // Rounding to whole pixels moves the point by up to half a pixel, so the tests get their
        // expected prices by passing this point to under(), not from the fraction.
        return QPoint(int(std::lround(x)), int(std::lround(y)));
    }
    // The bar and price under a chart-view point; origin is the drawing area's top-left.
    BarPrice under(QPointF view, QPointF origin)
    {
        const candlegraph::DrawLineAxis a = axis();
        const double y = view.y() - origin.y();
        const double hi = h().mainHighest, lo = h().mainLowest;
        // Price falls evenly from the highest at y = 0 to the lowest at the body's full height.
        // With 110 and 100 over 200 pixels, y = 50 gives 110 - 10 * 50 / 200 = 107.5.
        return {a.indexToVirtualTime(a.locXToIndex(view.x() - origin.x())),
                hi - (hi - lo) * y / h().mainBodySize.height()};
    }
    // A line already placed on two visible bars at fractions of the body's height, selected.
    std::shared_ptr<DrawLineMo> selected(DrawLineEnum kind, int beginSlot, double beginFraction, int endSlot,
                                         double endFraction)
    {
        // Sets the line up directly, without mouse events, so a test of moving doesn't depend on
        // placing working.
        auto line = std::make_shared<DrawLineMo>(kind);
        const double hi = h().mainHighest, lo = h().mainLowest;
        // The slot is added to startIndex and used as an index without a check, so both slots must
        // name bars that are loaded.
        line->beginTime = h().candles[size_t(h().startIndex + beginSlot)]->time;
        line->beginYValue = hi - (hi - lo) * beginFraction;
        line->endTime = h().candles[size_t(h().startIndex + endSlot)]->time;
        line->endYValue = hi - (hi - lo) * endFraction;
        // Status 2 and the edit flag on the line belong together with the draw mode and board
        // flags on the holder below: between them they make up the state of a selected line.
        line->status = 2;
        line->isEdit = true;
        h().drawLines.push_back(line);
        h().isDrawMode = true;
        h().isShowDrawBoard = true;
        // The line was pushed into the holder behind the controller's back, so a rebuild is asked
        // for. The settle after it lets the line's touch and draw points be filled in, which the
        // callers read.
        controller.rebuild();
        settle();
        return line;
    }
    // One pixel of height in price.
    double pixelPrice() { return (h().mainHighest - h().mainLowest) / h().mainBodySize.height(); }
};

// An anchor that isn't set reads as -1 for both time and price, so a comparison with a real bar
// fails with a message instead of reading an empty optional.
BarPrice beginOf(const DrawLineMo& l) { return {l.beginTime.value_or(-1), l.beginYValue.value_or(-1)}; }
BarPrice endOf(const DrawLineMo& l) { return {l.endTime.value_or(-1), l.endYValue.value_or(-1)}; }

// The same anchor is held twice, once in the view and once relative to the drawing area, and the
// difference is where that area starts. Touch (240, 130) and draw (240, 100) give (0, 30). Both
// points must be set.
QPointF originOf(const DrawLineMo& l) { return *l.beginTouchPoint - *l.beginDrawPoint; }

void expectAt(const BarPrice& actual, const BarPrice& expected, double tolerance, const char* what)
{
    // The time has to match exactly, so an anchor one bar off fails however close its price is.
    // The price may differ by the tolerance.
    EXPECT_EQ(actual.time, expected.time) << what;
    EXPECT_NEAR(actual.price, expected.price, tolerance) << what;
}

} // namespace

TEST(MouseDrawing, ChoosingAToolPlacesNoPointAndNeitherDoesAHover)
{
    MouseChart chart;
    const auto line = chart.choose(DrawLineEnum::trendLine);
    ASSERT_TRUE(chart.h().isDrawMode);
    // Checks the anchor in all its forms, as pixel points and as a bar time, so that a leftover in
    // one of them is noticed too.
    auto nothingPlaced = [&](const char* after) {
        EXPECT_EQ(line->status, 0) << after;
        EXPECT_FALSE(line->beginPoint) << after;
        EXPECT_FALSE(line->beginDrawPoint) << after;
        EXPECT_FALSE(line->beginTouchPoint) << after;
        EXPECT_FALSE(line->beginTime) << after;
    };
    nothingPlaced("choosing the tool");
    chart.hover(chart.onBar(20, 0.5));
    nothingPlaced("a hover");
}

// A drag draws the line being placed: the press is its first anchor, the release its second,
// and the chart stays where it is. After one click, a drag places the second anchor.
TEST(MouseDrawing, ADragDrawsTheLineFromThePressToTheRelease)
{
    for (const bool clickFirst : {false, true}) {
        SCOPED_TRACE(clickFirst ? "click, then drag" : "one drag");
        MouseChart chart;
        const auto line = chart.choose(DrawLineEnum::trendLine);
        const QPoint from = chart.onBar(30, 0.3);
        // The release is to the left of the press, so the begin anchor is later in time than the
        // end. This shows that the anchors keep the order of the gesture and aren't sorted by
        // time.
        const QPoint to = chart.onBar(10, 0.7);
        const QPointF bodyOrigin(0, chart.h().mainBodyTop);
        // Both expected anchors are worked out before the drag, from the axis as it was when the
        // points were chosen.
        const BarPrice wantBegin = chart.under(from, bodyOrigin);
        const BarPrice wantEnd = chart.under(to, bodyOrigin);
        const double scroll = chart.h().scrollX;
        if (clickFirst) {
            chart.click(from);
            ASSERT_EQ(line->status, 1);
            chart.pastDoubleTap(); // the press starts a drag
            // The press is at slot 20 but the end is expected at slot 10: with the first anchor
            // already placed, it is the release that counts.
            chart.drag(chart.onBar(20, 0.5), to);
        } else {
            chart.drag(from, to);
        }
        // Compared without a tolerance, so even a part of a pixel of scrolling fails.
        EXPECT_EQ(chart.h().scrollX, scroll) << "a drag while placing never scrolls";
        ASSERT_EQ(line->status, 2) << "placed and selected";
        chart.settle();
        expectAt(beginOf(*line), wantBegin, chart.pixelPrice(), "begin");
        expectAt(endOf(*line), wantEnd, chart.pixelPrice(), "end");
    }
}

TEST(MouseDrawing, EachClickPlacesTheNextAnchorWhereItIs)
{
    struct Row {
        const char* name;
        DrawLineEnum kind;
        bool apart; // false: the second click comes within the double-tap interval
        bool held;  // each button is held past the long press
    } rows[] = {
        {"two quick clicks", DrawLineEnum::trendLine, false, false},
        {"two clicks apart", DrawLineEnum::trendLine, true, false},
        {"two slow clicks", DrawLineEnum::fibonacciLine, true, true},
        {"one click", DrawLineEnum::horizontalLine, false, false},
    };
    for (const Row& row : rows) {
        // Each row gets a new chart, so no line, clock skew or tap from the row before carries
        // over.
        MouseChart chart;
        const auto line = chart.choose(row.kind);
        const QPoint first = chart.onBar(12, 0.3);
        const QPoint second = chart.onBar(60, 0.75);
        const QPointF bodyOrigin(0, chart.h().mainBodyTop);
        const BarPrice firstAt = chart.under(first, bodyOrigin);
        const BarPrice secondAt = chart.under(second, bodyOrigin);
        const double tolerance = chart.pixelPrice();

        chart.click(first, row.held);
        // A line with one anchor is finished by its first click. Its end anchor isn't looked at,
        // and the rest of the loop, which places a second one, is skipped.
        if (!candlegraph::hasTwoAnchors(row.kind)) {
            EXPECT_EQ(line->status, 2) << row.name;
            expectAt(beginOf(*line), firstAt, tolerance, row.name);
            EXPECT_TRUE(chart.widget->drawBoard()) << row.name;
            continue;
        }
        EXPECT_EQ(line->status, 1) << row.name;
        // The first anchor is checked again after each later step, so a click or hover that moves
        // it along with the second is caught.
        expectAt(beginOf(*line), firstAt, tolerance, row.name);
        // The second anchor follows the mouse until it is clicked.
        const QPoint passing = chart.onBar(40, 0.5);
        chart.hover(passing);
        // Between the clicks the end anchor already holds a time and price under the mouse, though
        // the status is still 1.
        expectAt(endOf(*line), chart.under(passing, bodyOrigin), tolerance, row.name);
        if (row.apart)
            chart.pastDoubleTap();
        // In the quick row the clock hasn't been stepped, so this click may count as the second of
        // a double tap and must still place the anchor.
        chart.click(second, row.held);
        EXPECT_EQ(line->status, 2) << row.name;
        expectAt(beginOf(*line), firstAt, tolerance, row.name);
        expectAt(endOf(*line), secondAt, tolerance, row.name);
        EXPECT_TRUE(chart.widget->drawBoard()) << row.name;
        // Matters most for the held row: the long press that began while the button was down must
        // be over once it is released.
        EXPECT_FALSE(chart.h().isLongPressIng()) << row.name;

        // A click away from the line lets it go, where it was placed.
        chart.click(chart.onBar(30, 0.05));
        // The click was well clear of the line. From 0.3 at slot 12 to 0.75 at slot 60, the line
        // passes slot 30 at 0.3 + 0.45 * 18 / 48, about 0.47 of the height, while the click was at
        // 0.05.
        EXPECT_EQ(line->status, 3) << row.name;
        EXPECT_FALSE(chart.h().isDrawMode) << row.name;
        expectAt(beginOf(*line), firstAt, tolerance, row.name);
        expectAt(endOf(*line), secondAt, tolerance, row.name);
    }
}

TEST(MouseDrawing, ADragMovesWhatItStartsOn)
{
    enum class From { beginAnchor, endAnchor, lineMiddle, elsewhere };
    struct Row {
        const char* name;
        From from;
        bool beginMoves;
        bool endMoves;
    } rows[] = {
        {"from the first anchor", From::beginAnchor, true, false},
        {"from the second anchor", From::endAnchor, false, true},
        {"from the line between them", From::lineMiddle, true, true},
        {"from elsewhere", From::elsewhere, false, false},
    };
    for (const Row& row : rows) {
        MouseChart chart;
        const auto line = chart.selected(DrawLineEnum::trendLine, 15, 0.25, 55, 0.7);
        // The touch points are dereferenced below, so a line that wasn't laid out ends the test
        // here.
        ASSERT_TRUE(line->beginTouchPoint && line->endTouchPoint) << row.name;
        // Copies taken before the drag, because the line object itself changes under it.
        const BarPrice begin0 = beginOf(*line), end0 = endOf(*line);
        const QPointF beginView = *line->beginTouchPoint, endView = *line->endTouchPoint;
        const QPointF origin = originOf(*line);

        QPoint from;
        switch (row.from) {
        case From::beginAnchor: from = beginView.toPoint(); break;
        case From::endAnchor: from = endView.toPoint(); break;
        // Halfway between the anchors, at about slot 35 and 0.475 of the height, which leaves 20
        // slots to either anchor so that neither is grabbed instead.
        case From::lineMiddle: from = ((beginView + endView) / 2).toPoint(); break;
        // The same bar as the first anchor but at 0.8 of the height instead of 0.25, so sharing a
        // bar with an anchor isn't enough to take hold of it.
        case From::elsewhere: from = chart.onBar(15, 0.8); break;
        }
        // Six bar widths across, so a moved anchor must change its time as well as its price.
        // Rounding shifts it by at most half a pixel from the centre of its new bar.
        const QPoint shift(int(std::lround(chart.h().candleRange() * 6)), 40);
        chart.drag(from, from + shift);

        EXPECT_EQ(line->status, 2) << row.name << ": still selected";
        const double tolerance = chart.pixelPrice();
        // The shift is added to where the anchor was, not to where the press was: a line taken by
        // its middle moves both ends by the same amount.
        const BarPrice beginMoved = chart.under(beginView + shift, origin);
        // Worked out for every row but compared just where that anchor should move. A drag from
        // elsewhere may scroll the chart, and the values would then belong to a different view.
        const BarPrice endMoved = chart.under(endView + shift, origin);
        if (row.beginMoves)
            expectAt(beginOf(*line), beginMoved, tolerance, row.name);
        else
            expectAt(beginOf(*line), begin0, 1e-6, row.name);
        if (row.endMoves)
            expectAt(endOf(*line), endMoved, tolerance, row.name);
        else
            expectAt(endOf(*line), end0, 1e-6, row.name);
    }
}

TEST(MouseDrawing, TheBoardComesUpOffTheLegends)
{
    // Runs on the config before the widget is built. The assignments go through the pointers, so
    // they replace the contents of the lists the config already has.
    MouseChart chart([](candlegraph::KLineConfigMo& c) {
        *c.mainIndicators = {&candlegraph::MainIndicatorEnum::ma, &candlegraph::MainIndicatorEnum::boll};
        *c.secondaryIndicators = {&candlegraph::SecondaryIndicatorEnum::macd};
    });
    const auto line = chart.choose(DrawLineEnum::trendLine);
    chart.click(chart.onBar(20, 0.4));
    // Keeps the two clicks apart, so this test doesn't rest on how a double tap is treated while
    // placing.
    chart.pastDoubleTap();
    chart.click(chart.onBar(70, 0.6));
    ASSERT_EQ(line->status, 2);
    const candlegraph::DrawBoardWidget* board = chart.widget->drawBoard();
    ASSERT_TRUE(board);
    const auto& legends = chart.h().legendRects;
    // Without this check an empty or short list would let the loop below pass with little or
    // nothing compared.
    ASSERT_GE(legends.size(), 3u) << "MA, BOLL and MACD";
    const QRectF bar(board->geometry());
    for (const QRectF& legend : legends)
        EXPECT_FALSE(bar.intersects(legend)) << legend.x() << "," << legend.y() << " " << legend.width() << "x"
                                             << legend.height();
    // Keeping clear of the legends must not push the board over the edge of the chart.
    EXPECT_TRUE(QRectF(chart.widget->rect()).contains(bar));
    // Saved for a person to look at; the outcome of the test rests on the checks above.
    testkit::saveSnapshot(chart.widget.get(), QStringLiteral("drawboard_off_legends"));
}

// The gesture detector on synthetic Qt events and the handler on the data holder. Tap times
// come from the fixed clock; the long press, hover exit and crosshair removal use real timers.
#include "waituntil.h"
#include "paintedchart.h"

#include "candlegraph/gesture/klinegesturehandler.h"
#include "corekit/clock.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace candlegraph;
using charttest::PaintedChart;

namespace {

// Every callback appends its name; positions and values are kept beside.
struct Recorder {
    // Callback names in firing order. The lists do not line up by index: moveEnd adds to neither
    // positions nor scales, and scale and wheel add a value only to scales.
    QStringList calls;
    std::vector<QPointF> positions;
    std::vector<double> scales;
    QPointF velocity;
    // The wheel callback returns this, so a test can play a chart that refuses the zoom.
    bool useWheel = true;

    // The lambdas capture this, so the Recorder has to outlive the detector and must not be moved
    // once they are handed out. The tests declare it before the detector, which makes it the last
    // of the two to be destroyed.
    KLineGestureDetector::Callbacks callbacks()
    {
        KLineGestureDetector::Callbacks cb;
        // Builds a recording callback for a given name. The inner lambda keeps just the pointer,
        // which is enough because the names passed in are string literals.
        auto tap = [this](const char* name) {
            return [this, name](const TapEvent& e) {
                calls << QString::fromLatin1(name);
                positions.push_back(e.position);
            };
        };
        cb.onTapDown = tap("tapDown");
        cb.onTap = tap("tap");
        cb.onTapUp = tap("tapUp");
        cb.onDoubleTap = tap("doubleTap");
        cb.onMouseHover = tap("hover");
        cb.onMouseExit = tap("exit");
        cb.onLongPressUpdate = tap("longPress");
        cb.onMoveUpdate = [this](const MoveEvent& e) {
            calls << QStringLiteral("move");
            positions.push_back(e.position);
        };
        cb.onMoveEnd = [this](const MoveEvent& e) {
            calls << QStringLiteral("moveEnd");
            velocity = e.velocity;
        };
        cb.onScaleStart = [this](const ScaleEvent& e) {
            calls << QStringLiteral("scaleStart");
            positions.push_back(e.focalPoint);
        };
        cb.onScaleUpdate = [this](const ScaleEvent& e) {
            calls << QStringLiteral("scale");
            scales.push_back(e.scale);
        };
        // Shares scales with the pinch callback, so a test that mixes both has to tell them apart
        // through calls.
        cb.onMouseScaleUpdate = [this](const ScaleEvent& e) {
            calls << QStringLiteral("wheel");
            scales.push_back(e.scale);
            return useWheel;
        };
        return cb;
    }
};

// Hands a synthetic event straight to the detector, with no widget or event queue between. A move
// carries NoButton as its changed button, as Qt's own moves do, while buttons tells what is still
// held; a release therefore passes Qt::NoButton there.
void mouse(KLineGestureDetector& d, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, pos, button, buttons, Qt::NoModifier);
    d.handleEvent(&e);
}

// Pins the clock before a test, so a gap between taps is exactly what advanceMs adds and not the
// speed of the machine. TearDown drops the source, or the pinned time would reach later tests in
// the same process.
class ClockFixture : public ::testing::Test {
protected:
    void SetUp() override { corekit::Clock::setFixed(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000)); }
    void TearDown() override { corekit::Clock::setSource({}); }
};

using Detector = ClockFixture;
using Handler = ClockFixture;

} // namespace

TEST_F(Detector, TapThenAQuickSecondTapIsADoubleTapCountedTapToTap)
{
    Recorder r;
    KLineGestureDetector d(nullptr, r.callbacks());
    mouse(d, QEvent::MouseButtonPress, {50, 60});
    mouse(d, QEvent::MouseButtonRelease, {50, 60}, Qt::NoButton);
    EXPECT_EQ(r.calls, (QStringList{"tapDown", "tap", "tapUp"}));
    // The last gap that still pairs two taps; 250 ms, tried at the end, is already too long.
    corekit::Clock::advanceMs(249);
    r.calls.clear();
    // Qt reports the second press of a quick pair as a double click.
    mouse(d, QEvent::MouseButtonDblClick, {50, 60});
    mouse(d, QEvent::MouseButtonRelease, {50, 60}, Qt::NoButton);
    EXPECT_EQ(r.calls, (QStringList{"tapDown", "doubleTap", "tapUp"}));
    corekit::Clock::advanceMs(249); // 249 ms after the double tap: a double tap again
    r.calls.clear();
    mouse(d, QEvent::MouseButtonPress, {50, 60});
    mouse(d, QEvent::MouseButtonRelease, {50, 60}, Qt::NoButton);
    EXPECT_EQ(r.calls, (QStringList{"tapDown", "doubleTap", "tapUp"}));
    // One millisecond more than before, and the press starts over as a plain tap.
    corekit::Clock::advanceMs(250);
    r.calls.clear();
    mouse(d, QEvent::MouseButtonPress, {50, 60});
    mouse(d, QEvent::MouseButtonRelease, {50, 60}, Qt::NoButton);
    EXPECT_EQ(r.calls, (QStringList{"tapDown", "tap", "tapUp"}));
}

TEST_F(Detector, AHeldPressFiresAtTheDownPositionAndItsMovesFollow)
{
    Recorder r;
    KLineGestureDetector d(nullptr, r.callbacks());
    mouse(d, QEvent::MouseButtonPress, {100, 80});
    // The distance is sqrt(3² + 2²), about 3.6 px, so the pending long press survives the move.
    mouse(d, QEvent::MouseMove, {103, 82}); // within the slop
    // qWaitFor keeps the event loop running, which the detector's real timer needs in order to
    // fire; 2000 ms is only the limit for giving up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.calls.contains(QStringLiteral("longPress")); }, 2000));
    EXPECT_EQ(d.state(), GestureState::longPressBegin);
    // The long press reports where the press began, not the (103, 82) the pointer has since
    // reached.
    EXPECT_EQ(r.positions.back(), QPointF(100, 80));
    mouse(d, QEvent::MouseMove, {120, 82});
    mouse(d, QEvent::MouseMove, {121, 82}); // once updating, any move counts
    mouse(d, QEvent::MouseButtonRelease, {121, 82}, Qt::NoButton);
    // The first longPress comes from the timer and the other two from the moves. The release ends
    // with tapUp and no tap, so a long press does not also count as a click.
    EXPECT_EQ(r.calls, (QStringList{"tapDown", "longPress", "longPress", "longPress", "tapUp"}));
    EXPECT_EQ(r.positions.back(), QPointF(121, 82));
    EXPECT_EQ(d.state(), GestureState::idle);
}

TEST_F(Detector, TheSlopIsEightPixels)
{
    Recorder r;
    KLineGestureDetector d(nullptr, r.callbacks());
    mouse(d, QEvent::MouseButtonPress, {100, 80});
    // 7.9 px from the press: no move is reported and the long press still waits.
    mouse(d, QEvent::MouseMove, {107.9, 80});
    EXPECT_EQ(r.calls, (QStringList{"tapDown"}));
    EXPECT_TRUE(d.isLongPressPending());
    // Exactly 8 px already passes the slop. The same event both cancels the long press and is
    // reported as the first move.
    mouse(d, QEvent::MouseMove, {108, 80});
    EXPECT_FALSE(d.isLongPressPending());
    EXPECT_EQ(r.calls, (QStringList{"tapDown", "move"}));
    EXPECT_EQ(d.state(), GestureState::moveUpdate);
}

TEST_F(Detector, AnUnclaimedVerticalDragIsForgotten)
{
    Recorder r;
    KLineGestureDetector d(nullptr, r.callbacks());
    mouse(d, QEvent::MouseButtonPress, {100, 80});
    // 3 px across and 20 px down, so the drag passes the slop as a vertical one.
    mouse(d, QEvent::MouseMove, {103, 100});
    // Now 60 px across from the press, yet still silent: the first direction decides for the whole
    // press. The release then brings tapUp without a tap or a moveEnd.
    mouse(d, QEvent::MouseMove, {160, 100});
    mouse(d, QEvent::MouseButtonRelease, {160, 100}, Qt::NoButton);
    EXPECT_EQ(r.calls, (QStringList{"tapDown", "tapUp"}));

    // In drawing mode the chart claims it.
    DataHolder h;
    // The drag below repeats the first move above; the holder in draw mode is what turns it into a
    // move.
    h.isDrawMode = true;
    Recorder drawing;
    KLineGestureDetector claimed(&h, drawing.callbacks());
    mouse(claimed, QEvent::MouseButtonPress, {100, 80});
    mouse(claimed, QEvent::MouseMove, {103, 100});
    EXPECT_EQ(drawing.calls, (QStringList{"tapDown", "move"}));
}

TEST_F(Detector, FlingsAreTestedAndClamped)
{
    // A drag of four equal steps, stepPx to the left every stepMs. The rows run at 10, 400, 1000
    // and 20000 px/s: the first is too slow, the second too short, the third passes and the last
    // has to be cut to 8000.
    struct Row {
        const char* name;
        double stepPx;
        int stepMs;
        bool fling;
    } rows[] = {
        {"slow drag", 1, 100, false},
        {"short flick", 4, 10, false}, // fast but 16 px in its last 100 ms
        {"flick", 10, 10, true},
        {"very fast flick", 200, 10, true},
    };
    for (const Row& row : rows) {
        Recorder r;
        KLineGestureDetector d(nullptr, r.callbacks());
        // Times are passed in by hand, so the velocity depends on these numbers and not on the
        // clock.
        qint64 t = 1000;
        QPointF p(500, 100);
        d.onPointerDown(7, p, t);
        // Past the slop first, then the measured stretch.
        p += QPointF(-20, 0);
        // The pause puts the press more than 100 ms before the last move. In the 10 ms rows the
        // press is at 1000, the slop move at 1200 and the end at 1240, so a 4 px step leaves 16 px
        // to measure and not 36.
        t += 200;
        d.onPointerMove(7, p, QPointF(-20, 0), t);
        for (int i = 0; i < 4; ++i) {
            p += QPointF(-row.stepPx, 0);
            t += row.stepMs;
            d.onPointerMove(7, p, QPointF(-row.stepPx, 0), t);
        }
        d.onPointerUp(7, p);
        ASSERT_TRUE(r.calls.contains(QStringLiteral("moveEnd"))) << row.name;
        const double speed = std::hypot(r.velocity.x(), r.velocity.y());
        if (!row.fling) {
            // A drag that is no fling still ends with moveEnd, but with a velocity of exactly
            // zero.
            EXPECT_EQ(speed, 0) << row.name;
            continue;
        }
        EXPECT_GE(speed, 50) << row.name;
        // The margin covers rounding, since a clamped velocity is split into x and y and joined
        // again by hypot.
        EXPECT_LE(speed, 8000 + 1e-9) << row.name;
        // The drag went left, so clamping must shorten the vector without turning it.
        EXPECT_LT(r.velocity.x(), 0) << row.name;
    }
}

TEST_F(Detector, TwoPointersScaleAboutTheirDownMidpoint)
{
    Recorder r;
    KLineGestureDetector d(nullptr, r.callbacks());
    d.onPointerDown(1, {100, 100}, 0);
    d.onPointerDown(2, {200, 100}, 0);
    // Index 0 holds the first pointer's tapDown, so index 1 shows that the second pointer went
    // straight to scaleStart.
    EXPECT_EQ(r.positions.at(1), QPointF(150, 100)); // scaleStart's focal point
    d.onPointerMove(2, {300, 100}, {100, 0}, 10);
    ASSERT_EQ(r.scales.size(), 1u);
    // The pointers were 100 px apart and are now 200, hence 2.0.
    EXPECT_DOUBLE_EQ(r.scales[0], 2.0);
    // Lifting one finger gives no tap; the other moves alone.
    d.onPointerUp(2, {300, 100});
    EXPECT_FALSE(r.calls.contains(QStringLiteral("tap")));
    d.onPointerMove(1, {60, 100}, {-40, 0}, 20);
    EXPECT_EQ(r.calls.last(), QStringLiteral("move"));

    // Two pointers on one spot: no ratio until they part.
    Recorder same;
    KLineGestureDetector one(nullptr, same.callbacks());
    one.onPointerDown(1, {100, 100}, 0);
    one.onPointerDown(2, {100, 100}, 0);
    // A down distance of zero cannot be divided by, so this 10 px gap becomes the base instead.
    // The next move makes it 30 px, and 30 / 10 gives the 3.0 below.
    one.onPointerMove(2, {100, 110}, {0, 10}, 10);
    EXPECT_TRUE(same.scales.empty());
    one.onPointerMove(2, {100, 130}, {0, 20}, 20);
    ASSERT_EQ(same.scales.size(), 1u);
    EXPECT_DOUBLE_EQ(same.scales[0], 3.0);
}

TEST_F(Detector, WheelNotchesStepTheZoomAndUnusedOnesGoToTheParent)
{
    Recorder r;
    KLineGestureDetector d(nullptr, r.callbacks());
    // Sends one wheel event and returns whether the detector accepted it; Qt passes an unaccepted
    // wheel event on to the parent widget. An angle of 120 is one notch of an ordinary mouse
    // wheel.
    auto wheel = [&](QPoint angle) {
        QWheelEvent e(QPointF(300, 40), QPointF(300, 40), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        d.handleEvent(&e);
        return e.isAccepted();
    };
    EXPECT_TRUE(wheel({0, 120}));   // away from the user
    EXPECT_TRUE(wheel({0, -360}));  // toward, three notches at once: one step
    EXPECT_FALSE(wheel({120, 0}));  // horizontal only
    // Two entries for three events: the horizontal one never reached the callback. The -360 gave
    // 0.9 and not 0.7, as the sign alone sets the step.
    EXPECT_EQ(r.scales, (std::vector<double>{1.1, 0.9}));
    r.useWheel = false;
    EXPECT_FALSE(wheel({0, 120}));
}

TEST_F(Handler, AFlingStepsByAFiftiethOfItsSpeedAndSlowsDown)
{
    // 1000 / 50 = 20 at the start. Halfway the step is 5, a quarter of that and not half, so the
    // fling slows down quadratically and reaches 0 at the end.
    EXPECT_DOUBLE_EQ(KLineGestureHandler::flingStep(1000, 0), 20);
    EXPECT_DOUBLE_EQ(KLineGestureHandler::flingStep(1000, 0.5), 5);
    EXPECT_DOUBLE_EQ(KLineGestureHandler::flingStep(1000, 1), 0);

    PaintedChart chart(charttest::walk(2000));
    DataHolder& h = chart.holder();
    chart.paint();
    // The repaint callback does nothing here, so the tests call chart.paint() themselves where
    // they need a new frame.
    KLineGestureHandler handler(&chart.controller, &h, [](RepaintLevel) {});
    MoveEvent end;
    end.velocity = QPointF(1000, 0);
    const double before = h.scrollX;
    handler.onMoveEnd(end);
    EXPECT_TRUE(handler.isFlinging());
    // The fling advances on a real timer. Any growth of scrollX is enough, because how far it gets
    // depends on the machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.scrollX > before; }, 1000));
    // A press stops it where it is, and so does the controller.
    handler.onTapDown(TapEvent{{10, 10}});
    EXPECT_FALSE(handler.isFlinging());
    // A second fling, so that stopScroll has something to stop; the handler must notice a stop it
    // did not order itself.
    handler.onMoveEnd(end);
    chart.controller.stopScroll();
    EXPECT_FALSE(handler.isFlinging());
}

TEST_F(Handler, TheMostRecentOfNestedRegionsWinsOtherwiseTheNearestCentre)
{
    // fromLTRB takes corner points and not edges: bottom left, top left, bottom right, top right.
    auto rect = [](double l, double t, double r, double b) {
        return PathRectMo::fromLTRB({l, b}, {l, t}, {r, b}, {r, t});
    };
    // Most recent first.
    const PathRectMo inner = rect(10, 10, 20, 20);
    const PathRectMo outer = rect(0, 0, 100, 100);
    // The result is an index into the list. The point lies in both rectangles, and swapping them
    // still gives 0, so between nested regions the order decides and not the size.
    EXPECT_EQ(KLineGestureHandler::findClosestRect({&outer, &inner}, {15, 15}), 0);
    EXPECT_EQ(KLineGestureHandler::findClosestRect({&inner, &outer}, {15, 15}), 0);
    const PathRectMo a = rect(0, 0, 50, 50);
    const PathRectMo b = rect(30, 0, 90, 50);
    // The rectangles overlap from x = 30 to 50 without nesting; their centres are at x = 25 and
    // 60. From 45 the distances are 20 and 15, so b wins; from 35 they are 10 and 25, so a does.
    EXPECT_EQ(KLineGestureHandler::findClosestRect({&a, &b}, {45, 25}), 1);
    EXPECT_EQ(KLineGestureHandler::findClosestRect({&a, &b}, {35, 25}), 0);
    EXPECT_EQ(KLineGestureHandler::findClosestRect({}, {35, 25}), -1);
}

TEST_F(Handler, ATapDuringTheLongPressCrosshairOnlyRemovesIt)
{
    PaintedChart chart(charttest::walk(300));
    DataHolder& h = chart.holder();
    KLineGestureHandler handler(&chart.controller, &h, [](RepaintLevel) {});
    chart.paint();
    int hits = 0;
    h.clickRegions.emplace_back(std::make_shared<PathRectMo>(PathRectMo::fromLTRB({0, 100}, {0, 0}, {100, 100}, {100, 0})),
                                [&](const PathRectMo&, const TapEvent&) { ++hits; });
    handler.onLongPressUpdate(TapEvent{{50, 50}});
    chart.paint(); // the crosshair picks its bar
    ASSERT_TRUE(h.longPressCandle);
    // Added again after the paint, so that a region lies under the tap whatever the paint did to
    // the list. Hits staying at 0 then means the tap was held back, not that it missed.
    h.clickRegions.emplace_back(std::make_shared<PathRectMo>(PathRectMo::fromLTRB({0, 100}, {0, 0}, {100, 100}, {100, 0})),
                                [&](const PathRectMo&, const TapEvent&) { ++hits; });
    handler.onTap(TapEvent{{50, 50}});
    EXPECT_EQ(hits, 0);
    EXPECT_FALSE(h.isLongPressIng());
    EXPECT_FALSE(h.longPressCandle);
    // The same tap once more: with the crosshair gone it reaches the region.
    handler.onTap(TapEvent{{50, 50}});
    EXPECT_EQ(hits, 1);
}

TEST_F(Handler, AReleaseLeavesTheCrosshairForFiveSecondsUnlessAPressComes)
{
    PaintedChart chart(charttest::walk(300));
    DataHolder& h = chart.holder();
    KLineGestureHandler handler(&chart.controller, &h, [](RepaintLevel) {});
    chart.paint();
    handler.onLongPressUpdate(TapEvent{{300, 50}});
    chart.paint();
    handler.onTapUp(TapEvent{{300, 50}});
    EXPECT_TRUE(handler.crosshairDebouncer().isPending());
    EXPECT_EQ(handler.crosshairDebouncer().delay(), std::chrono::milliseconds(5000));
    handler.onTapDown(TapEvent{{300, 50}}); // a press keeps it
    EXPECT_FALSE(handler.crosshairDebouncer().isPending());
    // The press cancelled the first countdown, so this release starts a new one of the full five
    // seconds.
    handler.onTapUp(TapEvent{{300, 50}});
    bool held = false;
    // Looks at the crosshair half a second before its time is up. As held starts out false, a
    // check that never ran would fail the test too.
    ASSERT_TRUE(testkit::passTimersOf(4500, [&] { held = h.isLongPressIng(); }));
    EXPECT_TRUE(held);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.isLongPressIng(); }, 2000));
}

TEST_F(Handler, HoverWorksInsideTheBandAndTheEdgesCountAsAnExit)
{
    PaintedChart chart(charttest::walk(300));
    DataHolder& h = chart.holder();
    chart.paint();
    // Set by hand so that the lower limit of the band is a known number, 400 - 4 = 396.
    h.chartHeight = 400;
    int exits = 0;
    h.onMouseHoverExit = [&] { ++exits; };
    KLineGestureHandler handler(&chart.controller, &h, [](RepaintLevel) {});
    handler.onMouseHover(TapEvent{{4, 10}});
    EXPECT_EQ(h.hoverOffset, QPointF(4, 10));
    chart.paint();
    // x = 4 was still inside and 3.9 is not. The offset goes back to (-1, -1), the value for no
    // hover, at once, while onMouseHoverExit follows later from a timer.
    handler.onMouseHover(TapEvent{{3.9, 10}});
    EXPECT_EQ(h.hoverOffset, QPointF(-1, -1));
    EXPECT_FALSE(h.longPressCandle);
    EXPECT_EQ(exits, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exits == 1; }, 1000));
    // 396 itself is already outside, although 4 on the left side was inside.
    handler.onMouseHover(TapEvent{{100, 396}}); // within 4 px of the bottom
    EXPECT_EQ(h.hoverOffset, QPointF(-1, -1));
    handler.onMouseHover(TapEvent{{h.chartWidth, 100}}); // over an outside axis
    EXPECT_EQ(h.hoverOffset, QPointF(-1, -1));
    // Leaves time for a late second exit to show up before the count is checked.
    QTest::qWait(150);
    EXPECT_EQ(exits, 1); // an exit without a hover point is nothing
}

TEST_F(Handler, WheelZoomAtTheRightEdgeKeepsTheNewestBarInSlotZero)
{
    PaintedChart chart(charttest::walk(2000), [](KLineConfigMo& c) { c.scaleEnabled = true; });
    DataHolder& h = chart.holder();
    chart.paint();
    KLineGestureHandler handler(&chart.controller, &h, [](RepaintLevel) {});
    // One pixel inside the right edge, over slot 0, where the newest bar is drawn.
    const QPointF edge(h.chartWidth - 1, 100);
    for (int i = 0; i < 3; ++i) {
        // A notch adds 0.1 to the scale: 1.1, 1.2, 1.3. Multiplying would give 1.331, which the
        // check after the loop rules out.
        ASSERT_TRUE(handler.onMouseScaleUpdate(ScaleEvent{edge, 1.1}));
        chart.paint();
        EXPECT_EQ(h.klineStartIndex, 0);
        EXPECT_EQ(h.physicalLocXToScreenIndex(edge.x()), 0);
    }
    EXPECT_NEAR(h.scaleX, 1.3, 1e-9);
    h.isDrawMode = true; // not while drawing
    // False makes the detector leave the wheel event unaccepted. The last check shows that neither
    // refused call touched the scale.
    EXPECT_FALSE(handler.onMouseScaleUpdate(ScaleEvent{edge, 1.1}));
    h.isDrawMode = false;
    chart.style().scaleEnabled = false;
    EXPECT_FALSE(handler.onMouseScaleUpdate(ScaleEvent{edge, 1.1}));
    EXPECT_NEAR(h.scaleX, 1.3, 1e-9);
}

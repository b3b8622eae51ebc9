// The drawing board over a shown chart: its clamped drag, the side its choosers open on, the
// choices and buttons acting on the selected line only and reporting at once, and its drag
// detector that a held press keeps from dragging.
#include "chartfixture.h"
#include "waituntil.h"
#include "qtrywait.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/widget/drawboardwidget.h"
#include "candlegraph/widget/klinechartwidget.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace candlegraph;

namespace {

// A chart view with two finished lines, the second one selected so the board shows.
struct BoardChart {
    KLineChartController controller;
    std::unique_ptr<KLineChartWidget> widget;
    std::shared_ptr<DrawLineMo> other = std::make_shared<DrawLineMo>(DrawLineEnum::horizontalLine);
    std::shared_ptr<DrawLineMo> selected = std::make_shared<DrawLineMo>(DrawLineEnum::trendLine);
    int reports = 0;

    BoardChart()
    {
        auto c = std::make_shared<KLineConfigMo>();
        c->mainChartType = MainChartTypeEnum::candle;
        c->period = 1;
        c->autoChartHeight = true;
        widget = std::make_unique<KLineChartWidget>(c, &controller);
        controller.setData(charttest::walk(300));
        controller.setOnDrawLineUpdateCallback([this] { ++reports; });
        widget->resize(800, 500);
        widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        widget->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return holder().resourceHolder->isLoaded; }, 2000));
        other->status = 3;
        selected->status = 2;
        selected->isEdit = true;
        holder().drawLines = {other, selected};
        holder().isDrawMode = true;
        holder().isShowDrawBoard = true;
        settle();
    }
    DataHolder& holder() { return controller.dataHolder(); }
    DrawBoardWidget* board() const { return widget->drawBoard(); }
    void settle()
    {
        QTest::qWait(20);
        widget->flushFrame();
        QTest::qWait(20);
    }
    void click(DrawBoardWidget::Control c)
    {
        QTest::mouseClick(board(), Qt::LeftButton, {}, board()->controlRect(c).center().toPoint());
    }
};

} // namespace

TEST(DrawBoard, DraggedPastTheEdgesItStopsFlushWithThePanelPaddingIncluded)
{
    BoardChart chart;
    ASSERT_TRUE(chart.board());
    DrawBoardWidget& b = *chart.board();
    EXPECT_EQ(b.size(), QSize(233, 46));
    b.onDragMove({5000, -300});
    EXPECT_EQ(b.position(), QPointF(800 - 233, 0));
    EXPECT_EQ(b.geometry().right() + 1, 800);
    EXPECT_EQ(chart.holder().drawBoardOffset, b.position());
    b.onDragMove({-100, 5000});
    EXPECT_EQ(b.position(), QPointF(800 - 233 - 100, 500 - 46));

    // The next selection brings a new board at the same place.
    chart.holder().isShowDrawBoard = false;
    chart.controller.rebuild();
    chart.settle();
    EXPECT_FALSE(chart.board());
    chart.holder().isShowDrawBoard = true;
    chart.controller.rebuild();
    chart.settle();
    ASSERT_TRUE(chart.board());
    EXPECT_EQ(chart.board()->pos(), QPoint(800 - 233 - 100, 500 - 46));
}

TEST(DrawBoard, TheChoosersOpenAboveInTheLowerHalfAndBelowOtherwise)
{
    BoardChart chart;
    DrawBoardWidget& b = *chart.board();
    b.measureBoard();
    ASSERT_EQ(b.boardSize(), QSizeF(800, 500));
    EXPECT_EQ(b.getPopPosition(), app::PopPosition::bottom);
    b.openColorChooser();
    ASSERT_TRUE(b.popup());
    const QRect below = b.popup()->content()->geometry();
    const QRect sample = QRect(b.mapTo(chart.widget.get(), b.controlRect(DrawBoardWidget::Control::color).topLeft().toPoint()),
                               QSize(22, 30));
    EXPECT_GE(below.top(), sample.bottom() - 1);

    b.onDragMove({0, 300});
    EXPECT_EQ(b.getPopPosition(), app::PopPosition::top);
    b.openSizeChooser();
    ASSERT_TRUE(b.popup());
    const QRect above = b.popup()->content()->geometry();
    EXPECT_LE(above.bottom(), b.geometry().top() + int(DrawBoardWidget::kPadY) + 1);
}

TEST(DrawBoard, AChoiceChangesTheSelectedLineOnlyAndReportsAtOnce)
{
    BoardChart chart;
    DrawBoardWidget& b = *chart.board();
    chart.click(DrawBoardWidget::Control::color);
    ASSERT_TRUE(b.popup());
    auto* colors = qobject_cast<ColorBoardWidget*>(b.popup()->content());
    ASSERT_TRUE(colors);
    ASSERT_EQ(colors->count(), 5);
    QTest::mouseClick(colors, Qt::LeftButton, {}, colors->entryRect(3).center().toPoint());
    EXPECT_EQ(chart.selected->color, ColorBoardWidget::colors()[3]);
    EXPECT_EQ(chart.other->color, DrawLineMo::kDefaultColor);
    EXPECT_EQ(chart.reports, 1) << "not debounced";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !b.popup(); }, 1000)) << "the pop-up closes";

    b.openStyleChooser();
    auto* styles = qobject_cast<StyleBoardWidget*>(b.popup()->content());
    ASSERT_TRUE(styles);
    QTest::mouseClick(styles, Qt::LeftButton, {}, styles->entryRect(1).center().toPoint());
    EXPECT_EQ(chart.selected->step, 2.0);
    EXPECT_EQ(chart.selected->span, 2.0);
    b.applySize(3.0);
    EXPECT_EQ(chart.selected->size, 3.0);
    EXPECT_EQ(chart.other->size, 1.0);
    EXPECT_EQ(chart.reports, 3);

    // Without a line in edit state a choice changes nothing.
    chart.selected->isEdit = false;
    b.applyColor(0xFF000000u);
    b.toggleEye();
    b.deleteLine();
    EXPECT_EQ(chart.reports, 3);
    EXPECT_EQ(chart.holder().drawLines.size(), 2u);
}

TEST(DrawBoard, TheEyeShowsAndHidesTheLineAndDeleteLeavesDrawingMode)
{
    BoardChart chart;
    chart.click(DrawBoardWidget::Control::eye);
    EXPECT_TRUE(chart.selected->isHidden);
    chart.click(DrawBoardWidget::Control::eye);
    EXPECT_FALSE(chart.selected->isHidden);
    EXPECT_EQ(chart.reports, 2);

    chart.click(DrawBoardWidget::Control::remove);
    EXPECT_EQ(chart.reports, 3);
    EXPECT_EQ(chart.holder().drawLines, (std::vector<std::shared_ptr<DrawLineMo>>{chart.other}));
    EXPECT_FALSE(chart.holder().isDrawMode);
    EXPECT_FALSE(chart.holder().isShowDrawBoard);
    chart.settle();
    EXPECT_FALSE(chart.board());
}

TEST(DrawBoard, AHandleHeldStillFor350MsDoesNotDragTheBoard)
{
    BoardChart chart;
    DrawBoardWidget& b = *chart.board();
    const QPoint handle = b.controlRect(DrawBoardWidget::Control::drag).center().toPoint();
    const QPoint start = b.pos();
    QTest::mousePress(&b, Qt::LeftButton, {}, handle);
    QTest::mouseMove(&b, handle + QPoint(4, 0));
    EXPECT_EQ(b.pos(), start) << "inside the 8 px slop";
    QTest::mouseMove(&b, handle + QPoint(40, 30));
    EXPECT_NE(b.pos(), start);
    QTest::mouseRelease(&b, Qt::LeftButton);
    const QPoint moved = b.pos();
    QTest::mousePress(&b, Qt::LeftButton, {}, handle);
    PASS_TIMERS_OF(DragGestureDetector::kLongPressMs);
    QTest::mouseMove(&b, handle + QPoint(60, 40));
    EXPECT_EQ(b.pos(), moved) << "held still first: no drag";
    QTest::mouseRelease(&b, Qt::LeftButton);

    int moves = 0;
    DragGestureDetector d([&](const MoveEvent&) { ++moves; });
    d.pointerDown(1, {0, 0});
    QTRY_COMPARE(d.state(), GestureState::longPressBegin);
    d.pointerMove(1, {50, 0}, {50, 0});
    EXPECT_EQ(d.state(), GestureState::longPressUpdate);
    EXPECT_EQ(moves, 0);
    d.pointerUp(1);
    EXPECT_EQ(d.state(), GestureState::idle);
    d.pointerDown(1, {0, 0});
    d.pointerMove(1, {8, 0}, {8, 0});
    EXPECT_EQ(moves, 0) << "8 px is not yet a move";
    d.pointerMove(1, {9, 0}, {1, 0});
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(d.state(), GestureState::moveUpdate);
}

// A finger on the handle drags the board as the mouse does, and two fingers make it a scale
// that moves nothing; a touch elsewhere is left to become a mouse tap on the button. The
// touches go through the platform's own road, which places each point in the board.
TEST(DrawBoard, FingersOnTheHandleDragTheBoardAndOtherTouchesAreLeftToTheButtons)
{
    static QPointingDevice* screen = QTest::createTouchDevice();
    BoardChart chart;
    // Touches reach only a window the platform shows.
    chart.widget->hide();
    chart.widget->setAttribute(Qt::WA_DontShowOnScreen, false);
    chart.widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.widget.get()));
    DrawBoardWidget& b = *chart.board();
    b.onDragMove({100, 100}); // room on every side
    const QPoint handle = b.controlRect(DrawBoardWidget::Control::drag).center().toPoint();
    const QPoint start = b.pos();
    QTest::touchEvent(&b, screen).press(0, handle, &b);
    QTest::touchEvent(&b, screen).move(0, handle + QPoint(40, 30), &b);
    EXPECT_EQ(b.dragDetector().state(), GestureState::moveUpdate);
    EXPECT_GT(b.pos().x(), start.x());
    EXPECT_GT(b.pos().y(), start.y());
    // The board moved under the finger: the release lands where the finger is now.
    const QPoint held = handle + QPoint(40, 30) - (b.pos() - start);
    QTest::touchEvent(&b, screen).release(0, held, &b);
    EXPECT_EQ(b.dragDetector().state(), GestureState::idle);

    // Two fingers: a scale, the board stays.
    const QPoint moved = b.pos();
    QTest::touchEvent(&b, screen).press(0, handle, &b).press(1, handle + QPoint(2, 2), &b);
    QTest::touchEvent(&b, screen).move(0, handle + QPoint(30, 0), &b).move(1, handle + QPoint(40, 10), &b);
    EXPECT_EQ(b.pos(), moved);
    QTest::touchEvent(&b, screen).release(0, handle + QPoint(30, 0), &b).release(1, handle + QPoint(40, 10), &b);
    EXPECT_EQ(b.dragDetector().state(), GestureState::idle);

    // A tap on the eye is not taken as a touch: Qt hands it on as a mouse click.
    const QPoint eye = b.controlRect(DrawBoardWidget::Control::eye).center().toPoint();
    ASSERT_FALSE(chart.selected->isHidden);
    QTest::touchEvent(&b, screen).press(0, eye, &b);
    QTest::touchEvent(&b, screen).release(0, eye, &b);
    QTRY_VERIFY(chart.selected->isHidden);
}

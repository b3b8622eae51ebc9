/*
 * Drives the chart controller's commands against a fake view, so no widget is built or painted. A
 * command writes to the data and style holders and then asks the bound view to rebuild, and the
 * tests read both ends: the values in the holders and the counters in the view. Animations,
 * delayed algorithms and the bullet depend on the event loop, so those tests either move the
 * animation's clock or wait. Candle lists are newest first throughout, which makes front() the bar
 * that updates and inserts are measured against.
 */
#include "waituntil.h"
#include "chartfixture.h"

#include "candlegraph/algorithm/absalgorithm.h"
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/styleholder.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

using namespace candlegraph;
using charttest::FakeChartView;

namespace {

// The view is declared before the controller that is bound to it and so outlives it. It is bound
// before the data is set, so the controller has a view from its first command on.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller.bind(&view);
        controller.setData(charttest::series(300));
    }
    DataHolder& h() { return controller.dataHolder(); }
    StyleHolder& s() { return controller.styleHolder(); }

    FakeChartView view;
    KLineChartController controller;
};

} // namespace

TEST_F(CommandsTest, TodaysTimeLineFitsTheDayAndTwinkles)
{
    // Setting the type already in force is ignored, so the test starts from a different one to
    // make sure the switch really happens.
    s().mainChartType = MainChartTypeEnum::candle;
    h().chartWidth = 600;
    h().dayCandleCount = 240;
    controller.setMainChartType(MainChartTypeEnum::todayTimeLine);
    EXPECT_DOUBLE_EQ(s().candleWidth, 2.5);
    EXPECT_DOUBLE_EQ(h().minScaleX, 0.5);
    EXPECT_DOUBLE_EQ(h().scaleX, 0.5);
    EXPECT_TRUE(s().priceAxisInside);
    EXPECT_TRUE(controller.isTwinkleRunning());

    // The same type again changes nothing, not even the scroll.
    h().scrollX = 33;
    controller.setMainChartType(MainChartTypeEnum::todayTimeLine);
    EXPECT_EQ(h().scrollX, 33);

    // Leaving the time line undoes its narrow bars and its zoom and stops the twinkle, so none of
    // them carries over to candles.
    controller.setMainChartType(MainChartTypeEnum::candle);
    EXPECT_DOUBLE_EQ(s().candleWidth, 5.0);
    EXPECT_DOUBLE_EQ(h().scaleX, 1.0);
    EXPECT_FALSE(controller.isTwinkleRunning());

    // Without a chart width yet: zoom 0.5, no twinkle.
    h().chartWidth = 0;
    controller.setMainChartType(MainChartTypeEnum::todayTimeLine);
    EXPECT_DOUBLE_EQ(h().minScaleX, 0.5);
    EXPECT_DOUBLE_EQ(s().candleWidth, 2.5);
    EXPECT_FALSE(controller.isTwinkleRunning());
}

TEST_F(CommandsTest, TwinkleRunsBackAndForth)
{
    controller.startPointTwinkleAnim();
    QVariantAnimation* t = controller.twinkleController();
    ASSERT_NE(t, nullptr);
    // Jumping to the end finishes a pass without waiting for it. The controller must then start
    // the next pass in the other direction instead of stopping.
    t->setCurrentTime(t->duration()); // ends one pass
    EXPECT_TRUE(controller.isTwinkleRunning());
    EXPECT_EQ(t->direction(), QAbstractAnimation::Backward);
    controller.stopPointTwinkleAnim();
    EXPECT_FALSE(controller.isTwinkleRunning());
}

TEST_F(CommandsTest, CrosshairStepsBySlotOnItsOwnAnchor)
{
    const double slot = h().candleRange();
    h().hoverOffset = QPointF(100, 50);
    // With no long press, marked by (-1, -1), the hover anchor is the one that moves, by one slot
    // and in x only.
    controller.longPressNextCandle();
    EXPECT_EQ(h().hoverOffset, QPointF(100 + slot, 50));
    EXPECT_EQ(h().longPressOffset, QPointF(-1, -1));

    h().longPressOffset = QPointF(40, 10);
    // Now both anchors are set: the long press takes precedence and the hover point stays where
    // the first step left it.
    controller.longPressPrevCandle();
    EXPECT_EQ(h().longPressOffset, QPointF(40 - slot, 10));
    EXPECT_EQ(h().hoverOffset, QPointF(100 + slot, 50));

    h().crossValue = 3.0;
    h().isViewTimeshare = true;
    controller.removeViewTimeshareStatus();
    EXPECT_FALSE(h().isViewTimeshare);
    EXPECT_EQ(h().longPressOffset, QPointF(-1, -1));
    EXPECT_FALSE(h().crossValue.has_value());

    // No crosshair at all: nothing moves.
    h().hoverOffset = QPointF(-1, -1);
    controller.longPressNextCandle();
    EXPECT_EQ(h().hoverOffset, QPointF(-1, -1));
}

TEST_F(CommandsTest, AnOlderFssBarTakesOnlyThePlaceOfItsTime)
{
    const qint64 kept = h().candles[1]->time;
    controller.setDataFss(charttest::bars({h().candles[0]->time, kept, h().candles[3]->time}));
    // A copy of the list of pointers, so the comparisons below check that the very same bars are
    // still in place, not just equal ones.
    const CandleList before = h().fssCandles;

    // A time the paired list lacks: nothing changes.
    EXPECT_TRUE(controller.addOrUpdateFss(charttest::bar(h().candles[5]->time, 7)));
    EXPECT_EQ(h().fssCandles, before);
    EXPECT_EQ(h().fssCandleAt(h().candles[5]->time), nullptr);

    // A time it holds: the new bar takes that place, the others stay.
    const CandlePtr update = charttest::bar(kept, 8);
    EXPECT_TRUE(controller.addOrUpdateFss(update));
    ASSERT_EQ(h().fssCandles.size(), before.size());
    EXPECT_EQ(h().fssCandles[0], before[0]);
    EXPECT_EQ(h().fssCandles[1], update);
    EXPECT_EQ(h().fssCandles[2], before[2]);
    EXPECT_EQ(h().fssCandleAt(kept)->close, 8);
}

TEST_F(CommandsTest, SmallSettersStoreAndRepaint)
{
    // Binding and loading the data may already have counted, so the counter starts again here. The
    // calendar and whale lists further down use the lighter rebuild, which has a counter of its
    // own.
    view.rebuilds = 0;
    controller.setYesterdayPrice(101.5);
    EXPECT_EQ(h().yesterdayPrice, 101.5);
    EXPECT_EQ(view.rebuilds, 1);

    *h().aiDraws = {AiDrawMo{false, AiDrawEnum::trend}, AiDrawMo{false, AiDrawEnum::vpc}};
    controller.showAiDraw(false);
    for (const auto& a : *h().aiDraws)
        EXPECT_TRUE(a.isHide);

    const CandleList lp = charttest::bars({10, 5});
    EXPECT_TRUE(controller.setDataLp(lp));
    EXPECT_EQ(h().lpCandles, lp);

    view.klineRebuilds = 0;
    controller.setCalendarList({});
    controller.setWhaleList({});
    EXPECT_EQ(view.klineRebuilds, 2);
}

TEST_F(CommandsTest, SecondaryIndicatorsComputeWhenAdded)
{
    controller.addSecondaryIndicator(&SecondaryIndicatorEnum::macd);
    EXPECT_NE(h().candles.front()->dif, CandleMo::invalid);
    // Adding the same indicator twice must not give it a second pane.
    controller.addSecondaryIndicator(&SecondaryIndicatorEnum::macd);
    EXPECT_EQ(h().secondaryIndicators->size(), 1u);
    controller.removeSecondaryIndicator(&SecondaryIndicatorEnum::macd);
    EXPECT_TRUE(h().secondaryIndicators->empty());
    EXPECT_NE(h().candles.front()->dif, CandleMo::invalid); // results stay
}

namespace {

// A supertrend that answers later, as the background one does, with a newer signal each time.
class FakeAst : public AbsAlgorithm {
public:
    using AbsAlgorithm::AbsAlgorithm;
    qint64 type = 1;

protected:
    // The result is stored before done is called, because the controller looks for the new signal
    // when done arrives. The timer captures this, so the algorithm has to stay alive for the 10
    // ms.
    void handle(Done done) override
    {
        const qint64 time = data.back()->time;
        QTimer::singleShot(10, [this, time, done] {
            auto bullet = std::make_shared<AstMo>();
            bullet->candleTime = time;
            bullet->type = type;
            dataHolder->newestBullet = bullet;
            done();
        });
    }
};

} // namespace

TEST_F(CommandsTest, BulletFollowsANewerSignalAfterAnInsert)
{
    auto fake = std::make_unique<FakeAst>(&controller, &h());
    // Ownership moves to the controller on the next line; this pointer stays usable as long as the
    // algorithm is not replaced again.
    FakeAst* ast = fake.get();
    controller.replaceAlgorithm(QStringLiteral("银弹"), std::move(fake));
    *h().mainIndicators = {&MainIndicatorEnum::ast};
    controller.computeData();
    // Longer than the 10 ms the fake takes, so its first answer is in before the next bar is
    // added.
    QTest::qWait(30);
    EXPECT_EQ(view.bulletsDown + view.bulletsUp, 0); // not after an insert

    // A time 60 seconds on is a new bar, so the supertrend runs again and its signal is newer than
    // the one held.
    controller.addOrUpdate(charttest::bar(h().candles.front()->time + 60));
    // Starts at -1 so that a callback that never ran cannot pass for zero bullets.
    int early = -1;
    ASSERT_TRUE(testkit::passTimersOf(200, [&] { early = view.bulletsDown; }));
    EXPECT_EQ(early, 0); // 500 ms after the answer
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.bulletsDown == 1; }, 1500));

    // A same-time update skips the supertrend: no bullet.
    ast->type = 0;
    controller.addOrUpdate(charttest::bar(h().candles.front()->time));
    // Longer than the 10 ms answer and the 500 ms delay together, so a bullet that was going to
    // fly would have done so.
    PASS_TIMERS_OF(700);
    EXPECT_EQ(view.bulletsUp, 0);
}

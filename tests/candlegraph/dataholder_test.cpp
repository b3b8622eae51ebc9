/*
 * Checks DataHolder, the state behind one chart, without a controller: scrolling in whole slots,
 * zooming, the window of visible bars, the cut to the current day and the requests for older bars.
 * The fixture fills the bar lists directly, so a test that sets scrollX or swaps the list calls
 * checkScrollAndComputeOffset itself to bring startIndex up to date. Scroll grows towards older
 * bars, and slots count from the right edge. The last test covers TopHolder, which collects
 * overlay requests during a paint and delivers them later through the event loop.
 */
#include "chartfixture.h"

#include "candlegraph/holder/dataholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/holder/topholder.h"
#include "candlegraph/util/klinetimeutil.h"
#include "candlegraph/util/tradetimeutil.h"
#include "candlegraph/util/viewutil.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include <stdexcept>

using namespace candlegraph;
using charttest::RecordedErrors;

namespace {

// Width 800, candle width 5 (slot 6), the price axis over the bars and a price text 40 wide,
// so the smallest scroll is -(40 + 2 x 5 + 10) = -60.
class DataHolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ViewUtil::setLayout([](const QString&, const TextStyle& s) { return QSizeF(40, s.fontSize); });
        h.chartWidth = 800;
        h.onLoadMore = [this](const QString& code, int period, qint64 oldest) {
            loadMores.push_back({code, period, oldest});
        };
    }
    void TearDown() override { ViewUtil::setLayout({}); }

    void fill(int n)
    {
        h.candles = charttest::series(n);
        h.allCandles = h.candles;
    }

    struct LoadMore { QString code; int period; qint64 oldest; };
    DataHolder h;
    std::vector<LoadMore> loadMores;
};

} // namespace

TEST_F(DataHolderTest, ScrollBoundsAndWholeSlotDrags)
{
    EXPECT_EQ(h.candleRange(), 6);
    fill(100);
    EXPECT_EQ(h.computeKlineMinScroll(), -60);
    h.scroll(200); // 600 + 100 + 60 < 800: everything fits
    EXPECT_EQ(h.scrollX, 0);
    EXPECT_EQ(h.pendingScroll, 0);

    fill(1000);
    // 1000 slots of 6 are 6000; plus 100, less the chart's 800, gives 5300.
    EXPECT_EQ(h.klineMaxScroll(), 5300);
    h.scroll(4);
    EXPECT_EQ(h.scrollX, 0);
    EXPECT_EQ(h.pendingScroll, 4);
    h.scroll(3); // one slot; the seventh pixel is dropped
    EXPECT_EQ(h.scrollX, 6);
    EXPECT_EQ(h.pendingScroll, 0);
    h.scroll(-20); // three slots back towards the newest bar
    // The drag of -20 counts as -18, so 6 - 18 = -12; the odd 2 are dropped.
    EXPECT_EQ(h.scrollX, -12);
    h.scroll(-600);
    EXPECT_EQ(h.scrollX, -60) << "held at the smallest scroll";
    // Below zero the window stays at bar 0 and the whole scroll becomes the remainder.
    EXPECT_EQ(h.scrollRemainder, -60);
    EXPECT_EQ(h.startIndex, 0);

    h.scrollX = 15;
    h.checkScrollAndComputeOffset();
    // 15 = 2 x 6 + 3: two whole slots and a remainder of 3.
    EXPECT_EQ(h.startIndex, 2);
    EXPECT_EQ(h.klineStartIndex, 2);
    EXPECT_EQ(h.scrollRemainder, 3);
    h.styleHolder->klineChartDefaultOffset = -20;
    h.scrollReset();
    EXPECT_EQ(h.startIndex, 0);
    EXPECT_EQ(h.scrollRemainder, -20);
}

TEST_F(DataHolderTest, DragPastTheOldestBarAsksForMoreOnce)
{
    fill(1000);
    h.fullCode = QStringLiteral("XAUUSD.GOODS");
    h.changeLoadMoreStatus(LoadStatusEnum::complete);
    h.scrollX = 5100;
    h.checkScrollAndComputeOffset();
    h.scroll(300);
    // 5100 + 300 passes the limit of 5300, and the scroll is set to 6000 - 800 = 5200 instead.
    EXPECT_EQ(h.scrollX, 5200) << "the oldest bar at the left edge";
    EXPECT_EQ(h.loadMoreStatus, LoadStatusEnum::loading);
    ASSERT_EQ(loadMores.size(), 1u);
    EXPECT_EQ(loadMores[0].code, QStringLiteral("XAUUSD.GOODS"));
    EXPECT_EQ(loadMores[0].oldest, h.candles.back()->time);

    h.scroll(60); // still loading: held there, no second request
    EXPECT_EQ(h.scrollX, 5200);
    EXPECT_EQ(loadMores.size(), 1u);
}

TEST_F(DataHolderTest, KeptScrollFollowsAShorterList)
{
    // A chart scrolled far back gets a shorter list without a scroll reset.
    struct Case { const char* name; int bars; double before; double scrollX; int startIndex; };
    // With 200 bars the largest scroll is 1200 + 100 - 800 = 500, and 500 / 6 gives bar 83. With
    // 110 bars, 660 wide, the scroll returns to 0. The last case starts at 3003, which is 500
    // slots and 3 over, so it does not begin on a slot boundary.
    for (const Case& c : {Case{"fewer bars, still wider than the chart", 200, 3000, 500, 83},
                          Case{"bars that no longer fill the chart, whole slots", 110, 3000, 0, 0},
                          Case{"bars that no longer fill the chart, part of a slot", 110, 3003, 0, 0}}) {
        fill(1000);
        h.scrollX = c.before;
        h.checkScrollAndComputeOffset();
        ASSERT_EQ(h.startIndex, 500) << c.name;
        fill(c.bars);
        h.checkScrollAndComputeOffset();
        EXPECT_EQ(h.scrollX, c.scrollX) << c.name;
        EXPECT_EQ(h.startIndex, c.startIndex) << c.name;
        EXPECT_LT(h.startIndex, c.bars) << c.name;
    }
}

TEST_F(DataHolderTest, SlotsUnderThePointer)
{
    fill(1000);
    h.updateVisibleCount();
    // 800 / 6 holds 133 whole slots; one more is drawn for the part of a slot that is left.
    EXPECT_EQ(h.visibleCount, 133);
    EXPECT_EQ(h.klineDrawCount(), 134);
    EXPECT_EQ(h.physicalLocXToScreenIndex(797), 0);
    EXPECT_EQ(h.physicalLocXToIndex(797), 0);
    // The middle of slot 0: half a slot, 3, in from the right edge, shifted by 0.15.
    EXPECT_DOUBLE_EQ(h.screenIndexToPhysicalLocX(0), 800 + 0.15 - 3);
    // Left of the bar area: at most the draw count, reduced to the last whole slot.
    const int left = h.physicalLocXToScreenIndex(-50);
    EXPECT_LE(left, h.klineDrawCount());
    // These bounds pick slot 132: its left edge is at 800 - 792 + 0.15 - 6 = 2.15, while that of
    // slot 133 would be at -3.85.
    EXPECT_GE(800 - 6 * left + 0.15 - 6, 0);
    EXPECT_LT(800 - 6 * (left + 1) + 0.15 - 6, 0);
}

TEST_F(DataHolderTest, ZoomStaysInItsRangeAboutTheFocus)
{
    fill(1000);
    // Sixty steps go far beyond the limit, which holds the zoom at 4 and so the candle width at 5
    // x 4 = 20.
    for (int i = 0; i < 60; ++i)
        h.scaleMouseUpdate({797, 100}, 1.2);
    EXPECT_DOUBLE_EQ(h.scaleX, 4.0);
    EXPECT_DOUBLE_EQ(h.styleHolder->candleWidth, 20);
    EXPECT_EQ(h.physicalLocXToIndex(797), 0) << "the newest bar keeps slot 0";
    for (int i = 0; i < 60; ++i)
        h.scaleMouseUpdate({797, 100}, 0.8);
    EXPECT_DOUBLE_EQ(h.scaleX, 0.5);
    h.scaleMouseUpdate({797, 100}, 1.0); // exactly 1: nothing
    EXPECT_DOUBLE_EQ(h.scaleX, 0.5);

    // A pinch: relative to the zoom at its start.
    h.scaleBegin({400, 100});
    // The factor multiplies the 0.5 held when the pinch began, giving 1; the next one gives 50
    // from that same start and is held at 4.
    h.scaleUpdate(2.0);
    EXPECT_DOUBLE_EQ(h.scaleX, 1.0);
    h.scaleUpdate(100);
    EXPECT_DOUBLE_EQ(h.scaleX, 4.0);
    h.scaleEnd();
    h.scaleUpdate(0.1); // no pinch running
    EXPECT_DOUBLE_EQ(h.scaleX, 4.0);

    h.scaleReset();
    EXPECT_DOUBLE_EQ(h.scaleX, 1);
    EXPECT_DOUBLE_EQ(h.styleHolder->candleWidth, 5);
}

TEST_F(DataHolderTest, TodaysTimeLineFitsTheDay)
{
    h.styleHolder->mainChartType = MainChartTypeEnum::todayTimeLine;
    h.chartWidth = 960;
    h.dayCandleCount = 240;
    h.todayOpenIndex = 59;
    // The day's 240 slots share the 960 width: 4 each, a zoom of 4 / 5 = 0.8, which is also made
    // the lower limit. The offset is 59 x 4 - 960 = -724.
    h.computeScaleIfTodayTimeLine();
    EXPECT_DOUBLE_EQ(h.styleHolder->candleWidth, 4);
    EXPECT_DOUBLE_EQ(h.scaleX, 0.8);
    EXPECT_DOUBLE_EQ(h.minScaleX, 0.8);
    EXPECT_DOUBLE_EQ(h.styleHolder->klineChartDefaultOffset, -724);
    EXPECT_DOUBLE_EQ(h.scrollX, -724);
    EXPECT_EQ(h.candleRange(), 4) << "no gap between bars";

    fill(1000);
    h.scroll(100);
    h.scaleBegin({10, 10});
    EXPECT_DOUBLE_EQ(h.scrollX, -724) << "neither scrolls nor pinches";
    EXPECT_EQ(h.scaleFocalPoint, QPointF(0, 0));
}

TEST_F(DataHolderTest, TodaysTimeLineDropsEarlierDays)
{
    TradeTimeUtil tables;
    tables.parseTime(QStringLiteral("21:00-23:00|09:00-10:15|10:30-11:30|13:30-15:00"), QStringLiteral("SHF.rb"));
    h.tradeTimeUtil = &tables;
    h.fullCode = QStringLiteral("rb2410.SHF");
    h.styleHolder->mainChartType = MainChartTypeEnum::todayTimeLine;
    // Tuesday 10:00 back to Monday 20:00: the day opened Monday 21:00.
    h.candles = charttest::bars({charttest::bj(2024, 6, 4, 10, 0), charttest::bj(2024, 6, 3, 21, 0),
                                 charttest::bj(2024, 6, 3, 20, 59)});
    h.allCandles = h.candles;
    // Set first so that the change to end can be seen: once an earlier day has been cut off, no
    // older page is wanted.
    h.changeLoadMoreStatus(LoadStatusEnum::complete);
    h.setupOpenCloseTime(QStringLiteral("15:00"), QStringLiteral("21:00"), 345);
    EXPECT_EQ(h.closeTime, QStringLiteral("15:00"));
    EXPECT_EQ(h.openTime, QStringLiteral("21:00"));
    EXPECT_EQ(h.candles.size(), 2u);
    EXPECT_EQ(h.allCandles.size(), 3u);
    EXPECT_EQ(h.loadMoreStatus, LoadStatusEnum::end);

    h.openTime = QStringLiteral("2100"); // not "HH:mm": nothing is dropped
    h.candles = h.allCandles;
    h.handleTodayTimeLineStatus();
    EXPECT_EQ(h.candles.size(), 3u);
}

TEST_F(DataHolderTest, LoadMoreGuardFailsQuietly)
{
    fill(10);
    std::vector<std::pair<LoadStatusEnum, LoadStatusEnum>> changes;
    h.onLoadMoreStatusChanged = [&](LoadStatusEnum now, LoadStatusEnum before) { changes.push_back({now, before}); };
    // Entering loading starts the guard timer, 5 s by default; leaving it by another change stops
    // it.
    h.changeLoadMoreStatus(LoadStatusEnum::loading);
    EXPECT_TRUE(h.loadMoreTimer().isActive());
    EXPECT_EQ(h.loadMoreTimer().interval(), 5000);
    h.changeLoadMoreStatus(LoadStatusEnum::loading); // unchanged: no call
    EXPECT_EQ(changes.size(), 1u);
    h.changeLoadMoreStatus(LoadStatusEnum::complete);
    EXPECT_FALSE(h.loadMoreTimer().isActive()) << "a later change cancels the guard";

    h.loadMoreGuardMs = 30;
    h.callbackLoadMore();
    EXPECT_EQ(h.loadMoreStatus, LoadStatusEnum::loading);
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.loadMoreStatus == LoadStatusEnum::fail; }, 2000));
    EXPECT_EQ(changes.back().first, LoadStatusEnum::loading) << "the timeout reports nothing";
    // loading, complete, loading: the fail is missing because the timeout calls no one.
    EXPECT_EQ(changes.size(), 3u);

    h.callbackLoadMore(); // the retry from the failure notice
    EXPECT_EQ(h.loadMoreStatus, LoadStatusEnum::loading);
    ASSERT_EQ(loadMores.size(), 2u);
    EXPECT_EQ(loadMores[1].oldest, h.candles.back()->time);
    h.callbackLoadMoreForDraw(); // only from complete
    EXPECT_EQ(loadMores.size(), 2u);
}

TEST_F(DataHolderTest, MeasuringFailureFallsBackToTheAxisWidth)
{
    fill(10);
    RecordedErrors errors;
    ViewUtil::setLayout([](const QString&, const TextStyle&) -> QSizeF { throw std::runtime_error("layout"); });
    // 10 more than the 60 of the measured text: a width of 50 takes the place of 40.
    EXPECT_EQ(h.computeKlineMinScroll(), -70);
    EXPECT_EQ(errors.records.size(), 1u);
    h.styleHolder->priceAxisInside = false;
    EXPECT_EQ(h.computeKlineMinScroll(), -560);
}

TEST_F(DataHolderTest, PeriodThresholdsNamesAndCanvasCount)
{
    h.setPeriod(13);
    EXPECT_EQ(h.period, 13);
    // setPeriod also changes the minute steps in the time tables: 10 is present after period 13, 1
    // after period 22.
    EXPECT_TRUE(h.klineTimeUtil->productSeries()[QStringLiteral("rb")].at(BarType::minute).count(10));
    h.setPeriod(22);
    EXPECT_TRUE(h.klineTimeUtil->productSeries()[QStringLiteral("rb")].at(BarType::minute).count(1));

    h.fullCode = QStringLiteral("XAUUSD.GOODS");
    EXPECT_EQ(h.code(), QStringLiteral("XAUUSD"));
    EXPECT_EQ(h.exchange(), QStringLiteral("GOODS"));
    h.fullCode = QStringLiteral("a.b.c");
    // The full code is expected to have two parts; with three, both halves are empty.
    EXPECT_TRUE(h.code().isEmpty() && h.exchange().isEmpty());

    EXPECT_EQ(h.computeTargetThreshold(9), 0);
    h.bombThresholdConfig = BombThresholdConfigMo::fromJson(
        ordered_json::parse(R"({"bomb":[{"time":"0-9","threshold":100},{"time":"8-24","threshold":200}]})"));
    // Hour 8 lies in both spans and takes the first; 9 is no longer in 0-9, since the upper end is
    // excluded.
    EXPECT_EQ(h.computeTargetThreshold(8), 100);
    EXPECT_EQ(h.computeTargetThreshold(9), 200);

    QImage image(4, 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    h.canvasSave(painter);
    h.canvasSave(painter);
    h.canvasRestore(painter);
    EXPECT_EQ(h.canvasSaveCount, 1);
    h.canvasRestore(painter);

    EXPECT_FALSE(h.isLongPressIng());
    h.longPressOffset = {-1, 0};
    // An x of -1 alone does not end a long press, whereas a y of -1 is enough for hovering to be
    // false.
    EXPECT_TRUE(h.isLongPressIng());
    h.hoverOffset = {3, -1};
    EXPECT_FALSE(h.isHoverIng());

    auto line = std::make_shared<DrawLineMo>();
    h.drawLines = {std::make_shared<DrawLineMo>(), line};
    line->isEdit = true;
    EXPECT_EQ(h.findDrawEditLine(), line);
}

TEST(TopHolder, RequestsLandWhereTheRendererDrawsAndArriveAfterThePaint)
{
    DataHolder h;
    TopHolder& top = *h.topHolder;
    h.translateX = 10;
    h.translateY = 20;
    top.draw(Qt::AlignCenter, 5, 6, 30, QStringLiteral("bombRed_120-60"), nullptr, 40);
    ASSERT_EQ(top.requests().size(), 1);
    // Refers into the holder's list, so it must not be used after the clear() below.
    const TopWidgetMo& mo = top.requests().front();
    // The holder's translation is added to the place asked for: 10 + 5 = 15 and 20 + 6 = 26.
    EXPECT_EQ(mo.dx, 15);
    EXPECT_EQ(mo.dy, 26);
    EXPECT_EQ(mo.position->value(), QPointF(15, 26));

    TopWidgetMo elsewhere;
    elsewhere.key = mo.key;
    elsewhere.dx = 99;
    // Requests are equal by key, whatever their place, and the hash has to follow.
    EXPECT_TRUE(elsewhere == mo);
    EXPECT_EQ(std::hash<TopWidgetMo>()(elsewhere), std::hash<TopWidgetMo>()(mo));

    top.rebuild(); // nothing bound: dropped

    QList<TopWidgetMo> delivered;
    int calls = 0;
    {
        QObject layer;
        top.bind(&layer, [&](const QList<TopWidgetMo>& list) {
            delivered = list;
            ++calls;
        });
        top.rebuild();
        top.clear(); // the next paint starts a new list
        EXPECT_EQ(calls, 0) << "not synchronously";
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 1000));
        // The list was taken at rebuild(), so the clear() that came before delivery did not empty
        // it.
        EXPECT_EQ(delivered.size(), 1);
        top.rebuild();
    }
    QTest::qWait(30);
    EXPECT_EQ(calls, 1) << "the overlay layer is gone";
}

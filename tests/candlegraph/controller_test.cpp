/*
 * Drives a KLineChartController through its data, loading and lifetime calls and checks what
 * reaches its partners: the lists and indexes in DataHolder, the algorithms, and the bound view.
 * Bars enter by setData, by addData for older pages or by addOrUpdate for live ones; an accepted
 * call changes the lists as needed, is passed to the algorithms and asks the view to repaint.
 * Lists run from the newest bar to the oldest. The fixture installs a recording algorithm and
 * counting fakes, and also a process-wide clock and text layout that have to be reset afterwards.
 */
#include "chartfixture.h"
#include "recordingalgorithm.h"
#include "waituntil.h"

#include "candlegraph/algorithm/fssalgorithm.h"
#include "candlegraph/algorithm/astalgorithm.h"
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/util/tradetimeutil.h"
#include "candlegraph/util/viewutil.h"
#include "candlegraph/widget/klinechartpainter.h"

#include "corekit/clock.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVariantAnimation>

using namespace candlegraph;
using charttest::FakeChartView;

namespace {

class Fling : public KLineGestureLink {
public:
    void stopFling() override { ++stops; }
    int stops = 0;
};

// A bound chart with bars [300, 240, 180] (newest first) and a fixed clock.
class ControllerTest : public ::testing::Test {
protected:
    // The recording algorithm has to be in place before setData, and the counts are cleared last
    // so that tests start without the setup's own call and repaint. fling.stops and
    // view.bombPanelCloses are not cleared and still include the setup.
    void SetUp() override
    {
        corekit::Clock::setFixed(QDateTime::fromSecsSinceEpoch(1'700'000'000));
        // Each text measures 40 wide and as high as its font size, so no result depends on
        // installed fonts.
        ViewUtil::setLayout([](const QString&, const TextStyle& s) { return QSizeF(40, s.fontSize); });
        controller.bind(&view);
        controller.setGestureHandler(&fling);
        controller.replaceAlgorithm(QStringLiteral("银弹"),
                                std::make_unique<charttest::RecordingAlgorithm>(&controller, &controller.dataHolder()));
        controller.setData(charttest::bars({300, 240, 180}));
        ast().clearCalls();
        view.rebuilds = 0;
    }
    void TearDown() override
    {
        // Both hooks outlive the fixture; left in place they would reach into the next test.
        ViewUtil::setLayout({});
        corekit::Clock::setSource({});
    }

    charttest::RecordingAlgorithm& ast()
    {
        // The cast is unchecked and holds only while the algorithm under this key is the one SetUp
        // installed.
        return *static_cast<charttest::RecordingAlgorithm*>(controller.algorithm(QStringLiteral("银弹")));
    }
    DataHolder& h() { return controller.dataHolder(); }
    // One frame of the chart painted, as its widget paints it.
    void paintFrame()
    {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        KLineChartPainter(&controller, h()).paint(p, QSizeF(400, 300));
    }

    // Declared before the controller and so destroyed after it: the controller was given the
    // addresses of both the view and the fling handler.
    FakeChartView view;
    Fling fling;
    KLineChartController controller;
};

} // namespace

TEST_F(ControllerTest, TwoLongLivedAlgorithmsInOrder)
{
    const KLineChartController fresh;
    ASSERT_EQ(fresh.algorithms().size(), 2u);
    EXPECT_EQ(fresh.algorithms()[0].first, QStringLiteral("银弹"));
    EXPECT_EQ(fresh.algorithms()[1].first, QStringLiteral("期现价差"));
    EXPECT_NE(dynamic_cast<AstAlgorithm*>(fresh.algorithms()[0].second.get()), nullptr);
    EXPECT_NE(dynamic_cast<FssAlgorithm*>(fresh.algorithms()[1].second.get()), nullptr);
}

TEST_F(ControllerTest, LiveBarsReplaceInsertOrOnlyIndex)
{
    // Holding the old bar and its four records keeps them alive after the replacement, so the
    // pointers below can be compared.
    const CandlePtr old = h().candles.front();
    old->fss = 2.5;
    old->editRecord(&CandleRecords::smc).swingObTop = 1;
    old->editRecord(&CandleRecords::ast).type = 1;
    old->editRecord(&CandleRecords::astLp).type = 0;
    old->editRecord(&CandleRecords::fbr).atr = 3;
    const auto oldSmc = old->sharedRecord(&CandleRecords::smc);
    const auto oldAst = old->sharedRecord(&CandleRecords::ast);
    const auto oldAstLp = old->sharedRecord(&CandleRecords::astLp);
    const auto oldFbr = old->sharedRecord(&CandleRecords::fbr);

    // The newest bar's time: replaced in both lists, the uncomputed results carried over.
    const CandlePtr same = charttest::bar(300, 101);
    EXPECT_TRUE(controller.addOrUpdate(same));
    EXPECT_EQ(h().candles.front(), same);
    EXPECT_EQ(h().allBars().front(), same);
    EXPECT_EQ(h().candles.size(), 3u);
    // Pointer equality: the new bar shares the old one's record objects instead of getting copies
    // or fresh ones.
    EXPECT_EQ(same->sharedRecord(&CandleRecords::smc), oldSmc);
    EXPECT_EQ(same->sharedRecord(&CandleRecords::ast), oldAst);
    EXPECT_EQ(same->sharedRecord(&CandleRecords::astLp), oldAstLp);
    EXPECT_EQ(same->sharedRecord(&CandleRecords::fbr), oldFbr);
    EXPECT_EQ(same->fss, 2.5);
    EXPECT_EQ(same->ma1, CandleMo::invalid) << "other results start over";
    EXPECT_EQ(same->sharedRecord(&CandleRecords::pinBar), nullptr) << "pattern marks start over";
    EXPECT_EQ(h().candleAt(300), same);

    // A newer bar goes in front.
    const CandlePtr newer = charttest::bar(360);
    EXPECT_TRUE(controller.addOrUpdate(newer));
    EXPECT_EQ(h().candles.front(), newer);
    EXPECT_EQ(h().allBars().size(), 4u);

    // An older bar changes neither list, and still reaches the algorithms; the chart's bar of
    // that time stays the one it shows.
    const CandlePtr stale = charttest::bar(240);
    const CandleList before = h().candles;
    EXPECT_TRUE(controller.addOrUpdate(stale));
    EXPECT_EQ(h().candles, before);
    EXPECT_EQ(h().allBars(), before);
    EXPECT_EQ(h().candleAt(240), h().candles[2]);
    EXPECT_NE(h().candles[2], stale);

    ASSERT_EQ(ast().calls().size(), 3u);
    EXPECT_EQ(ast().calls()[2].operation, QStringLiteral("addOrUpdate"));
    EXPECT_EQ(ast().calls()[2].time, 240);
    // Replacing and inserting cost two repaints each and the stale bar one: 2 + 2 + 1 = 5.
    EXPECT_EQ(view.rebuilds, 5) << "the computation and the update repaint; an older bar only the latter";

    KLineChartController empty;
    // Without bars a live bar is refused and not even indexed by its time.
    EXPECT_FALSE(empty.addOrUpdate(charttest::bar(60)));
    EXPECT_EQ(empty.dataHolder().candleAt(60), nullptr);
}

// Today's time line shows one trading day while every bar is kept: older pages, the newest
// bar replaced and a bar appended reach both; a long history alone is held once.
TEST_F(ControllerTest, TodaysTimeLineShowsOneDayAndKeepsEveryBar)
{
    TradeTimeUtil tables;
    // The four sessions last 120, 75, 60 and 90 minutes, together the 345 given below. The holder
    // gets the address of this local table, so it must live through the calls that follow.
    tables.parseTime(QStringLiteral("21:00-23:00|09:00-10:15|10:30-11:30|13:30-15:00"), QStringLiteral("SHF.rb"));
    h().tradeTimeUtil = &tables;
    h().fullCode = QStringLiteral("rb2410.SHF");
    using charttest::bj;
    // Tuesday's day opened Monday 21:00; the last bar is Monday's.
    controller.setData(charttest::bars({bj(2024, 6, 4, 10, 0), bj(2024, 6, 4, 9, 59), bj(2024, 6, 3, 21, 0),
                                        bj(2024, 6, 3, 20, 59)}));
    // With nothing dropped allCandles is empty and allBars() returns the shown list itself, hence
    // the comparison of addresses.
    EXPECT_TRUE(h().allCandles.empty()) << "one list while nothing is dropped";
    EXPECT_EQ(&h().allBars(), &h().candles);

    controller.setMainChartType(MainChartTypeEnum::todayTimeLine);
    controller.setupOpenCloseTime(QStringLiteral("15:00"), QStringLiteral("21:00"), 345);
    // The 20:59 bar lies one minute before the day's opening: it leaves the shown list but stays
    // in the full one and can still be looked up by time.
    ASSERT_EQ(h().candles.size(), 3u);
    ASSERT_EQ(h().allBars().size(), 4u);
    EXPECT_EQ(h().candleAt(bj(2024, 6, 3, 20, 59)), h().allBars().back());

    // An older page is refused while the status is end, so the status is set to one that accepts
    // it.
    h().changeLoadMoreStatus(LoadStatusEnum::loading);
    EXPECT_TRUE(controller.addData(charttest::bars({bj(2024, 6, 3, 20, 58)})));
    // The page belongs to an earlier day, so only the full list grows, from 4 to 5.
    EXPECT_EQ(h().candles.size(), 3u);
    ASSERT_EQ(h().allBars().size(), 5u);
    EXPECT_EQ(h().allBars().back()->time, bj(2024, 6, 3, 20, 58));

    const CandlePtr same = charttest::bar(bj(2024, 6, 4, 10, 0), 101);
    EXPECT_TRUE(controller.addOrUpdate(same));
    EXPECT_EQ(h().candles.front(), same);
    EXPECT_EQ(h().allBars().front(), same);
    const CandlePtr newer = charttest::bar(bj(2024, 6, 4, 10, 1));
    EXPECT_TRUE(controller.addOrUpdate(newer));
    // Replacing left both sizes alone; the bar at 10:01 adds one to each, giving 4 shown and 6
    // kept.
    EXPECT_EQ(h().candles.size(), 4u);
    EXPECT_EQ(h().allBars().size(), 6u);
    EXPECT_EQ(h().allBars().front(), newer);
    EXPECT_EQ(h().candleAt(bj(2024, 6, 3, 20, 58)), h().allBars().back());

    // New data replaces both lists: nothing of the old day's split stays behind.
    controller.setData(charttest::bars({bj(2024, 6, 5, 10, 0), bj(2024, 6, 5, 9, 59)}));
    EXPECT_TRUE(h().allCandles.empty());
    EXPECT_EQ(h().allBars().size(), 2u);
    EXPECT_EQ(h().candleAt(bj(2024, 6, 3, 20, 58)), nullptr);
}

TEST_F(ControllerTest, OlderPagesOnlyWhileExpected)
{
    h().changeLoadMoreStatus(LoadStatusEnum::end);
    // A refusal leaves the bars, the status and the algorithms untouched.
    EXPECT_FALSE(controller.addData(charttest::bars({120, 60})));
    EXPECT_EQ(h().candles.size(), 3u);
    EXPECT_EQ(h().loadMoreStatus, LoadStatusEnum::end);
    EXPECT_TRUE(ast().calls().empty());

    h().changeLoadMoreStatus(LoadStatusEnum::loading);
    EXPECT_TRUE(controller.addData(charttest::bars({120, 60})));
    EXPECT_EQ(h().candles.size(), 5u);
    EXPECT_EQ(h().allBars().back()->time, 60);
    EXPECT_EQ(h().candleAt(60), h().allBars().back());
    // The page is appended in its own order behind 180, so 120 ends up second to last.
    EXPECT_EQ(h().candleAt(120), h().allBars()[h().allBars().size() - 2]);
    EXPECT_EQ(h().loadMoreStatus, LoadStatusEnum::complete);
    EXPECT_EQ(controller.getLastCandle()->time, 60);

    h().changeLoadMoreStatus(LoadStatusEnum::loading);
    // An empty page is a valid answer meaning that there is nothing older: the status becomes end
    // and the guard timer is not running afterwards.
    EXPECT_TRUE(controller.addData({}));
    EXPECT_EQ(h().loadMoreStatus, LoadStatusEnum::end);
    EXPECT_FALSE(h().loadMoreTimer().isActive());

    h().changeLoadMoreStatus(LoadStatusEnum::waiting);
    EXPECT_TRUE(controller.addData(charttest::bars({0})));
    // Three accepted pages, three calls; the empty page was passed on as well.
    ASSERT_EQ(ast().calls().size(), 3u);
    EXPECT_EQ(ast().calls()[0].operation, QStringLiteral("addData"));
    EXPECT_EQ(ast().calls()[0].count, 2);
}

TEST_F(ControllerTest, NewDataResetsTheScrollOnceAfterAnyOlderPage)
{
    h().chartWidth = 800;
    struct Case { const char* name; LoadStatusEnum status; };
    // Even a refused page marks the chart, so the next setData resets the scroll although its
    // second argument is false. That reset uses the mark up, and the setData after it leaves 600
    // alone.
    for (const Case& c : {Case{"accepted page", LoadStatusEnum::complete}, Case{"refused page", LoadStatusEnum::end}}) {
        controller.setData(charttest::series(1000), false);
        h().changeLoadMoreStatus(c.status);
        h().scrollX = 600;
        h().checkScrollAndComputeOffset();
        controller.addData(charttest::series(10, 1'000));
        controller.setData(charttest::series(1000), false);
        EXPECT_EQ(h().scrollX, 0) << c.name;
        EXPECT_FALSE(controller.hasLoadedMore());
        // Without an older page in between, the scroll stays.
        h().scrollX = 600;
        h().checkScrollAndComputeOffset();
        controller.setData(charttest::series(1000), false);
        EXPECT_EQ(h().scrollX, 600) << c.name;
    }
}

TEST_F(ControllerTest, AShorterListUnderAScrolledChartKeepsTheWindowOnIt)
{
    h().chartWidth = 800;
    // At 6 per slot the bars are 660, 1200 and 840 wide in a chart of 800, so lists that fill the
    // chart and one that does not both occur; 3000 / 6 puts the window at bar 500 beforehand.
    for (int shorter : {110, 200, 140}) {
        controller.setData(charttest::series(1000));
        h().scrollX = 3000;
        h().checkScrollAndComputeOffset();
        ASSERT_EQ(h().startIndex, 500);
        controller.setData(charttest::series(shorter), false);
        EXPECT_LT(h().startIndex, shorter) << shorter;
        EXPECT_LE(h().scrollX, std::max(0.0, h().klineMaxScroll())) << shorter;
    }
}

TEST_F(ControllerTest, SetDataReplacesEverything)
{
    h().timePointByTime[300] = {};
    int statusCalls = 0;
    controller.setOnLoadMoreStatusChangedCallback([&](LoadStatusEnum, LoadStatusEnum) { ++statusCalls; });
    // Two bars share the time 60: both stay in the list, and the lookup by time returns the later
    // one.
    const CandleList incoming = charttest::bars({120, 60, 60});
    EXPECT_TRUE(controller.setData(incoming));
    EXPECT_EQ(&controller.getData(), &h().candles);
    EXPECT_EQ(h().candles, incoming);
    EXPECT_EQ(h().candleAt(120), incoming[0]);
    EXPECT_EQ(h().candleAt(60), incoming[2]) << "a later bar of the same time wins";
    EXPECT_TRUE(h().timePointByTime.empty());
    EXPECT_EQ(view.bombPanelCloses, 2);
    EXPECT_EQ(fling.stops, 2);
    EXPECT_EQ(statusCalls, 0) << "complete before and after";
    ASSERT_EQ(ast().calls().size(), 1u);
    EXPECT_EQ(ast().calls()[0].operation, QStringLiteral("setData"));

    // An empty list is accepted: it clears the lookup by time and moves the status to idle, which
    // is the one change the callback hears.
    EXPECT_TRUE(controller.setData({}));
    EXPECT_EQ(h().loadMoreStatus, LoadStatusEnum::idle);
    EXPECT_EQ(statusCalls, 1);
    EXPECT_EQ(h().candleAt(60), nullptr);
    EXPECT_EQ(controller.getLastCandle(), nullptr);
}

// A list shared with the caller stays the caller's; a list handed over is shown whole, the
// same bars; the chart's own list given back in either way keeps every bar.
TEST_F(ControllerTest, SetDataSharesOrTakesTheListWhole)
{
    enum class Way { shared, handedOver, ownShared, ownHandedOver };
    for (const Way way : {Way::shared, Way::handedOver, Way::ownShared, Way::ownHandedOver}) {
        SCOPED_TRACE(int(way));
        controller.setData(charttest::bars({300, 240, 180}));
        ast().clearCalls();
        CandleList incoming = charttest::bars({120, 60, 30});
        const CandleList expected = way == Way::ownShared || way == Way::ownHandedOver ? h().candles : incoming;
        // In the two ways that use this count, a bar is held by incoming and expected, so it is 2.
        // Sharing makes it 3; handing over keeps it at 2, because the chart's reference takes the
        // place of incoming's.
        const long before = incoming[1].use_count();
        switch (way) {
        case Way::shared:
            EXPECT_TRUE(controller.setData(incoming));
            EXPECT_EQ(incoming, expected) << "the caller's list is left as it was";
            EXPECT_EQ(incoming[1].use_count(), before + 1);
            break;
        case Way::handedOver:
            EXPECT_TRUE(controller.setData(std::move(incoming)));
            EXPECT_EQ(expected[1].use_count(), before) << "the bar changed hands, not shared once more";
            break;
        // Here the argument is the very list being replaced. Emptying the target before reading
        // the source would lose all bars.
        case Way::ownShared: EXPECT_TRUE(controller.setData(controller.getData())); break;
        case Way::ownHandedOver: EXPECT_TRUE(controller.setData(std::move(h().candles))); break;
        }
        EXPECT_EQ(h().candles, expected);
        EXPECT_EQ(h().candleAt(expected[1]->time), expected[1]);
        EXPECT_EQ(controller.getLastCandle(), expected.back());
        ASSERT_EQ(ast().calls().size(), 1u);
        EXPECT_EQ(ast().calls()[0].operation, QStringLiteral("setData"));
        EXPECT_EQ(ast().calls()[0].count, 3) << "the scripts get every bar";
    }
}

// A long history replaced, or its chart gone, is let go of off the caller's thread: every bar
// no one else holds is freed all the same, and a bar still held elsewhere stays whole.
TEST_F(ControllerTest, ALongHistoryLetGoOfIsFreedAndASharedBarKept)
{
    std::vector<std::weak_ptr<CandleMo>> gone;
    CandlePtr kept;
    {
        auto other = std::make_unique<KLineChartController>();
        for (int round = 0; round < 2; ++round) {
            CandleList longHistory = charttest::series(20000, 1'700'000'000 + round * 3'000'000);
            gone.push_back(longHistory[5]);
            gone.push_back(longHistory.back());
            if (round == 0)
                kept = longHistory[7];
            controller.setData(std::move(longHistory));
            // The other chart gets the list by reference and so shares the bars; the first chart's
            // letting go is not enough to free them.
            other->setData(controller.getData());
        }
        controller.setData(charttest::series(3)); // the second history goes from this chart
        paintFrame(); // once a frame shows the new bars...
    } // ...and with the other chart
    // Freeing happens on another thread, so the test has to wait for it.
    for (const auto& w : gone)
        WAIT_UNTIL(w.expired());
    ASSERT_TRUE(kept);
    WAIT_UNTIL(kept.use_count() == 1);
    EXPECT_DOUBLE_EQ(kept->close, 100);
}

// A replaced long history is let go of after the frame that shows the new bars, not beside
// their computations: until then it is whole; without a frame the next replacement lets it go.
TEST_F(ControllerTest, AReplacedHistoryGoesAfterTheFrameOfTheNewBars)
{
    struct Row {
        const char* name;
        bool painted; // else a third list replaces the second
    };
    for (const Row row : {Row{"painted", true}, Row{"replaced again", false}}) {
        // Both lists are moved in or temporary, so no local copy keeps a bar alive and the weak
        // pointer shows when the chart lets go.
        CandleList first = charttest::series(20000, 1'700'000'000);
        const std::weak_ptr<CandleMo> old = first[3];
        controller.setData(std::move(first));
        controller.setData(charttest::series(20000, 1'800'000'000));
        ASSERT_FALSE(old.expired()) << row.name << ": let go of before its frame";
        EXPECT_EQ(h().candles.size(), 20000u);
        if (row.painted)
            paintFrame();
        else
            controller.setData(charttest::series(3));
        WAIT_UNTIL(old.expired());
    }
}

TEST_F(ControllerTest, ClearDataLeavesAnEmptyChartAlone)
{
    h().lpCandles = charttest::bars({300});
    h().fssCandles = charttest::bars({300});
    h().drawLines.push_back(std::make_shared<DrawLineMo>());
    controller.clearData();
    EXPECT_TRUE(h().candles.empty());
    EXPECT_TRUE(h().lpCandles.empty());
    EXPECT_EQ(h().fssCandleAt(300), nullptr);
    EXPECT_TRUE(h().drawLines.empty());

    h().drawLines.push_back(std::make_shared<DrawLineMo>());
    controller.clearData();
    EXPECT_EQ(h().drawLines.size(), 1u) << "nothing happens without bars";
}

TEST_F(ControllerTest, LoadingWithoutAnAnswerFailsQuietly)
{
    std::vector<LoadStatusEnum> heard;
    controller.setOnLoadMoreStatusChangedCallback([&](LoadStatusEnum now, LoadStatusEnum) { heard.push_back(now); });
    // A short guard time keeps the wait small; qWaitFor runs the event loop, without which the
    // timer could not fire.
    h().loadMoreGuardMs = 20;
    controller.loading();
    EXPECT_EQ(h().loadMoreStatus, LoadStatusEnum::loading);
    EXPECT_EQ(view.rebuilds, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h().loadMoreStatus == LoadStatusEnum::fail; }, 2000));
    // The timeout sets fail without calling back, so only the change to loading was heard.
    EXPECT_EQ(heard, (std::vector<LoadStatusEnum>{LoadStatusEnum::loading}));
    EXPECT_EQ(view.rebuilds, 2) << "the failure notice is shown";
}

TEST_F(ControllerTest, BindingTwinkleAndRequests)
{
    QVariantAnimation* twinkle = controller.twinkleController();
    ASSERT_NE(twinkle, nullptr);
    EXPECT_EQ(twinkle->parent(), &view);
    EXPECT_EQ(twinkle->duration(), 1500);
    // Half of the 1500 ms cycle, where the value is 0.5 and the halo 0.15.
    twinkle->setCurrentTime(750);
    EXPECT_NEAR(h().twinkleValue, 0.5, 1e-6);
    EXPECT_NEAR(h().twinkleHaloValue, 0.15, 1e-6);
    EXPECT_GT(view.klineRebuilds, 0);

    controller.rebuildBombPanel();
    controller.updateBombPanel();
    EXPECT_EQ(view.bombPanelRebuilds, 1);
    EXPECT_EQ(view.bombPanelUpdates, 1);

    controller.dispose();
    EXPECT_EQ(controller.twinkleController(), nullptr);
    {
        // The view is destroyed at the end of this block while the controller is still bound to
        // it.
        FakeChartView second;
        controller.bind(&second);
        ASSERT_NE(controller.twinkleController(), nullptr);
        controller.rebuild();
        EXPECT_EQ(second.rebuilds, 1);
    }
    // The element is gone: requests are dropped, its animation went with it.
    EXPECT_EQ(controller.state(), nullptr);
    EXPECT_EQ(controller.twinkleController(), nullptr);
    // Neither call may touch the view that is gone; setData still has to run without one.
    controller.rebuild();
    controller.setData(charttest::bars({60}));
}

TEST_F(ControllerTest, ResetScrollAndZoom)
{
    h().chartWidth = 800;
    controller.setData(charttest::series(1000));
    h().scrollX = 600;
    h().scaleX = 3;
    // 15 is the base width 5 times the zoom 3; the reset has to bring both back.
    h().styleHolder->candleWidth = 15;
    // setData above has stopped the fling itself, so the count starts anew.
    fling.stops = 0;
    controller.resetScrollAndScaleStatus();
    EXPECT_EQ(fling.stops, 1);
    EXPECT_EQ(h().scrollX, 0);
    EXPECT_EQ(h().scaleX, 1);
    EXPECT_EQ(h().styleHolder->candleWidth, 5);

    int vip = 0;
    controller.setOnOpenVipCallback([&] { ++vip; });
    // Called through the holder, where the controller's setter puts the callback.
    h().onOpenVip();
    EXPECT_EQ(vip, 1);
    controller.setGestureHandler(nullptr);
    // Without a handler the request is dropped, so the count stays at 1.
    controller.stopScroll();
    EXPECT_EQ(fling.stops, 1);
}

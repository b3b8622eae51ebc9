// The data bridge and the core controller on the recording chart: when a newest page resets
// the chart, visibility, period and symbol switches with their delays, drawn lines per symbol
// and period, the live bar following the quotes, and leaving nothing behind on the socket.
#include "app/market/chartperiodswitchlog.h"
#include "app/chartdata/klinecorecontroller.h"
#include "app/chartdata/klinedatabridge.h"
#include "app/market/quotehub.h"
#include "app/market/socketfactory.h"
#include "corekit/logutils.h"
#include "corekit/net/bytebuffer.h"
#include "../market/kline/klinefixture.h"
#include "recordingchart.h"

using namespace app;
using klinetest::bar;

namespace {

QList<KLineMo> bars(int n, qint64 newest = 1700006000)
{
    QList<KLineMo> out;
    for (int i = 0; i < n; ++i)
        out << bar(newest - i * 60, 10 + i, 11 + i);
    return out;
}

candlegraph::CandleList candles(const QList<KLineMo>& list)
{
    return KLineDataBridge::kLinesToCandles(list, 2, QStringLiteral("XAUUSD.GOODS"));
}

// A chart view: its chart, holder key, bridge and core controller wired as the view does.
class ChartViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        KLineDataBridge::Getters get{[this] { return code; }, [this] { return period; }, [] { return 2; },
                                     [this] { return visible; }, [this] { return holder->isAlive(); }};
        KLineDataBridge::Callbacks cb{[this] { ++loadMoreCleared; }, [this] { return core && core->isResetScroll(); },
                                      [this] {
                                          if (core)
                                              core->afterSetData();
                                      },
                                      {}};
        bridge = std::make_unique<KLineDataBridge>(chart, &viewKey, QStringLiteral("lp"), QStringLiteral("fss"), get,
                                                   hasMore, cb);
        KLineCoreController::Hooks hooks;
        hooks.recreateCallbacks = [this] {
            syncFromCore();
            bridge->recreateMainAndLpCallbacks(holder);
            ++recreated;
        };
        hooks.updateFss = [this] { requests << QStringLiteral("%1-%2").arg(core->fullCode()).arg(core->period()); };
        hooks.isShowDrawLine = [this] { return showDrawLines; };
        hooks.persistPeriod = [this](int p) { persisted = p; };
        hooks.loadDrawLinesMap = [this] { return store; };
        hooks.saveDrawLinesMap = [this](const ordered_json& m) { store = m; };
        core = std::make_unique<KLineCoreController>(chart, std::make_shared<candlegraph::KLineConfigMo>(), holder,
                                                     &viewKey, hasMore, code, period, 2, hooks);
        // The view keeps its symbol and period in step with the controller.
        syncFromCore = [this] {
            code = core->fullCode();
            period = core->period();
        };
    }

    void TearDown() override
    {
        bridge->dispose();
        core->dispose();
        klinetest::releaseAppKLineState(holder);
    }

    void startChart()
    {
        core->attach(bridge.get());
        bridge->recreateMainAndLpCallbacks(holder);
        core->fetchKLine();
    }

    klinetest::RecordingChart chart;
    int viewKey = 0;
    std::shared_ptr<KLineSubscriptionHolderKey> holder = std::make_shared<KLineSubscriptionHolderKey>();
    KLineDataBridge::HasMoreMap hasMore = std::make_shared<QHash<QString, bool>>();
    QString code = QStringLiteral("XAUUSD.GOODS");
    int period = 1;
    bool visible = true;
    bool showDrawLines = true;
    int loadMoreCleared = 0;
    int recreated = 0;
    int persisted = 0;
    QStringList requests;
    ordered_json store = ordered_json::object();
    std::unique_ptr<KLineDataBridge> bridge;
    std::unique_ptr<KLineCoreController> core;
    std::function<void()> syncFromCore;
};

} // namespace

TEST_F(ChartViewFixture, ANewestPageEqualInItsFirstTenBarsKeepsTheChart)
{
    startChart();
    const QString key = code + QStringLiteral("_1");
    // The chart shows 12 bars; a page that differs only in low and volume is the same.
    chart.candles = candles(bars(12));
    QList<KLineMo> same = bars(12);
    same[3].low -= 5;
    same[4].volume = 999;
    EXPECT_TRUE(bridge->onKLinesSetCallback(code, 1, OnKLineSimpleCallback::kNewestTimestamp, same));
    EXPECT_EQ(chart.count(QStringLiteral("setData")), 0);
    EXPECT_EQ(hasMore->value(key, false), true);
    EXPECT_EQ(loadMoreCleared, 1);

    QList<KLineMo> other = bars(12);
    other[5].close += 1;
    EXPECT_TRUE(bridge->onKLinesSetCallback(code, 1, OnKLineSimpleCallback::kNewestTimestamp, other));
    EXPECT_EQ(chart.count(QStringLiteral("setData")), 1);

    // Ten bars or fewer always reset.
    chart.candles = candles(bars(10));
    EXPECT_TRUE(bridge->onKLinesSetCallback(code, 1, OnKLineSimpleCallback::kNewestTimestamp, bars(10)));
    EXPECT_EQ(chart.count(QStringLiteral("setData")), 2);
    EXPECT_FALSE(KLineDataBridge::isListEqual(candles(bars(10)), bars(10)));
    EXPECT_TRUE(KLineDataBridge::isListEqual(candles(bars(11)), bars(11)));

    // An empty older page says there is no more.
    EXPECT_TRUE(bridge->onKLinesAddCallback(code, 1, 1, {}));
    EXPECT_EQ(hasMore->value(key, true), false);
}

TEST_F(ChartViewFixture, AHiddenChartRefusesOnlyTheNewestPage)
{
    ChartPeriodSwitchLog::overridePresetForTests(ChartPeriodSwitchLogPreset::chartHostStep1);
    const qsizetype from = corekit::LogUtils::pendingText().size();
    startChart();
    chart.candles = candles(bars(3));
    visible = false;
    EXPECT_FALSE(bridge->onKLinesSetCallback(code, 1, OnKLineSimpleCallback::kNewestTimestamp, bars(20)));
    EXPECT_TRUE(corekit::LogUtils::pendingText().mid(from).contains(QStringLiteral("isVisible=false")));
    EXPECT_TRUE(bridge->onKLinesAddCallback(code, 1, 1, bars(2, 1700000000)));
    EXPECT_TRUE(bridge->onKLineNewestCallback(code, 1, bar(1700006060, 1, 2)));
    WAIT_UNTIL_MS(!bridge->isFramePending(), 500); // live bars reach the chart with the frame
    EXPECT_EQ(chart.candles.size(), 6u);
    // Another series is no match; last year's contract of a domestic future is.
    EXPECT_FALSE(bridge->onKLinesAddCallback(QStringLiteral("XAGUSD.GOODS"), 1, 1, bars(1)));
    EXPECT_FALSE(bridge->onKLineNewestCallback(code, 2, bar(1700006120, 1, 2)));
    code = QStringLiteral("rb2501.DCE");
    EXPECT_TRUE(bridge->onKLinesAddCallback(QStringLiteral("rb2401.DCE"), 1, 1, bars(1, 1600000000)));
    EXPECT_EQ(chart.candles.back()->fullCode, QStringLiteral("rb2401.DCE"));
    ChartPeriodSwitchLog::overridePresetForTests(std::nullopt);
}

TEST_F(ChartViewFixture, ClientSidePeriodsWaitASecondAndQuickSwitchesMakeOneRequest)
{
    startChart();
    QTest::qWait(20);
    ASSERT_EQ(requests, QStringList{QStringLiteral("XAUUSD.GOODS-1")});
    requests.clear();

    QElapsedTimer clock;
    clock.start();
    core->changedPeriod(14);
    syncFromCore();
    EXPECT_EQ(chart.count(QStringLiteral("clearData")), 1); // at once
    EXPECT_TRUE(core->isPeriodSwitching());
    EXPECT_EQ(persisted, 14);
    bool early = true;
    ASSERT_TRUE(testkit::passTimersOf(900, [&] { early = !requests.isEmpty(); }));
    EXPECT_FALSE(early);
    WAIT_UNTIL_MS(!requests.isEmpty(), 1000);
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_EQ(requests, QStringList{QStringLiteral("XAUUSD.GOODS-14")});
    EXPECT_EQ(bridge->mainCallback()->period(), 14);

    requests.clear();
    core->changedPeriod(2);
    syncFromCore();
    WAIT_UNTIL_MS(!requests.isEmpty(), 200);
    EXPECT_EQ(requests, QStringList{QStringLiteral("XAUUSD.GOODS-2")});

    requests.clear();
    // Each switch comes 200 ms after the last, before the restarted second can end.
    core->changedPeriod(13);
    syncFromCore();
    for (int p : {14, 16})
        ASSERT_TRUE(testkit::passTimersOf(200, [&, p] {
            core->changedPeriod(p);
            syncFromCore();
        }));
    // One restarted wait: once it has asked, nothing else is due.
    WAIT_UNTIL_MS(!requests.isEmpty(), 3000);
    EXPECT_EQ(requests, QStringList{QStringLiteral("XAUUSD.GOODS-16")});

    // The current period again: only the drawn lines are saved.
    const int clears = chart.count(QStringLiteral("clearData"));
    core->changedPeriod(16);
    EXPECT_EQ(chart.count(QStringLiteral("clearData")), clears);
    EXPECT_TRUE(store.contains("XAUUSD.GOODS-16"));
}

TEST_F(ChartViewFixture, DrawnLinesComeBackOnlyForTheirSymbolAndPeriod)
{
    period = 4;
    SetUp(); // the controller starts at the 1-hour period
    startChart();
    auto line = std::make_shared<candlegraph::DrawLineMo>(candlegraph::DrawLineEnum::trendLine);
    line->status = 2;
    line->isEdit = true;
    line->id = 7;
    auto placing = std::make_shared<candlegraph::DrawLineMo>();
    placing->status = 1; // not finished: not kept
    chart.lines = {line, placing};

    core->changedPeriod(5);
    syncFromCore();
    ASSERT_TRUE(store.contains("XAUUSD.GOODS-4"));
    ASSERT_EQ(store["XAUUSD.GOODS-4"].size(), 1u);
    EXPECT_EQ(store["XAUUSD.GOODS-4"][0]["status"], 3);
    EXPECT_EQ(store["XAUUSD.GOODS-4"][0]["isEdit"], false);
    WAIT_UNTIL_MS(requests.size() == 2, 500);
    EXPECT_TRUE(chart.lines.empty()); // nothing drawn at the day period

    MarketCategoryMo silver(MarketCategoryMo::Names{QStringLiteral("白银"), QStringLiteral("XAGUSD"), QStringLiteral("GOODS")});
    silver.decimal = 3;
    core->refreshSymbol(silver);
    syncFromCore();
    EXPECT_EQ(chart.count(QStringLiteral("loading")), 1);
    EXPECT_EQ(core->precision(), 3);
    EXPECT_TRUE(chart.lines.empty());

    MarketCategoryMo gold(MarketCategoryMo::Names{QStringLiteral("黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS")});
    core->refreshSymbol(gold);
    syncFromCore();
    showDrawLines = false;
    core->changedPeriod(4);
    syncFromCore();
    WAIT_UNTIL_MS(chart.lines.size() == 1, 500);
    EXPECT_TRUE(chart.lines[0]->isHidden);
    EXPECT_EQ(chart.lines[0]->id, 7);

    // Clearing empties this key only.
    store["XAGUSD.GOODS-4"] = ordered_json::array({ordered_json::object({{"lineEnum", "hLine"}, {"status", 3}})});
    core->restoreDrawLines();
    core->clearDrawLines();
    EXPECT_TRUE(store["XAUUSD.GOODS-4"].empty());
    EXPECT_EQ(store["XAGUSD.GOODS-4"].size(), 1u);
    EXPECT_EQ(chart.count(QStringLiteral("clearDrawLinesAndAi")), 1);

    // A malformed entry leaves the chart's lines as they were.
    chart.lines = {line};
    store["XAUUSD.GOODS-4"] = "not a list";
    core->restoreDrawLines();
    EXPECT_EQ(chart.lines.size(), 1u);
}

TEST_F(ChartViewFixture, TheLiveBarClosesAtTheLastQuoteOfTheHub)
{
    startChart();
    chart.candles = candles(bars(3)); // newest: open 10, close 11, high 12, low 9
    const qint64 newestTime = chart.candles.front()->time;
    // Screens hear the hub once a frame; the chart must show what they show.
    QObject screen;
    double shown = 0;
    QuoteHub::Subscription probe = QuoteHub::instance().subscribe(code, &screen, [&](const QuoteMo& q) { shown = q.price; });
    // A 10005 as the socket receives it: code, the nine int64 (prices times 1e6), time, kind.
    auto deliver = [](const QString& symbol, double price) {
        corekit::ByteBuffer w;
        w.writeInt16(10005).writeString(symbol);
        for (double v : {price, price - 0.1, price + 0.1, 10.0, price + 1, price, price - 1, 10.0, 0.0})
            w.writeUint64(quint64(qint64(v * 1e6)));
        w.writeInt32(1700006030).writeInt8(0);
        SocketFactory::instance().manager().receiveMsgPacket(w.toBuffer());
    };
    struct Step {
        double price;
        double high, low;
    };
    for (const Step& s : {Step{12.75, 12.75, 9}, Step{8.5, 12.75, 8.5}, Step{10.25, 12.75, 8.5}}) {
        deliver(code, s.price);
        WAIT_UNTIL_MS(shown == s.price, 1000);
        WAIT_UNTIL_MS(!bridge->isFramePending(), 500); // the chart hears it with the bridge's frame
        ASSERT_EQ(chart.candles.size(), 3u);
        const candlegraph::CandleMo& live = *chart.candles.front();
        EXPECT_EQ(live.close, s.price);
        EXPECT_EQ(live.high, s.high) << s.price;
        EXPECT_EQ(live.low, s.low) << s.price;
        EXPECT_EQ(live.time, newestTime);
        EXPECT_EQ(live.open, 10);
        EXPECT_EQ(chart.candles[1]->close, 12) << "older bars stay";
    }

    // Just after a switch the chart still shows the last symbol's bars: the new symbol's
    // quote leaves them as they are.
    const candlegraph::CandleList mine = chart.candles;
    chart.candles = KLineDataBridge::kLinesToCandles(bars(3), 2, QStringLiteral("EURUSD.FX"));
    deliver(code, 13.5);
    WAIT_UNTIL_MS(shown == 13.5, 1000);
    WAIT_UNTIL_MS(!bridge->isFramePending(), 500);
    EXPECT_EQ(chart.candles.front()->close, 11);
    EXPECT_EQ(chart.candles.front()->high, 12);
    EXPECT_EQ(chart.candles.front()->fullCode, QStringLiteral("EURUSD.FX"));
    chart.candles = mine;
    deliver(code, 10.25);
    WAIT_UNTIL_MS(shown == 10.25, 1000);
    WAIT_UNTIL_MS(!bridge->isFramePending(), 500);

    // Another symbol's quote is not this chart's; after dispose nothing reaches the chart.
    QuoteHub::Subscription other = QuoteHub::instance().subscribe(QStringLiteral("XAGUSD.GOODS"), &screen, [&](const QuoteMo& q) {
        shown = q.price;
    });
    deliver(QStringLiteral("XAGUSD.GOODS"), 30);
    WAIT_UNTIL_MS(shown == 30, 1000);
    WAIT_UNTIL_MS(!bridge->isFramePending(), 500);
    EXPECT_EQ(chart.candles.front()->close, 10.25);
    bridge->dispose();
    deliver(code, 11.5);
    WAIT_UNTIL_MS(shown == 11.5, 1000);
    QTest::qWait(3 * QuoteHub::kFrameMs);
    EXPECT_EQ(chart.candles.front()->close, 10.25);
}

// A burst of live bars and quotes between two frames: the chart hears each bar time once,
// in time order, with its newest state, and a quote closes the bar that waits.
TEST_F(ChartViewFixture, ABurstOfLiveBarsReachesTheChartOncePerFrame)
{
    struct Row {
        const char* name;
        std::function<void()> burst;
        int updates;            // chart updates the frame makes
        int bars;               // bars the chart then holds
        double newestClose;     // close of its newest bar
        double secondClose;     // close of the bar below it
    };
    const qint64 t0 = 1700006000; // the newest bar of bars(3): open 10, close 11
    const std::vector<Row> rows = {
        {"same bar, newest state wins",
         [this, t0] {
             for (int i = 0; i < 50; ++i)
                 bridge->onKLineNewestCallback(code, 1, bar(t0, 10, 20 + i));
         },
         1, 3, 69, 12},
        {"rolls over: both bars, in time order",
         [this, t0] {
             bridge->onKLineNewestCallback(code, 1, bar(t0 + 60, 30, 31));
             bridge->onKLineNewestCallback(code, 1, bar(t0, 10, 25));
             bridge->onKLineNewestCallback(code, 1, bar(t0 + 60, 30, 33));
         },
         2, 4, 33, 25},
        {"a quote closes the waiting bar",
         [this, t0] {
             bridge->onKLineNewestCallback(code, 1, bar(t0 + 60, 30, 31));
             QuoteMo q;
             q.fullCode = code;
             q.price = 35.5;
             bridge->onLiveQuote(q);
         },
         1, 4, 35.5, 11},
        {"a newer page drops what waited",
         [this, t0] {
             bridge->onKLineNewestCallback(code, 1, bar(t0, 10, 99));
             QList<KLineMo> page = bars(12);
             page[5].close += 1;
             bridge->onKLinesSetCallback(code, 1, OnKLineSimpleCallback::kNewestTimestamp, page);
         },
         0, 12, 11, 12},
        {"a period switch before the frame",
         [this, t0] {
             bridge->onKLineNewestCallback(code, 1, bar(t0, 10, 99));
             period = 2;
         },
         0, 3, 11, 12},
    };
    startChart();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        period = 1;
        chart.candles = candles(bars(3));
        chart.calls.clear();
        row.burst();
        EXPECT_EQ(chart.count(QStringLiteral("addOrUpdate")), 0) << "nothing before the frame";
        WAIT_UNTIL_MS(!bridge->isFramePending(), 500);
        QTest::qWait(2 * QuoteHub::kFrameMs);
        EXPECT_EQ(chart.count(QStringLiteral("addOrUpdate")), row.updates);
        ASSERT_EQ(chart.candles.size(), size_t(row.bars));
        EXPECT_EQ(chart.candles[0]->close, row.newestClose);
        EXPECT_EQ(chart.candles[1]->close, row.secondClose);
    }
}

TEST_F(ChartViewFixture, BeforeAttachNothingHappensAndDisposeLeavesNoKeys)
{
    const qsizetype from = corekit::LogUtils::pendingText().size();
    core->getKLine();
    EXPECT_TRUE(corekit::LogUtils::pendingText().mid(from).contains(QStringLiteral("KLineDataBridge 尚未 attach")));
    EXPECT_TRUE(requests.isEmpty());

    WebSocketManager& socket = SocketFactory::instance().manager();
    const int before = socket.kLineCallbackCount();
    startChart();
    bridge->bindFssCallback(2, QStringLiteral("GC.CMX"));
    EXPECT_EQ(socket.kLineCallbackCount(), before + 3);
    QPointer<OnKLineSimpleCallback> main = bridge->mainCallback();
    bridge->dispose();
    core->dispose();
    EXPECT_EQ(socket.kLineCallbackCount(), before);
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->isInvalidated());
    // A late event of the old listener does nothing.
    main->onKLineQuote(code, 1, bar(1700009000, 1, 1));
    EXPECT_EQ(chart.count(QStringLiteral("addOrUpdate")), 0);
}

TEST_F(ChartViewFixture, SavedDrawnLinesComeBackWhole)
{
    startChart();
    auto trend = std::make_shared<candlegraph::DrawLineMo>(candlegraph::DrawLineEnum::fibonacciLine);
    trend->status = 2;
    trend->isEdit = true;
    trend->beginPoint = QPointF(120.5, 33);
    trend->beginDrawPoint = QPointF(121, 33);
    trend->beginYValue = 2345.25;
    trend->beginTime = 1700005400;
    trend->endYValue = 2350.0;
    trend->endTime = 1700006060; // a virtual bar right of the newest
    trend->color = 0xFF21AF92u;
    trend->step = 2;
    trend->span = 2;
    trend->id = 99999;
    auto flat = std::make_shared<candlegraph::DrawLineMo>(candlegraph::DrawLineEnum::horizontalLine);
    flat->status = 3;
    flat->beginYValue = 2340.0;
    flat->beginTime = 1700005000;
    chart.lines = {trend, flat};
    core->saveDrawLines();
    // Through the preferences' own text.
    store = ordered_json::parse(store.dump());

    klinetest::RecordingChart fresh;
    KLineCoreController::Hooks hooks;
    hooks.loadDrawLinesMap = [this] { return store; };
    KLineCoreController other(fresh, std::make_shared<candlegraph::KLineConfigMo>(), holder, &viewKey, hasMore, code,
                              period, 2, hooks);
    other.restoreDrawLines();
    ASSERT_EQ(fresh.lines.size(), 2u);
    const candlegraph::DrawLineMo& back = *fresh.lines[0];
    EXPECT_EQ(back.lineEnum, candlegraph::DrawLineEnum::fibonacciLine);
    EXPECT_EQ(back.status, 3);
    EXPECT_FALSE(back.isEdit);
    EXPECT_EQ(back.beginPoint, QPointF(120.5, 33));
    EXPECT_EQ(back.beginDrawPoint, QPointF(121, 33));
    EXPECT_EQ(back.beginYValue, 2345.25);
    EXPECT_EQ(back.beginTime, 1700005400);
    EXPECT_EQ(back.endYValue, 2350.0);
    EXPECT_EQ(back.endTime, 1700006060);
    EXPECT_EQ(back.color, 0xFF21AF92u);
    EXPECT_EQ(back.step, 2.0);
    EXPECT_EQ(back.id, 99999);
    EXPECT_EQ(fresh.lines[1]->lineEnum, candlegraph::DrawLineEnum::horizontalLine);
    EXPECT_EQ(fresh.lines[1]->beginYValue, 2340.0);

    // One record that no longer reads costs that line only.
    store[core->drawLinesKey().toStdString()][0]["size"] = 2;
    other.restoreDrawLines();
    ASSERT_EQ(fresh.lines.size(), 1u);
    EXPECT_EQ(fresh.lines[0]->lineEnum, candlegraph::DrawLineEnum::horizontalLine);
}

// A chart cell against quvio-sim: history and live bars, load-more with its time type, the
// rolling contract that continues in last year's contract, the client-built period that
// fetches a second after the switch, drawn lines across a restart, and nothing left behind
// once the cell is gone.
#include "waituntil.h"
#include "../market/marketfixture.h"

#include "app/account/userinfomag.h"
#include "app/chart/cell/chartpanelwidget.h"
#include "app/chart/view/klineview.h"
#include "app/market/domains.h"
#include "app/market/klinesubscriptionmanager.h"
#include "app/market/marketsocketlog.h"
#include "app/market/quotehub.h"
#include "app/market/servertimeutil.h"
#include "app/market/socketfactory.h"
#include "app/market/symbolutil.h"
#include "candlegraph/holder/dataholder.h"
#include "corekit/eventbus.h"
#include "corekit/localstorageutil.h"
#include "corekit/sputil.h"
#include "sim/marketfeed.h"
#include "sim/marketrestservice.h"
#include "sim/simserver.h"
#include "support/fakesession.h"

#include <QElapsedTimer>

#include <limits>

using namespace app;
using namespace app::chart;
using corekit::SpUtil;
using candlegraph::LoadStatusEnum;

namespace {

// DN is the full code that the tests open charts with, such as "XAUUSD.GOODS".
MarketCategoryMo symbol(const QString& cn, const QString& code, const QString& exchange, int decimals)
{
    MarketCategoryMo s({cn, code, exchange});
    s.decimal = decimals;
    s.DN = code + QLatin1Char('.') + exchange;
    return s;
}

// Makes the two contracts used here known to the symbol lookup. Last year's rb2401 is not among
// them, although the rolling tests load its bars.
void installSymbols()
{
    MarketDataMo data;
    data.allStock = QList<MarketCategoryMo>{
        symbol(QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS"), 2),
        symbol(QStringLiteral("螺纹2501"), QStringLiteral("rb2501"), QStringLiteral("DCE"), 0),
    };
    data.allType = QList<MarketTypeMo>{};
    SymbolUtil::symbolUtil().saveMarketData(data);
}

// Each test opens a real chart panel on a simulated market connection. SetUp returns with the
// socket logged in, open() returns with bars on the chart, and the counters then look at what the
// simulator was asked for.
class ChartCellSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        MarketSocketLog::resetForTests();
        installSymbols();
        session.setUserId(QStringLiteral("42"));
        session.setToken(QStringLiteral("tk"));
        session.setQuoteFrequencyMs(0);
        sim.marketFeed().setTiming({100, 300000});
        ASSERT_TRUE(sim.start());
        // Both addresses come from the running simulator and must be set before the socket factory
        // is initialised, which is when the connection is made.
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
        qputenv("QUVIO_FILES_URL", (sim.httpBase() + QStringLiteral("/files")).toUtf8());
        OnKLineSimpleCallback::pairingProvider() = [] { return QList<StockFuturesMo>{}; };
        SocketFactory::instance().init();
        // Waiting for the login keeps a test from opening a chart on a connection that is not
        // ready.
        WAIT_UNTIL(sim.marketFeed().loginCount == 1);
    }
    void TearDown() override
    {
        // The panel goes first, while the simulator, the session and the addresses it works with
        // still exist.
        panel.reset();
        qunsetenv("QUVIO_MARKET_WS_URL");
        qunsetenv("QUVIO_FILES_URL");
    }

    // The period is written under the cell's own settings key before the panel is built, because
    // the panel takes its starting period from there. The wait for bars lets callers use the first
    // and last bar at once.
    void open(const QString& code, const QString& sessionId, int period)
    {
        SpUtil::init().setInt(QStringLiteral("spMarketDefaultPeriod_col_") + sessionId, period);
        ChartPanelWidget::Args a;
        a.symbol = code;
        a.sessionId = sessionId;
        panel = std::make_unique<ChartPanelWidget>(a);
        panel->resize(900, 600);
        panel->show();
        WAIT_UNTIL(panel->klineView() && !view()->chartController().getData().empty());
    }
    [[nodiscard]] KLineView* view() const { return panel->klineView(); }
    // A negative timestamp matches every request for the code; any other value counts only pages
    // asked for at exactly that time.
    [[nodiscard]] int requests(const QString& code, qint64 timestamp = -1)
    {
        int n = 0;
        for (const auto& r : sim.marketFeed().historyRequests)
            n += r.fullCode == code && (timestamp < 0 || r.timestamp == timestamp);
        return n;
    }
    // The newest page is requested with the largest 64-bit value as its timestamp, which sets it
    // apart from load-more requests that carry the time of a bar.
    [[nodiscard]] int newestRequests(const QString& code)
    {
        return requests(code, std::numeric_limits<qint64>::max());
    }

    markettest::ScopedMarketState market; // first made, last gone
    testkit::ScopedTestDirs dirs;
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    testsupport::FakeSession session;
    sim::SimServer sim;
    std::unique_ptr<ChartPanelWidget> panel;
};

} // namespace

TEST_F(ChartCellSim, HistoryLiveBarsAndLoadMoreWithTheRightTimeType)
{
    const QString gold = QStringLiteral("XAUUSD.GOODS");
    open(gold, QStringLiteral("layout_col_0"), 14);
    // A reference to the live list, newest bar first, so the waits below see changes without
    // fetching it again.
    const candlegraph::CandleList& bars = view()->chartController().getData();
    EXPECT_GT(bars.size(), 100u);
    EXPECT_EQ(view()->period(), 14);
    // Bar times are in seconds and lie on the period's grid: 15 minutes are 900 seconds.
    EXPECT_EQ(bars.front()->time % 900, 0);

    // Live bars move the newest bar.
    const double close = bars.front()->close;
    const qint64 newest = bars.front()->time;
    // A tick either changes the close of the running bar or, when a period has just ended, opens a
    // new bar in front; both count as live data.
    WAIT_UNTIL(bars.front()->close != close || bars.front()->time != newest);

    // Older bars: 15 minutes are built from 5-minute files (time type 2).
    const size_t shown = bars.size();
    const qint64 oldest = bars.back()->time;
    const int before = sim.marketFeed().historyRequests.size();
    // The first two calls name another symbol and another period and must be ignored. Only the
    // third fits the chart, so exactly one request is expected on top of the earlier count.
    view()->onLoadMore(QStringLiteral("XAGUSD.GOODS"), 14, oldest); // another chart's call
    view()->onLoadMore(gold, 13, oldest);
    view()->onLoadMore(gold, 14, oldest);
    WAIT_UNTIL(sim.marketFeed().historyRequests.size() > before);
    const auto& r = sim.marketFeed().historyRequests.last();
    EXPECT_EQ(sim.marketFeed().historyRequests.size(), before + 1);
    EXPECT_EQ(r.fullCode, gold);
    EXPECT_EQ(r.timeType, 2);
    // The oldest bar shown is the boundary of the next page, and the bars that arrive must lie
    // before it.
    EXPECT_EQ(r.timestamp, oldest);
    WAIT_UNTIL(view()->chartController().getData().size() > shown);
    EXPECT_LT(view()->chartController().getData().back()->time, oldest);
}

TEST_F(ChartCellSim, ARollingContractContinuesInLastYearsContractOnce)
{
    const QString current = QStringLiteral("rb2501.DCE");
    const QString previous = QStringLiteral("rb2401.DCE");
    open(current, QStringLiteral("layout_col_1"), 14);
    candlegraph::KLineChartController& chart = view()->chartController();
    const qint64 oldest = chart.getData().back()->time;

    // Recorded as without more bars: the chart stays at its end and asks nothing.
    view()->loadMoreStatusMap()->insert(previous + QStringLiteral("_14"), false);
    // Sets the status away from end first, as otherwise the wait below could be met by an old
    // value before the load has run.
    chart.changeLoadMoreStatus(LoadStatusEnum::complete);
    view()->onLoadMore(current, 14, oldest);
    WAIT_UNTIL(chart.dataHolder().loadMoreStatus == LoadStatusEnum::end);
    // An absent request cannot be waited for, so 200 ms are let pass before the count is checked.
    PASS_TIMERS_OF(200);
    EXPECT_EQ(requests(previous), 0);
    EXPECT_EQ(chart.dataHolder().loadMoreStatus, LoadStatusEnum::end);

    // Not recorded: the current contract's empty older page leads to one request of the
    // previous one, before the oldest bar, and its bars are appended.
    view()->loadMoreStatusMap()->remove(previous + QStringLiteral("_14"));
    const size_t shown = chart.getData().size();
    chart.changeLoadMoreStatus(LoadStatusEnum::complete);
    view()->onLoadMore(current, 14, oldest);
    // Reached in two steps: the current contract's page comes back empty, and only then is the
    // previous contract asked, with the same oldest time.
    WAIT_UNTIL(requests(previous) == 1);
    EXPECT_EQ(requests(previous, oldest), 1);
    EXPECT_EQ(sim.marketFeed().historyRequests.last().timeType, 2);
    WAIT_UNTIL(chart.getData().size() > shown);
    // The code on the last bar shows that the added bars came from the previous contract and went
    // to the old end of the list.
    EXPECT_EQ(chart.getData().back()->fullCode, previous);

    // The same end again (nothing new appended) does not ask a second time.
    view()->onLoadMoreStatusChanged(LoadStatusEnum::end, LoadStatusEnum::complete);
    const qint64 nowOldest = chart.getData().back()->time;
    EXPECT_LT(nowOldest, oldest);
    QTRY_COMPARE(requests(previous), 1);
    const int afterFirst = requests(previous);
    EXPECT_EQ(afterFirst, 1);
}

TEST_F(ChartCellSim, AClientBuiltPeriodFetchesASecondAfterTheSwitch)
{
    const QString gold = QStringLiteral("XAUUSD.GOODS");
    // Starts on another period, so that the switch to 13 is a real change. That one is the
    // ten-minute period, 600 seconds a bar, built from the same time type 2 files as the 15
    // minutes.
    open(gold, QStringLiteral("layout_col_2"), 1);
    const int before = newestRequests(gold);
    QElapsedTimer clock;
    clock.start();
    view()->changedPeriod(13);
    // Starts at -1, which no request count can equal, so the check below also fails if the lambda
    // never ran.
    int early = -1;
    bool emptyEarly = false;
    // Looks at the chart inside the waiting second: the old bars must be gone already while no
    // request for the new period has been sent.
    ASSERT_TRUE(testkit::passTimersOf(700, [&] {
        early = newestRequests(gold);
        emptyEarly = view()->chartController().getData().empty();
    }));
    EXPECT_EQ(early, before);
    EXPECT_TRUE(emptyEarly);
    WAIT_UNTIL(newestRequests(gold) > before);
    // Leaves 50 ms below the full second for timer inaccuracy.
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_EQ(sim.marketFeed().historyRequests.last().timeType, 2);
    WAIT_UNTIL(!view()->chartController().getData().empty());
    EXPECT_EQ(view()->chartController().getData().front()->time % 600, 0);
    // The switch is also saved for this cell: 13 has replaced the 1 that open() wrote.
    EXPECT_EQ(SpUtil::init().get<int>(QStringLiteral("spMarketDefaultPeriod_col_layout_col_2"), 0), 13);
}

TEST_F(ChartCellSim, DrawnLinesSurviveARestart)
{
    const QString gold = QStringLiteral("XAUUSD.GOODS");
    open(gold, QStringLiteral("layout_col_3"), 14);
    auto line = std::make_shared<candlegraph::DrawLineMo>(candlegraph::DrawLineEnum::horizontalLine);
    // Anchored to an existing bar, so the time and price are real ones; this needs at least six
    // bars on the chart.
    const qint64 anchor = view()->chartController().getData()[5]->time;
    line->beginTime = anchor;
    line->beginYValue = view()->chartController().getData()[5]->close;
    line->status = 3;
    view()->chartController().dataHolder().drawLines.push_back(line);
    // The chart reports a changed line after it settled.
    view()->chartController().dataHolder().onDrawLineUpdate();
    panel.reset();

    // Drops the settings object held in memory, so the second open has to get the line from what
    // was stored. The session id must be the same, as the lines belong to the cell.
    SpUtil::resetForTests();
    open(gold, QStringLiteral("layout_col_3"), 14);
    const auto& lines = view()->chartController().dataHolder().drawLines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->lineEnum, candlegraph::DrawLineEnum::horizontalLine);
    EXPECT_EQ(lines[0]->beginTime, anchor);

    // Another cell has none of them.
    ChartPanelWidget::Args a;
    a.symbol = gold;
    // Same symbol but a different session id, which shows that lines are kept by cell and not by
    // symbol alone.
    a.sessionId = QStringLiteral("layout_col_4");
    ChartPanelWidget other(a);
    WAIT_UNTIL(other.klineView());
    EXPECT_TRUE(other.klineView()->chartController().dataHolder().drawLines.empty());
}

TEST_F(ChartCellSim, NothingOfTheCellIsLeftAfterItGoes)
{
    AbsSocketManager& socket = SocketFactory::instance().manager();
    // The app's quote hub listens to the socket once for the whole run; the cell's chart
    // subscribes with the hub.
    const int hubSubscribers = QuoteHub::instance().subscriberCount();
    const int klineCallbacks = socket.kLineCallbackCount();
    const int quoteCallbacks = socket.quoteCallbackCount();
    const int timeListeners = ServerTimeUtil::instance().listenerCount();
    const int busSubscribers = corekit::EventBusManager::instance().subscriberCount();
    const int holders = KLineSubscriptionManager::instance().holderCount();

    open(QStringLiteral("XAUUSD.GOODS"), QStringLiteral("layout_col_5"), 14);
    // Proves that the cell did register; without these checks the comparison after its end would
    // pass for a cell that never subscribed.
    EXPECT_GT(socket.kLineCallbackCount(), klineCallbacks);
    EXPECT_EQ(ServerTimeUtil::instance().listenerCount(), timeListeners + 1);
    EXPECT_GT(corekit::EventBusManager::instance().subscriberCount(), busSubscribers);
    // Kept by value so that it can still be asked after the view is destroyed.
    const auto holder = view()->holderKey();
    OnKLineSimpleCallback* main = view()->dataBridge()->mainCallback();
    ASSERT_TRUE(main);
    // A QPointer turns null when its object is deleted, so the callback can be looked at later
    // whether or not it outlives the panel.
    QPointer<OnKLineSimpleCallback> mainHandle(main);

    panel.reset();
    EXPECT_FALSE(holder->isAlive());
    EXPECT_EQ(socket.kLineCallbackCount(), klineCallbacks);
    EXPECT_EQ(socket.quoteCallbackCount(), quoteCallbacks);
    EXPECT_EQ(QuoteHub::instance().subscriberCount(), hubSubscribers);
    EXPECT_EQ(ServerTimeUtil::instance().listenerCount(), timeListeners);
    EXPECT_EQ(corekit::EventBusManager::instance().subscriberCount(), busSubscribers);
    EXPECT_EQ(KLineSubscriptionManager::instance().holderCount(), holders);
    // A late page for the dead holder is dropped by its listener, if the listener still exists.
    if (mainHandle) {
        EXPECT_TRUE(mainHandle->isInvalidated());
    }
    // A few seconds of the feed reach nothing.
    PASS_TIMERS_OF(300);
}

TEST_F(ChartCellSim, AnEmptyPreviousContractIsAskedOnlyOnce)
{
    // Last year's contract has no older bars either: one request, then the chart stays at its end.
    sim.marketFeed().historyEndsAtNewestPage << QStringLiteral("rb2401.DCE");
    open(QStringLiteral("rb2501.DCE"), QStringLiteral("layout_col_1"), 14);
    candlegraph::KLineChartController& chart = view()->chartController();
    const qint64 oldest = chart.getData().back()->time;
    chart.changeLoadMoreStatus(LoadStatusEnum::complete);
    view()->onLoadMore(QStringLiteral("rb2501.DCE"), 14, oldest);
    WAIT_UNTIL(requests(QStringLiteral("rb2401.DCE")) == 1);
    // The end is reached only after the previous contract's empty answer, as its request has been
    // seen by now. The further 300 ms would show a repeated one.
    WAIT_UNTIL(chart.dataHolder().loadMoreStatus == LoadStatusEnum::end);
    PASS_TIMERS_OF(300);
    EXPECT_EQ(requests(QStringLiteral("rb2401.DCE")), 1);
    EXPECT_EQ(chart.dataHolder().loadMoreStatus, LoadStatusEnum::end);
    // The default is true, so false can only come from a stored entry. It is the same mark that
    // the rolling contract test sets by hand to suppress the request.
    EXPECT_FALSE(view()->loadMoreStatusMap()->value(QStringLiteral("rb2401.DCE_14"), true));
    EXPECT_EQ(chart.getData().back()->time, oldest);
}

// The cell hands its symbol and panes to its capital-bomb feed: a VIP's cell with
// "资金炸弹" asks both bomb routes and the tick of its futures code, and leaves the socket
// facade as it found it.
TEST_F(ChartCellSim, AVipCellWithTheBombPaneFeedsItAndLetsGo)
{
    // Storage, the indicator address and the membership all have to be in place before the cell is
    // opened, because its feed depends on them.
    corekit::LocalStorageUtil::init(dirs.supportDir());
    qputenv("QUVIO_MARKET_INDICATORS_URL", sim.httpBase().toUtf8());
    Domains::refresh();
    ordered_json u = {{"id", 1001}, {"nick", "tester"}, {"token", "tok-1001"}, {"session", "s1"}};
    u["vip_info"] = {{"ucenter_vip", {{"is_vip", 1}}}};
    // The cell reads the shared user record, so the test signs in there and has to clear it again
    // at the end.
    ASSERT_TRUE(UserInfoMag::instance().fromJson(u, {}, false));
    AbsSocketManager& socket = SocketFactory::instance().manager();
    const int ticksBefore = socket.volTickCallbackCount();

    open(QStringLiteral("XAUUSD.GOODS"), QStringLiteral("layout_col_3"), 14);
    // The pane is added to the config of a cell that is already open, and refreshing the symbol
    // makes the cell pass it on to its feed.
    panel->panelConfig().secondaryCharts = {QStringLiteral("资金炸弹")};
    panel->refreshSymbol();
    auto calls = [this](const char* path) { return sim.routes().calls(QString::fromLatin1(path)).size(); };
    WAIT_UNTIL(calls("/symbol-historical-transaction/getLatest") >= 1
               && calls("/symbol-historical-transaction/getBombHistoryData") >= 1);
    // The ticks are asked for under the futures code: spot gold XAUUSD.GOODS is followed through
    // GC.FFE.
    WAIT_UNTIL(sim.marketFeed().volTickRequests.contains(QStringList{QStringLiteral("GC.FFE")}));
    // The callback is registered under a name that ends in the session id, which keeps the feeds
    // of several cells apart.
    EXPECT_TRUE(socket.hasVolTickCallback(QStringLiteral("panel_bomb_layout_col_3")));

    panel.reset();
    // Destroying the panel must be enough to remove the tick callback; nothing else here
    // unregisters it.
    EXPECT_EQ(socket.volTickCallbackCount(), ticksBefore);
    UserInfoMag::instance().clearnUserInfo();
    // TearDown does not know this variable, so the test removes it and refreshes the domains
    // itself.
    qunsetenv("QUVIO_MARKET_INDICATORS_URL");
    Domains::refresh();
}

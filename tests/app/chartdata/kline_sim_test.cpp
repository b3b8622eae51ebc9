// The K-line road end to end against quvio-sim: a 15-minute XAUUSD.GOODS chart (5-minute
// base bars) gets its newest page aggregated, an older page, live bars folded into the newest
// segment; a history list before the first series; the futures-spot pair of a VIP; and the
// retries of a failing newest page.
#include "waituntil.h"
#include "app/chartdata/klinecorecontroller.h"
#include "app/chartdata/klinedatabridge.h"
#include "app/market/klinesubscriptionmanager.h"
#include "app/market/marketsocketlog.h"
#include "app/market/socketfactory.h"
#include "candlegraph/util/errorutil.h"
#include "corekit/net/bytebuffer.h"
#include "../market/kline/klinefixture.h"
#include "recordingchart.h"
#include "sim/marketfeed.h"
#include "sim/simserver.h"
#include "support/fakesession.h"

#include <limits>

using namespace app;

namespace {

constexpr int kPeriod = 14; // 15 minutes, built from time type 2
constexpr int kTimeType = 2;
const QString kGold = QStringLiteral("XAUUSD.GOODS");

// Keeps the first series of every 10007 the socket hands out.
class FirstSeries : public OnKLineCallback {
public:
    void onFirstKLine(const QString& code, int tt, const QList<KLineMo>& bars) override
    {
        if (code == kGold && tt == kTimeType && first.isEmpty())
            first = bars;
    }
    void onKLineQuote(const QString&, int, const KLineMo&) override {}
    void onGetHistoryFile(const QString&, int, qint64, const QList<KLineUrlMo>&) override {}
    QList<KLineMo> first;
};

class KLineRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        MarketSocketLog::resetForTests();
        // The app's socket replays what it remembers on every login: nothing of another test.
        SocketFactory::instance().manager().resetSubscriptionsForTests();
        session.setUserId(QStringLiteral("42"));
        session.setToken(QStringLiteral("tk"));
        session.setMembershipCode(0);
        session.setQuoteFrequencyMs(0);
        // No live bars of its own: the test sends them.
        sim.marketFeed().setTiming({600000, 300000});
        ASSERT_TRUE(sim.start());
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
        qputenv("QUVIO_FILES_URL", (sim.httpBase() + QStringLiteral("/files")).toUtf8());
        OnKLineSimpleCallback::pairingProvider() = [] { return QList<StockFuturesMo>{}; };
        candlegraph::ErrorUtil::instance().setSink([this](const candlegraph::ErrorRecord& r) { errors << r.error.message; });
        SocketFactory::instance().addOnKLineCallback(&series, &series);
        SocketFactory::instance().init();
        WAIT_UNTIL(sim.marketFeed().loginCount == 1);
    }
    void TearDown() override
    {
        if (core)
            core->dispose();
        if (bridge)
            bridge->dispose();
        klinetest::releaseAppKLineState(holder);
        SocketFactory::instance().removeOnKLineCallback(&series);
        candlegraph::ErrorUtil::instance().setSink({});
        qunsetenv("QUVIO_MARKET_WS_URL");
        qunsetenv("QUVIO_FILES_URL");
    }

    void openChart(int period = kPeriod)
    {
        KLineDataBridge::Getters get{[] { return kGold; }, [this] { return core->period(); }, [] { return 2; },
                                     [] { return true; }, [this] { return holder->isAlive(); }};
        KLineDataBridge::Callbacks cb{{}, [this] { return core->isResetScroll(); }, [this] { core->afterSetData(); }, {}};
        bridge = std::make_unique<KLineDataBridge>(chart, &viewKey, QStringLiteral("lp"), QStringLiteral("fss"), get,
                                                   hasMore, cb);
        KLineCoreController::Hooks hooks;
        hooks.recreateCallbacks = [this] { bridge->recreateMainAndLpCallbacks(holder); };
        hooks.updateFss = [this] {
            for (const StockFuturesMo& pair : OnKLineSimpleCallback::pairingProvider()())
                if (pair.stock == kGold && OnKLineSimpleCallback::vipOrLiteOrSuperUser()()) {
                    bridge->bindFssCallback(2, pair.futures);
                    return;
                }
            bridge->clearFssCallback();
        };
        core = std::make_unique<KLineCoreController>(chart, std::make_shared<candlegraph::KLineConfigMo>(), holder,
                                                     &viewKey, hasMore, kGold, period, 2, hooks);
        core->attach(bridge.get());
        bridge->recreateMainAndLpCallbacks(holder);
        core->fetchKLine();
    }

    void sendLive(qint64 time, double open, double high, double low, double close, qint64 volume)
    {
        corekit::ByteBuffer w;
        w.writeInt16(10004).writeString(kGold).writeInt32(kTimeType);
        auto p = [](double v) { return quint64(qint64(v * 1e6)); };
        w.writeUint64(quint64(time)).writeUint64(p(high)).writeUint64(p(open)).writeUint64(p(low)).writeUint64(p(close));
        w.writeUint64(quint64(volume));
        sim.marketFeed().sendAll(w.toBuffer());
    }

    [[nodiscard]] int newestRequests(const QString& code)
    {
        int n = 0;
        for (const auto& r : sim.marketFeed().historyRequests)
            n += r.fullCode == code && r.timestamp == std::numeric_limits<qint64>::max();
        return n;
    }

    testkit::ScopedTestDirs dirs;
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    testsupport::FakeSession session;
    sim::SimServer sim;
    FirstSeries series;
    klinetest::RecordingChart chart;
    int viewKey = 0;
    std::shared_ptr<KLineSubscriptionHolderKey> holder = std::make_shared<KLineSubscriptionHolderKey>();
    KLineDataBridge::HasMoreMap hasMore = std::make_shared<QHash<QString, bool>>();
    std::unique_ptr<KLineDataBridge> bridge;
    std::unique_ptr<KLineCoreController> core;
    QStringList errors;
};

} // namespace

TEST_F(KLineRoad, NewestPageOlderPageAndLiveBarsOfAClientSidePeriod)
{
    openChart();
    WAIT_UNTIL(chart.count(QStringLiteral("setData")) == 1 && !series.first.isEmpty());
    ASSERT_GT(chart.candles.size(), 300u);
    // All bars are 15-minute segments, newest first, and the newest one closes with the
    // first answer's newest bar, which beat the file's bar of that time.
    for (size_t i = 0; i < chart.candles.size(); ++i) {
        EXPECT_EQ(chart.candles[i]->time % 900, 0) << i;
        if (i > 0) {
            EXPECT_GT(chart.candles[i - 1]->time, chart.candles[i]->time);
        }
    }
    const KLineMo newestBase = series.first.front();
    const qint64 segment = newestBase.time / 900 * 900;
    EXPECT_EQ(chart.candles.front()->time, segment);
    EXPECT_DOUBLE_EQ(chart.candles.front()->close, newestBase.close);
    EXPECT_TRUE(chart.lastResetScroll == false);
    EXPECT_TRUE(hasMore->value(kGold + QStringLiteral("_14")));

    // An older page is appended.
    const size_t shown = chart.candles.size();
    const qint64 oldest = chart.candles.back()->time;
    SocketFactory::instance().getKLineHistoryFile(kGold, kTimeType, oldest);
    WAIT_UNTIL(chart.count(QStringLiteral("addData")) == 1);
    EXPECT_GT(chart.candles.size(), shown);
    EXPECT_LT(chart.candles.back()->time, oldest);

    // A live base bar of the newest segment: open kept; close, high and low follow; the
    // volume counts the page's base bars of the segment.
    qint64 pageVolume = 0;
    for (const KLineMo& b : series.first)
        if (b.time >= segment && b.time != newestBase.time)
            pageVolume += b.volume;
    const double open = chart.candles.front()->open;
    sendLive(newestBase.time, 1, 1e6, 0.5, 1234.5, 77);
    WAIT_UNTIL(chart.count(QStringLiteral("addOrUpdate")) == 1);
    const auto head = chart.candles.front();
    EXPECT_EQ(head->time, segment);
    EXPECT_DOUBLE_EQ(head->open, open);
    EXPECT_DOUBLE_EQ(head->close, 1234.5);
    EXPECT_DOUBLE_EQ(head->high, 1e6);
    EXPECT_DOUBLE_EQ(head->low, 0.5);
    EXPECT_EQ(head->volume, pageVolume + 77);

    // The first base bar of the next segment adds a bar.
    const size_t before = chart.candles.size();
    sendLive(segment + 900, 10, 11, 9, 10.5, 5);
    WAIT_UNTIL(chart.count(QStringLiteral("addOrUpdate")) == 2);
    EXPECT_EQ(chart.candles.size(), before + 1);
    EXPECT_EQ(chart.candles.front()->time, segment + 900);
    EXPECT_EQ(chart.candles.front()->volume, 5);
    // The large-period overlay (30 minutes) followed.
    EXPECT_GE(chart.count(QStringLiteral("setDataLp")), 2);
    EXPECT_FALSE(chart.lp.empty());
}

// With the simulator's long histories one newest page holds 10,000 bars.
TEST_F(KLineRoad, ALongHistoryPageFillsTheChart)
{
    sim.marketFeed().historyPageBars = 10000;
    openChart(2); // 5 minutes, time type 2, no client-side building
    WAIT_UNTIL_MS(chart.count(QStringLiteral("setData")) >= 1 && chart.candles.size() >= 10000, 20000);
    EXPECT_LE(chart.candles.size(), 10001u);
    for (size_t i = 1; i < chart.candles.size(); ++i)
        ASSERT_LT(chart.candles[i]->time, chart.candles[i - 1]->time) << "newest first, no repeats, at " << i;
}

TEST_F(KLineRoad, AHistoryListBeforeTheFirstSeriesWaitsForIt)
{
    sim.marketFeed().sendHistoryBeforeFirst();
    openChart();
    WAIT_UNTIL(chart.count(QStringLiteral("setData")) >= 1 && !series.first.isEmpty());
    // The list was handled after the first series arrived: its newest bar is in.
    EXPECT_DOUBLE_EQ(chart.candles.front()->close, series.first.front().close);
}

TEST_F(KLineRoad, AVipWithAPairGetsTheFuturesSpotSeries)
{
    session.setMembershipCode(1);
    session.setVip(true);
    OnKLineSimpleCallback::pairingProvider() = [] {
        return QList<StockFuturesMo>{{QStringLiteral("XAGUSD.GOODS"), QStringLiteral("SI.CMX")},
                                     {kGold, QStringLiteral("GC.CMX")}};
    };
    openChart();
    WAIT_UNTIL(chart.count(QStringLiteral("setDataFss")) >= 1 && chart.count(QStringLiteral("setData")) >= 1);
    EXPECT_FALSE(chart.fss.empty());
    EXPECT_EQ(chart.fss.front()->fullCode, QStringLiteral("GC.CMX"));
    // One older futures page was asked for and appended.
    WAIT_UNTIL(chart.count(QStringLiteral("addDataFss")) >= 1);
    int older = 0;
    for (const auto& r : sim.marketFeed().historyRequests)
        older += r.fullCode == QStringLiteral("GC.CMX") && r.timestamp != std::numeric_limits<qint64>::max();
    EXPECT_EQ(older, 1);
}

TEST_F(KLineRoad, AFailingNewestPageIsRetriedFourTimesTwoSecondsApart)
{
    sim.routes().failNext(QString::fromLatin1(sim::MarketFeed::kHistoryFileRoute), 1000, sim::MarketFeed::downloadFailure());
    QElapsedTimer clock;
    clock.start();
    openChart(2); // 5 minutes: no delays of its own
    WAIT_UNTIL(newestRequests(kGold) >= 1);
    WAIT_UNTIL_MS(newestRequests(kGold) >= 2, 4000);
    EXPECT_GE(clock.elapsed(), 2000);
    WAIT_UNTIL_MS(newestRequests(kGold) >= 5, 12000);
    PASS_TIMERS_OF(2600);
    EXPECT_EQ(newestRequests(kGold), 5); // at most four in a row
    EXPECT_FALSE(bridge->mainCallback()->retryPending());
    EXPECT_EQ(chart.count(QStringLiteral("setData")), 0);
    EXPECT_TRUE(errors.join(QLatin1Char('\n')).contains(QStringLiteral("解析K线失败，从网络加载：true，错误：")));

    // A success resets the count; an older page that fails is not retried.
    sim.routes().clearFaults(QString::fromLatin1(sim::MarketFeed::kHistoryFileRoute));
    core->getKLine();
    WAIT_UNTIL(chart.count(QStringLiteral("setData")) == 1);
    EXPECT_EQ(bridge->mainCallback()->retryCount(), 0);
    sim.routes().failNext(QString::fromLatin1(sim::MarketFeed::kHistoryFileRoute), 1000, sim::MarketFeed::downloadFailure());
    const int requests = int(sim.marketFeed().historyRequests.size());
    SocketFactory::instance().getKLineHistoryFile(kGold, kTimeType, chart.candles.back()->time);
    WAIT_UNTIL(int(sim.marketFeed().historyRequests.size()) == requests + 1);
    PASS_TIMERS_OF(2500);
    EXPECT_EQ(int(sim.marketFeed().historyRequests.size()), requests + 1);
    EXPECT_FALSE(bridge->mainCallback()->retryPending());
}

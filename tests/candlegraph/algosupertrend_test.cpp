/*
 * Follows the supertrend from its record up to the running algorithm. The first tests drive
 * AstLogic directly: they set its inputs by hand, call one step and read the records on bars
 * ordered oldest first. The AstRuns tests go through a controller, where calculate() hands the
 * work to a worker thread and the outcome arrives while the test waits in the event loop. A hook
 * in the worker and a semaphore hold a chosen run back, so the order in which runs finish is set
 * by the test and not by timing.
 */
#include "algofixture.h"
#include "chartfixture.h"

#include "candlegraph/algorithm/astalgorithm.h"
#include "candlegraph/algorithm/astlogic.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>

using namespace candlegraph;
using algotest::Ohlc;

namespace {

// The record slot handed to the logic. LP results have a slot of their own, astLp, so one bar can
// carry both.
constexpr auto kAst = &CandleRecords::ast;

// A falling market: small bearish bars, and every tenth a strong one (body over 90 % of
// its range, far beyond the average move).
std::vector<Ohlc> fallingWithStrongBars(int n, double start = 200)
{
    std::vector<Ohlc> out;
    double p = start;
    for (int i = 0; i < n; ++i) {
        // A strong bar has a body of 1.0 in a range of 1.1, about 91 %; a small one 0.1 in 0.2,
        // half. Strong bars fall on 9, 19, 29 and so on, so a length that is a multiple of ten
        // ends on one.
        const double drop = i % 10 == 9 ? 1.0 : 0.1;
        out.push_back({p, p + 0.05, p - drop - 0.05, p - drop});
        p -= drop;
    }
    return out;
}

CandleList series(const std::vector<Ohlc>& prices, qint64 oldest = 1'700'000'100)
{
    return algotest::oldestFirst(algotest::chart(prices, oldest));
}

// Sets every bar's volatility in the slot.
void volatilities(const CandleList& s, const std::vector<double>& v)
{
    // v must not be longer than s; bars past its end keep what they have.
    for (size_t i = 0; i < v.size(); ++i)
        s[i]->editRecord(&CandleRecords::ast).volatility = v[i];
}

} // namespace

TEST(AstRecord, JsonFormHasTheTenKeysInOrder)
{
    AstMo m;
    m.volatility = 1.5;
    m.assignedCentroid = 2.0;
    m.superTrend = 3.0;
    m.direction = -1;
    m.text = QStringLiteral("▲");
    m.type = 0;
    m.cluster = 2;
    m.close = 7.5;
    m.candleTime = 99;
    m.bullFvg = 4;
    const ordered_json j = m.toJson();
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items())
        keys.push_back(k);
    // ordered_json keeps the order of insertion, so this checks the order in which toJson()
    // writes.
    EXPECT_EQ(keys, (std::vector<std::string>{"volatility", "assignedCentroid", "upperBand", "lowerBand", "superTrend",
                                              "direction", "text", "type", "cluster", "close"}));
    const AstMo back = AstMo::fromJson(j);
    // An unset band does not survive the round trip: it is written as 0 and read back as 0. A
    // missing key, as in the empty object below, leaves it unset.
    EXPECT_EQ(back.upperBand, 0.0);
    EXPECT_EQ(back.superTrend, 3.0);
    EXPECT_EQ(back.direction, -1);
    EXPECT_EQ(back.text, QStringLiteral("▲"));
    EXPECT_EQ(back.cluster, 2);
    EXPECT_EQ(back.candleTime, 0) << "not part of the form";
    EXPECT_EQ(back.bullFvg, CandleMo::invalid);

    const AstMo empty = AstMo::fromJson(ordered_json::object());
    EXPECT_EQ(empty.volatility, 0.0);
    EXPECT_FALSE(empty.assignedCentroid);
    EXPECT_FALSE(empty.upperBand);
    EXPECT_FALSE(empty.lowerBand);
    EXPECT_FALSE(empty.superTrend);
    EXPECT_FALSE(empty.direction);
    EXPECT_EQ(empty.text, QString());
    EXPECT_EQ(empty.type, -1);
    EXPECT_EQ(empty.cluster, -1);
    EXPECT_EQ(empty.close, CandleMo::invalid);
}

TEST(AstLogicTables, PeriodTables)
{
    struct Row {
        qint64 period, offset, training, window;
    };
    const Row rows[] = {{13, 15, 80, 200}, {14, 15, 80, 200}, {16, 30, 80, 200}, {18, 12, 60, 50},
                        {19, 12, 60, 50},  {20, 12, 25, 50},  {21, 12, 25, 50},  {5, 30, 100, 700}};
    for (const Row& r : rows) {
        // The 10 is the ATR length, which goes into the offset: period 14 gives 15 here, but 5 in
        // the merge test, where the length is 0.
        EXPECT_EQ(AstLogic::mergeOffset(10, r.period), r.offset) << r.period;
        EXPECT_EQ(AstLogic::trainingPeriodOf(r.period), r.training) << r.period;
        EXPECT_EQ(AstLogic::thresholdWindowOf(r.period), r.window) << r.period;
    }
}

TEST(AstLogicBands, TooShortASeriesComputesNothing)
{
    struct Case {
        qint64 period, atrLen;
        int bars;
    };
    // Shorter than T (100 by default, 80 on period 14), or than the ATR length.
    for (const Case& c : {Case{0, 10, 99}, Case{14, 150, 120}}) {
        // The first case is one bar short of 100. In the second, 120 bars cover the training
        // period of 80 but not the ATR length of 150.
        AstConfigMo config;
        config.atrLen = c.atrLen;
        AstLogic logic(config, {});
        logic.period = c.period;
        const CandleList s = series(fallingWithStrongBars(c.bars));
        logic.computeMain(s, kAst);
        EXPECT_EQ(logic.trainingDataPeriod, AstLogic::trainingPeriodOf(c.period)) << "set before the stop";
        for (const CandlePtr& bar : s)
            EXPECT_FALSE(bar->ast().superTrend);
    }
    // Long enough: computed from bar T - 1 on.
    AstLogic logic(AstConfigMo{}, {});
    const CandleList s = series(fallingWithStrongBars(120));
    logic.computeMain(s, kAst);
    EXPECT_FALSE(s[98]->ast().superTrend);
    EXPECT_TRUE(s[99]->ast().superTrend);
    EXPECT_EQ(s[99]->ast().candleIndex, 99);
    EXPECT_EQ(s[119]->ast().close, s[119]->close);
}

TEST(AstLogicBands, TiesJoinNoClusterAndTheLowerNumberWinsTheAssignment)
{
    AstLogic logic(AstConfigMo{}, {});
    // calculate_cluster() is called without computeMain(), so the training period has to be set
    // here. The window is then the 25 bars that end on the bar asked for.
    logic.trainingDataPeriod = 25;
    const CandleList s = series(fallingWithStrongBars(40));

    // Bar 24 is the first computed one: no iteration, the guesses 3, 2, 1 of the range 0..4;
    // 2.5 is as near 3 as 2, so cluster 0 (high) takes it.
    std::vector<double> v(40, 1.0);
    v[22] = 0;
    v[23] = 4;
    v[24] = 2.5;
    volatilities(s, v);
    const auto first = logic.calculate_cluster(s, 24, kAst);
    EXPECT_EQ(first.first, 0);
    EXPECT_EQ(first.second, 3.0);

    // Bar 30, window 6..30: one 0, twenty-three 2.5 and its own 4. The first iteration leaves
    // the 2.5s (tied between 3 and 2) out, so the medium cluster is empty (mean 0) and the
    // high one ends as the mean of all but the 0.
    std::vector<double> w(40, 2.5);
    w[6] = 0;
    w[30] = 4;
    volatilities(s, w);
    // After the first iteration the centroids are 4, 0 and 0. Now 2.5 is nearest to 4 and joins
    // the high cluster, while the 0 ties between the other two and joins neither. The high one
    // ends at (4 + 23 * 2.5) / 24 = 2.5625.
    double sum = 4;
    for (int k = 0; k < 23; ++k)
        sum += 2.5;
    const auto later = logic.calculate_cluster(s, 30, kAst);
    EXPECT_EQ(later.first, 0);
    ASSERT_TRUE(later.second);
    EXPECT_DOUBLE_EQ(*later.second, sum / 24);
}

TEST(AstLogicBands, ACentroidOfZeroForcesTheNextDirectionDown)
{
    AstLogic logic(AstConfigMo{}, {});
    // A close far above every band would turn the line bullish (-1).
    const CandleList s = series({{100, 101, 99, 100}, {100, 400, 99, 390}});
    for (double previousCentroid : {0.0, 0.5}) {
        // Starts bar 0 afresh in each pass, so its record holds nothing but the centroid set next.
        s[0]->setRecord<AstMo>(kAst, nullptr);
        s[0]->editRecord(&CandleRecords::ast).assignedCentroid = previousCentroid;
        logic.pine_supertrend(s, 1.0, 1, kAst);
        // The passes differ in the previous centroid alone. After 0 the line stays on the upper
        // band (1) in spite of the jump to 390; after 0.5 the same jump puts it on the lower band
        // (-1).
        EXPECT_EQ(s[1]->ast().direction, previousCentroid == 0 ? 1 : -1) << previousCentroid;
        EXPECT_EQ(s[1]->ast().superTrend, previousCentroid == 0 ? s[1]->ast().upperBand : s[1]->ast().lowerBand);
    }
}

TEST(AstLogicBullets, StrongBodiesAfterEnoughHistory)
{
    // Period 18: bullets need 50 bars of history; 200 computed bars give no order block.
    std::vector<Ohlc> prices(200, Ohlc{100, 101, 99.5, 100.5});
    prices[40] = {100, 104.5, 99.9, 104};  // strong, too early
    // A body of 4 in a range of 4.6 is about 87 %. Bar 160 shows that 70 % itself is not enough,
    // and bar 170 that a bar without a range gives no bullet.
    prices[150] = {100, 104.5, 99.9, 104}; // strong
    prices[160] = {100, 110, 100, 107};    // body exactly 70 % of the range
    prices[170] = {100, 100, 100, 100};    // no range
    AstLogic logic(AstConfigMo{}, {});
    logic.period = 18;
    logic.main = series(prices);
    EXPECT_TRUE(logic.computeOb().empty());
    logic.computeFvg();
    for (int i = 0; i < 200; ++i) {
        // 101 is the high of the calm bars just before bar 150.
        const double expected = i == 150 ? 101 : CandleMo::invalid;
        EXPECT_EQ(logic.main[size_t(i)]->ast().bullFvg, expected) << i;
        EXPECT_EQ(logic.main[size_t(i)]->ast().bearFvg, CandleMo::invalid) << i;
    }
}

TEST(AstLogicMerge, LpBarsCarryFromTheirMainBarOn)
{
    AstConfigMo config;
    config.atrLen = 0; // offset 5 on period 14
    AstLogic logic(config, {});
    logic.period = 14;
    for (qint64 t : {100, 200, 300, 400})
        logic.main.push_back(charttest::bar(t));
    for (qint64 t : {10, 20, 30, 40, 50, 60, 70, 300, 400, 450}) {
        CandlePtr lp = charttest::bar(t);
        // The line value is the LP bar's own time, so the value found on a main bar tells where it
        // came from.
        lp->editRecord(&CandleRecords::astLp).superTrend = double(t);
        logic.dataLp.push_back(lp);
    }
    // 250 falls in the bar that opens at 200, index 1. The last bar has no successor to end it, so
    // a later time such as 450 finds nothing, and neither does one before the first bar.
    EXPECT_EQ(logic.findFirstIndex(250), 1);
    EXPECT_EQ(logic.findFirstIndex(400), 3) << "the last bar's own time";
    EXPECT_EQ(logic.findFirstIndex(450), -1);
    EXPECT_EQ(logic.findFirstIndex(50), -1);

    std::shared_ptr<AstMo> bullet;
    const auto merged = logic.merge(bullet);
    EXPECT_EQ(merged.size(), 4u);
    // The LP bars 10 to 70 lie before the first main bar and 450 after the last, so 300 and 400
    // are the ones that find a place.
    EXPECT_FALSE(logic.main[0]->astLp().superTrend);
    EXPECT_FALSE(logic.main[1]->astLp().superTrend);
    EXPECT_EQ(logic.main[2]->astLp().superTrend, 300.0);
    EXPECT_EQ(logic.main[3]->astLp().superTrend, 400.0);
    EXPECT_NE(logic.main[2]->sharedRecord(&CandleRecords::astLp), logic.dataLp[7]->sharedRecord(&CandleRecords::astLp)) << "a copy";
    EXPECT_EQ(logic.main[3]->ast().candleTime, 400);
    EXPECT_EQ(logic.main[3]->ast().candleIndex, 3);
    EXPECT_EQ(bullet, nullptr) << "no bar meets the bullet rule";
}

namespace {

// A chart with the supertrend selected, on period 14, over a falling market and its LP twin.
class AstRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A held run blocks its pool thread. With a single thread the other run could not finish
        // first, and the test would wait in vain.
        QThreadPool::globalInstance()->setMaxThreadCount(std::max(4, QThreadPool::globalInstance()->maxThreadCount()));
        c.bind(&view);
        algotest::selectMain(c, {&MainIndicatorEnum::ast});
        c.dataHolder().period = 14;
    }
    // The hook is static and refers to a semaphore local to a test, so it must not outlive that
    // test.
    void TearDown() override { AstAlgorithm::setWorkerHook({}); }

    AstAlgorithm& ast() { return *static_cast<AstAlgorithm*>(c.algorithm(QStringLiteral("银弹"))); }
    // New bars with the same times and prices, so a record written to an LP bar cannot land on the
    // main bar.
    static CandleList lpOf(const CandleList& main)
    {
        CandleList out;
        for (const CandlePtr& b : main)
            out.push_back(charttest::ohlc(b->time, b->open, b->high, b->low, b->close));
        return out;
    }

    charttest::FakeChartView view;
    KLineChartController c;
};

} // namespace

TEST_F(AstRuns, AnEmptyLpListChangesNothing)
{
    DataHolder& h = c.dataHolder();
    h.candles = algotest::chart(fallingWithStrongBars(300));
    const auto kept = std::make_shared<AstMo>();
    h.newestBullet = kept;
    h.candles[5]->editRecord(&CandleRecords::ast).type = 1;
    const auto record = h.candles[5]->sharedRecord(&CandleRecords::ast);
    int done = 0;
    // lpCandles is empty, so the callback has already run when calculate() returns and no wait is
    // needed. The checks compare pointers: neither the bullet nor the record may be replaced.
    ast().calculate([&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(h.newestBullet, kept);
    EXPECT_EQ(h.candles[5]->sharedRecord(&CandleRecords::ast), record);
}

TEST_F(AstRuns, OnlyTheNewestRunIsAppliedWhicheverFinishesFirst)
{
    for (const bool olderFinishesLast : {true, false}) {
        SCOPED_TRACE(olderFinishesLast ? "older finishes last" : "older finishes first");
        DataHolder& h = c.dataHolder();
        const CandleList first = algotest::chart(fallingWithStrongBars(300), 1'600'000'000);
        const CandleList second = algotest::chart(fallingWithStrongBars(320, 180), 1'700'000'000);
        h.lpCandles = lpOf(second);

        QSemaphore gate;
        const qint64 base = ast().seq();
        // Each calculate() takes the next number, so the runs below are base + 1 and base + 2.
        // Holding the first makes the older run finish last, holding the second makes it finish
        // first.
        const qint64 held = base + (olderFinishesLast ? 1 : 2);
        AstAlgorithm::setWorkerHook([&gate, held](qint64 seq) {
            if (seq == held)
                gate.acquire();
        });
        std::atomic<int> done{0};
        h.candles = first;
        ast().calculate([&] { ++done; });
        h.candles = second;
        ast().calculate([&] { ++done; });
        // qWaitFor keeps the event loop turning while it waits. This first callback belongs to the
        // run that is not held.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }, 20000));
        gate.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return done == 2; }, 20000));

        EXPECT_TRUE(second[100]->ast().superTrend) << "the second run's bars hold its results";
        // An outdated run still calls back, but leaves its bars untouched.
        EXPECT_FALSE(first[100]->ast().superTrend);
        EXPECT_FALSE(second.front()->ast().superTrend) << "the forming bar is never computed";
        EXPECT_TRUE(h.newestBullet);
        // gate ends with this pass, and the hook refers to it.
        AstAlgorithm::setWorkerHook({});
    }
}

TEST_F(AstRuns, AResetDropsTheRunInFlight)
{
    DataHolder& h = c.dataHolder();
    h.candles = algotest::chart(fallingWithStrongBars(300));
    h.lpCandles = lpOf(h.candles);
    QSemaphore gate;
    AstAlgorithm::setWorkerHook([&gate](qint64) { gate.acquire(); });
    int done = 0;
    ast().calculate([&] { ++done; });
    // The hook keeps the run from finishing before reset(), so its outcome is sure to come too
    // late. The callback is still owed, though nothing is stored and the chart is not rebuilt.
    ast().reset();
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }, 20000));
    EXPECT_EQ(h.newestBullet, nullptr);
    EXPECT_TRUE(h.astObData.empty());
    for (const CandlePtr& bar : h.candles)
        EXPECT_FALSE(bar->ast().superTrend);
    EXPECT_EQ(view.klineRebuilds, 0);
}

TEST_F(AstRuns, ANewerBulletOnAnAppendedBarFliesDown)
{
    DataHolder& h = c.dataHolder();
    // The forming bar is strong; once a newer bar comes in it is completed and bears a bullet.
    const std::vector<Ohlc> prices = fallingWithStrongBars(420);
    // Index 419 is a strong bar, but as the forming bar it is not computed yet, so the first
    // bullet sits on an older one.
    const Ohlc last = prices.back();
    c.setData(algotest::chart(prices));
    c.setDataLp(lpOf(h.candles));
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.newestBullet != nullptr; }, 20000));
    const qint64 before = h.newestBullet->candleTime;
    EXPECT_EQ(h.newestBullet->type, 1);

    const qint64 step = h.candles[0]->time - h.candles[1]->time;
    // The new bar opens and closes at the last close. It moves the strong bar to index 1, where it
    // counts as completed.
    c.addOrUpdate(algotest::candle(h.candles[0]->time + step, {last.close, last.high, last.low, last.close}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.newestBullet && h.newestBullet->candleTime > before; }, 20000));
    EXPECT_EQ(h.newestBullet->candleTime, h.candles[1]->time);
    // The bullet found on the first load has not flown either, or the count would be 1 already.
    EXPECT_EQ(view.bulletsDown, 0) << "not at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.bulletsDown == 1; }, 5000));
    EXPECT_EQ(view.bulletsUp, 0);
}

#include "chartfixture.h"

#include "candlegraph/algorithm/absalgorithm.h"
#include "candlegraph/core/builtinindicators.h"
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/holder/styleholder.h"

#include "corekit/clock.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <bit>

#include <limits>
#include <random>

using namespace candlegraph;
using charttest::FakeChartView;
using charttest::inv;
using charttest::ohlc;

namespace {

// A step that only notes that it ran (and what it was asked to do) in a shared log, and
// leaves a mark on the newest bar so a later reset can be seen.
class Recording : public AbsAlgorithm {
public:
    Recording(KLineChartController* c, DataHolder* h, QString name, std::vector<QString>* log)
        : AbsAlgorithm(c, h), m_name(std::move(name)), m_log(log)
    {
    }
    void reset() override { m_log->push_back(m_name + QStringLiteral(":reset")); }

protected:
    void handle(Done done) override
    {
        m_log->push_back(m_name);
        data.back()->editRecord(&CandleRecords::pinBar).top = 42;
        done();
    }

private:
    QString m_name;
    std::vector<QString>* m_log;
};

CandleList closes(std::initializer_list<double> newestFirst)
{
    CandleList out;
    qint64 t = 1'700'000'000;
    for (double c : newestFirst) {
        out.push_back(ohlc(t, c, c, c, c));
        t -= 60;
    }
    return out;
}

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override { controller.bind(&view); }
    DataHolder& h() { return controller.dataHolder(); }
    void selectSecondary(std::initializer_list<const AbsSecondaryIndicatorEnum*> list)
    {
        *h().secondaryIndicators = list;
    }

    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    FakeChartView view;
    KLineChartController controller;
};

} // namespace

TEST_F(PipelineTest, MacdSeedsBothAveragesFromTheOldestClose)
{
    selectSecondary({&SecondaryIndicatorEnum::macd});
    controller.setData(closes({12, 11, 10}));
    const CandleList& b = h().candles;
    EXPECT_DOUBLE_EQ(b[1]->emaFast, 10);
    EXPECT_DOUBLE_EQ(b[1]->emaSlow, 10);
    EXPECT_NEAR(b[1]->dif, 0, 1e-12);
    EXPECT_NEAR(b[1]->dea, 0, 1e-12);
    EXPECT_NEAR(b[1]->macd, 0, 1e-12);
    EXPECT_NEAR(b[0]->emaFast, 10.307692, 1e-6);
    EXPECT_NEAR(b[0]->emaSlow, 10.148148, 1e-6);
    EXPECT_NEAR(b[0]->dif, 0.159544, 1e-6);
    EXPECT_NEAR(b[0]->dea, 0.031909, 1e-6);
    EXPECT_NEAR(b[0]->macd, 0.255271, 1e-6);
    // The oldest bar is never written.
    EXPECT_EQ(b[2]->emaFast, 0);
    EXPECT_EQ(b[2]->dif, inv);
}

TEST_F(PipelineTest, KdjSeedsFiftyAndClampsItsLines)
{
    auto kdj = std::make_shared<KdjConfigMo>();
    kdj->kConfig.value = kdj->dConfig.value = kdj->jConfig.value = 3;
    IndicatorConfigSet set;
    set.kdjConfig = kdj;
    controller.setupIndicatorConfig(set);
    selectSecondary({&SecondaryIndicatorEnum::kdj});
    controller.setData({ohlc(300, 13, 14, 10, 13), ohlc(240, 11, 13, 9, 12), ohlc(180, 9, 12, 8, 10)});
    const CandleList& b = h().candles;
    EXPECT_EQ(b[2]->k, inv);
    EXPECT_DOUBLE_EQ(b[1]->k, 50);
    EXPECT_DOUBLE_EQ(b[1]->d, 50);
    EXPECT_DOUBLE_EQ(b[1]->j, 50);
    EXPECT_NEAR(b[0]->k, 61.111111, 1e-5);
    EXPECT_NEAR(b[0]->d, 53.703704, 1e-5);
    EXPECT_NEAR(b[0]->j, 75.925926, 1e-5);

    // A period below 2 has no seed inside the bars: nothing is written.
    kdj->kConfig.value = 1;
    controller.setData(closes({3, 2, 1}));
    for (const auto& c : h().candles)
        EXPECT_EQ(c->k, inv);

    // J stays within [-100, 200] and K within [0, 100] on a wild walk.
    kdj->kConfig.value = 9;
    controller.setData(charttest::walk(400));
    for (const auto& c : h().candles) {
        if (c->k == inv)
            continue;
        EXPECT_GE(c->k, 0);
        EXPECT_LE(c->k, 100);
        EXPECT_GE(c->j, -100);
        EXPECT_LE(c->j, 200);
    }
}

TEST_F(PipelineTest, RsiWritesEachValueOnItsOwnBarZerosIncluded)
{
    auto rsi = std::make_shared<RsiConfigMo>();
    rsi->period1Config.value = rsi->period2Config.value = rsi->period3Config.value = 2;
    IndicatorConfigSet set;
    set.rsiConfig = rsi;
    controller.setupIndicatorConfig(set);
    selectSecondary({&SecondaryIndicatorEnum::rsi});

    struct Case {
        const char* name;
        std::initializer_list<double> closes; // newest first
        std::vector<double> rsi;              // newest first
    };
    const Case cases[] = {
        {"rise", {12, 10, 11, 10}, {83.333333, 50, inv, inv}},
        // A falling start gives a genuine 0 on its own bar; nothing moves.
        {"falling start", {11, 10, 11, 12}, {50, 0, inv, inv}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.setData(closes(c.closes));
        const CandleList& b = h().candles;
        for (size_t i = 0; i < c.rsi.size(); ++i) {
            EXPECT_NEAR(b[i]->rsi1, c.rsi[i], 1e-5) << i;
            EXPECT_NEAR(b[i]->rsi3, c.rsi[i], 1e-5) << i;
        }
    }

    // One period that cannot be computed leaves all three series alone.
    rsi->period3Config.value = 24;
    controller.setData(closes({12, 10, 11, 10}));
    for (const auto& c : h().candles)
        EXPECT_EQ(c->rsi1, inv);
}

TEST_F(PipelineTest, AverageLineFromTheSessionOpen)
{
    const auto at = [](int d, int hh, int mm, double c, qint64 v) {
        auto b = ohlc(charttest::bj(2024, 3, d, hh, mm), c, c, c, c);
        b->volume = v;
        return b;
    };
    controller.setData({at(5, 9, 32, 12, 1), at(5, 9, 31, 11, 2), at(5, 9, 30, 10, 3), at(4, 14, 59, 50, 7)});
    const CandleList& b = h().candles;
    // No session times: untouched.
    EXPECT_EQ(b[0]->avgPrice, inv);

    controller.setupOpenCloseTime(QStringLiteral("15:00"), QStringLiteral("09:30"), 240);
    EXPECT_EQ(h().openTime, QStringLiteral("09:30"));
    EXPECT_EQ(h().closeTime, QStringLiteral("15:00"));
    EXPECT_EQ(h().todayOpenIndex, 2);
    EXPECT_NEAR(b[0]->avgPrice, 10.666667, 1e-6);
    EXPECT_NEAR(b[1]->avgPrice, 10.4, 1e-9);
    EXPECT_NEAR(b[2]->avgPrice, 10.0, 1e-9);
    EXPECT_EQ(b[3]->avgPrice, inv);
}

TEST_F(PipelineTest, SessionOpenOverMidnightAndUnreadableTimes)
{
    const qint64 two = charttest::bj(2024, 3, 5, 2, 0);
    EXPECT_EQ(builtin::openTimeByCurTime(two, 21 * 60, 5 * 60), charttest::bj(2024, 3, 4, 21, 0));
    // A day session: today's open once it has passed, else yesterday's.
    EXPECT_EQ(builtin::openTimeByCurTime(charttest::bj(2024, 3, 5, 10, 0), 570, 900), charttest::bj(2024, 3, 5, 9, 30));
    EXPECT_EQ(builtin::openTimeByCurTime(charttest::bj(2024, 3, 5, 9, 0), 570, 900), charttest::bj(2024, 3, 4, 9, 30));
    EXPECT_EQ(builtin::minuteOfDay(QStringLiteral("21:05")), 1265);
    EXPECT_EQ(builtin::minuteOfDay(QStringLiteral("9h30")), std::nullopt);

    // Over a weekend the night session's open moves back by whole days.
    const CandleList nights = {charttest::bar(charttest::bj(2024, 3, 4, 21, 1)), charttest::bar(charttest::bj(2024, 3, 4, 21, 0)),
                               charttest::bar(charttest::bj(2024, 3, 1, 21, 1)), charttest::bar(charttest::bj(2024, 3, 1, 21, 0))};
    EXPECT_EQ(builtin::oneDayOpenIndex(nights, charttest::bj(2024, 3, 4, 21, 0), 1260, 300), 1);
}

TEST_F(PipelineTest, TransactionsGroupByBarAndTriggerOncePerNewest)
{
    corekit::Clock::setFixed(QDateTime::fromSecsSinceEpoch(charttest::bj(2024, 3, 5, 10, 8)));
    h().bombEnabled = true;
    h().bombPeriodSeconds = 300;
    int triggers = 0;
    controller.setOnBombTriggerCallback([&](const BombMo&) { ++triggers; });
    controller.setData({charttest::bar(charttest::bj(2024, 3, 5, 10, 5))});
    auto tx = std::make_shared<BombMo>();
    tx->time = charttest::bj(2024, 3, 5, 10, 7, 30);
    tx->volume = 120;
    TransactionListDataMo reply;
    reply.config = QStringLiteral(R"({"bomb":[{"time":"0-24","threshold":100}]})");
    reply.data = {tx};
    ASSERT_TRUE(controller.setTransactionData(reply));
    EXPECT_EQ(h().currentThreshold, 100);
    ASSERT_EQ(h().transactionsByBar.size(), 1u);
    EXPECT_EQ(h().transactionsByBar.begin()->first, charttest::bj(2024, 3, 5, 10, 5));
    EXPECT_EQ(triggers, 1);
    controller.setTransactionList({tx->clone()});
    EXPECT_EQ(triggers, 1);
    // Below the threshold: no trigger.
    auto quiet = tx->clone();
    quiet->time += 10;
    quiet->volume = 99;
    controller.setTransactionList({quiet});
    EXPECT_EQ(triggers, 1);

    // A threshold table that is no JSON object is refused and recorded; nothing changes.
    charttest::RecordedErrors errors;
    reply.config = QStringLiteral("[1,2]");
    reply.data = {};
    EXPECT_FALSE(controller.setTransactionData(reply));
    EXPECT_EQ(errors.records.size(), 1u);
    EXPECT_EQ(h().transactions.size(), 1u);
    corekit::Clock::setSource({});
}

TEST_F(PipelineTest, BombsAttachToTheBarOfTheirTime)
{
    h().bombEnabled = true;
    h().bombPeriodSeconds = 60;
    controller.setData(charttest::bars({240, 180}));
    auto a = std::make_shared<BombMo>();
    a->time = 250;
    auto b = std::make_shared<BombMo>();
    b->time = 239;
    auto c = std::make_shared<BombMo>();
    c->time = 500;
    controller.setBombData({a, b, c});
    ASSERT_EQ(h().candles[0]->bombs.size(), 1u);
    EXPECT_EQ(h().candles[0]->bombs[0], a);
    EXPECT_EQ(a->candleBeginTime, 240);
    EXPECT_EQ(a->candleEndTime, 300);
    ASSERT_EQ(h().candles[1]->bombs.size(), 1u);
    EXPECT_EQ(h().candles[1]->bombs[0], b);
    EXPECT_EQ(c->candleBeginTime, 0);
}

TEST_F(PipelineTest, StepsRunInTheirOrderAndRemovalClearsOnlyWhatItShould)
{
    std::vector<QString> log;
    for (const char* step : {"ma", "boll", "nineTurns", "smc", "fbr", "delta", "pinBar", "vp", "pgl", "epi", "atr",
                             "aiTrend", "aiVpc", "aiFibonacci"}) {
        const QString name = QString::fromLatin1(step);
        controller.algorithmTable().set(name, [name, &log](KLineChartController* c, DataHolder* holder) {
            return std::make_unique<Recording>(c, holder, name, &log);
        });
    }
    *h().mainIndicators = {&MainIndicatorEnum::ma,  &MainIndicatorEnum::boll, &MainIndicatorEnum::nineTurns,
                           &MainIndicatorEnum::smc, &MainIndicatorEnum::fbr,  &MainIndicatorEnum::delta,
                           &MainIndicatorEnum::pinBar, &MainIndicatorEnum::vp, &MainIndicatorEnum::pgl,
                           &MainIndicatorEnum::epi};
    selectSecondary({&SecondaryIndicatorEnum::atr});
    *h().aiDraws = {AiDrawMo{false, AiDrawEnum::fibonacci}, AiDrawMo{false, AiDrawEnum::trend},
                    AiDrawMo{false, AiDrawEnum::vpc}};
    controller.setData(charttest::bars({300, 240, 180}));
    const std::vector<QString> full = {"ma:reset", "ma",     "boll:reset", "boll", "nineTurns", "smc",    "fbr",
                                       "delta:reset", "delta", "pinBar",  "vp",   "pgl",       "epi",    "atr",
                                       "aiTrend", "aiVpc",  "aiFibonacci"};
    EXPECT_EQ(log, full);

    // A same-time live bar skips the structure steps.
    log.clear();
    controller.addOrUpdate(charttest::bar(300));
    std::vector<QString> update = full;
    std::erase(update, QStringLiteral("smc"));
    std::erase(update, QStringLiteral("fbr"));
    EXPECT_EQ(log, update);

    // Removing an overlay runs its one step: MA and BOLL reset, the pattern keeps its results.
    log.clear();
    controller.removeMainIndicator(&MainIndicatorEnum::boll);
    controller.removeMainIndicator(&MainIndicatorEnum::pinBar);
    EXPECT_EQ(log, (std::vector<QString>{"boll:reset"}));
    EXPECT_EQ(h().candles.front()->pinBar().top, 42);
}

TEST(PipelineRealSteps, RemovingBollClearsItsSlots)
{
    FakeChartView view;
    KLineChartController controller;
    controller.bind(&view);
    DataHolder& h = controller.dataHolder();
    *h.mainIndicators = {&MainIndicatorEnum::boll};
    controller.setData(charttest::walk(60));
    ASSERT_NE(h.candles.front()->bollMb, inv);
    controller.removeMainIndicator(&MainIndicatorEnum::boll);
    for (const auto& c : h.candles) {
        EXPECT_EQ(c->bollUp, inv);
        EXPECT_EQ(c->bollMb, inv);
        EXPECT_EQ(c->bollDn, inv);
    }
}

// MACD word for word as its definition gives it, whichever way the routine takes its quotients:
// walks, cents, a series that crosses zero, exact zeros, tiny and huge closes, and periods a
// fast way can take and fractional ones it cannot.
TEST(PipelineShortcuts, MacdIsItsDefinitionBitForBit)
{
    struct Periods {
        double f, s, g;
    };
    const Periods periods[] = {{12, 26, 9}, {1, 2, 1}, {5, 35, 5}, {99, 250, 30}, {12.5, 26, 9}, {2147483646, 3, 7}};
    std::mt19937 rng(7);
    std::normal_distribution<double> step(0, 1);
    const auto closes = [&](int kind) {
        std::vector<double> v(3000);
        double p = kind == 2 ? 0.5 : 100;
        for (size_t i = 0; i < v.size(); ++i) {
            p += step(rng) * (kind == 2 ? 0.05 : 0.8);
            v[i] = kind == 1 ? std::round(p * 100) / 100 : kind == 3 ? (i % 7 ? p : 0.0)
                : kind == 4 ? p * 1e-300 : kind == 5 ? p * 1e300 : p;
        }
        return v;
    };
    for (int kind = 0; kind < 6; ++kind) {
        const std::vector<double> c = closes(kind); // oldest first
        for (const Periods& pr : periods) {
            CandleList bars;
            for (size_t i = c.size(); i-- > 0;)
                bars.push_back(charttest::bar(qint64(1'700'000'000 + 60 * i), c[i]));
            builtin::computeMacd(bars, pr.f, pr.s, pr.g);
            // Seeded with the oldest close, which also stands for the second oldest bar's.
            double fast = c[0], slow = c[0], dea = 0;
            for (size_t i = 1; i < c.size(); ++i) {
                const double close = i == 1 ? c[0] : c[i];
                fast = fast * (pr.f - 1) / (pr.f + 1) + close * 2 / (pr.f + 1);
                slow = slow * (pr.s - 1) / (pr.s + 1) + close * 2 / (pr.s + 1);
                const double dif = fast - slow;
                dea = dea * (pr.g - 1) / (pr.g + 1) + dif * 2 / (pr.g + 1);
                const CandleMo& b = *bars[c.size() - 1 - i];
                const double want[] = {fast, slow, dif, dea, (dif - dea) * 2};
                const double got[] = {b.emaFast, b.emaSlow, b.dif, b.dea, b.macd};
                for (size_t k = 0; k < std::size(want); ++k)
                    ASSERT_EQ(std::bit_cast<quint64>(got[k]), std::bit_cast<quint64>(want[k]))
                        << "kind " << kind << " periods " << pr.f << "/" << pr.s << "/" << pr.g << " bar " << i
                        << " value " << k << ": " << got[k] << " against " << want[k];
            }
        }
    }
}

// A chart's data-in works its MACD lines out a block of bars at a time, beside the moving
// averages and bands, and puts them on the bars afterwards; every value must still be, bit for
// bit, the whole walk's over the same closes: over lengths around the blocks' ends and periods
// on either side of the fast way's quotients. The oldest bar keeps what it held.
TEST(PipelineShortcuts, DataInMacdIsTheWholeWalkBitForBit)
{
    struct Periods {
        double f, s, g;
    };
    const Periods periods[] = {{12, 26, 9}, {12.5, 26, 9}, {1, 2, 1}};
    const auto copies = [](const CandleList& from) {
        CandleList out;
        for (const CandlePtr& b : from)
            out.push_back(charttest::bar(b->time, b->close));
        return out;
    };
    for (const Periods& pr : periods)
        for (const int n : {2, 3, 17, 255, 256, 257, 258, 513, 700}) {
            const CandleList walked = charttest::walk(n);
            const CandleList want = copies(walked);
            builtin::computeMacd(want, pr.f, pr.s, pr.g);
            KLineChartController controller;
            DataHolder& h = controller.dataHolder();
            h.configHolder->macdConfig->fastPeriodConfig.value = pr.f;
            h.configHolder->macdConfig->slowPeriodConfig.value = pr.s;
            h.configHolder->macdConfig->signalPeriodConfig.value = pr.g;
            *h.mainIndicators = {&MainIndicatorEnum::ma, &MainIndicatorEnum::boll};
            *h.secondaryIndicators = {&SecondaryIndicatorEnum::macd};
            controller.setData(copies(walked));
            ASSERT_EQ(h.candles.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) {
                const CandleMo& a = *h.candles[i];
                const CandleMo& b = *want[i];
                const double got[] = {a.emaFast, a.emaSlow, a.dif, a.dea, a.macd};
                const double expected[] = {b.emaFast, b.emaSlow, b.dif, b.dea, b.macd};
                for (size_t k = 0; k < std::size(got); ++k)
                    ASSERT_EQ(std::bit_cast<quint64>(got[k]), std::bit_cast<quint64>(expected[k]))
                        << n << " bars, periods " << pr.f << "/" << pr.s << "/" << pr.g << ", bar " << i
                        << ", value " << k;
            }
        }
}

// A long history's walk that puts the lines on the bars is shared out with the thread pool,
// share by share, the MACD lines worked out ahead on this thread; every MA, BOLL and MACD value
// must be, bit for bit, that of the walk on one thread: lengths around the shares' ends, the
// list taken over and the list shared, and bars that trade at another level than the last.
TEST(PipelineShortcuts, SharedWalkIsTheOneThreadWalkBitForBit)
{
    const auto copies = [](const CandleList& from, double level) {
        CandleList out;
        for (const CandlePtr& b : from)
            out.push_back(charttest::bar(b->time, b->close * level));
        return out;
    };
    using Slot = double CandleMo::*;
    const Slot lines[] = {&CandleMo::ma1,  &CandleMo::ma2,    &CandleMo::ma3,     &CandleMo::ma4,
                          &CandleMo::bollUp, &CandleMo::bollMb, &CandleMo::bollDn, &CandleMo::emaFast,
                          &CandleMo::emaSlow, &CandleMo::dif,   &CandleMo::dea,     &CandleMo::macd};
    const auto chart = [](KLineChartController& c, size_t shareFrom) {
        DataHolder& h = c.dataHolder();
        h.shareWalkFrom = shareFrom;
        h.configHolder->maConfig->ma4.enable = true; // a fourth line too
        *h.mainIndicators = {&MainIndicatorEnum::ma, &MainIndicatorEnum::boll};
        *h.secondaryIndicators = {&SecondaryIndicatorEnum::macd};
    };
    for (const int n : {1, 30, 4095, 4096, 4097, 9000, 20000}) {
        const CandleList walked = charttest::walk(n);
        KLineChartController alone, shared;
        chart(alone, std::numeric_limits<size_t>::max());
        chart(shared, 1);
        for (const double level : {1.0, 1.25}) {
            const CandleList bars = copies(walked, level);
            alone.setData(copies(walked, level));
            if (level == 1.0)
                shared.setData(copies(walked, level)); // taken over
            else
                shared.setData(bars); // shared with the caller
            const CandleList& a = alone.dataHolder().candles;
            const CandleList& b = shared.dataHolder().candles;
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i) {
                for (size_t k = 0; k < std::size(lines); ++k) {
                    ASSERT_EQ(std::bit_cast<quint64>((*b[i]).*lines[k]), std::bit_cast<quint64>((*a[i]).*lines[k]))
                        << n << " bars at level " << level << ", bar " << i << ", line " << k;
                }
            }
            if (n > 30) {
                ASSERT_NE(b.front()->macd, inv);
            }
        }
    }
}

// A same-time live bar recomputes only the newest MACD and KDJ values, and the average line
// sums in one pass; each must equal the full walk of its definition.
TEST(PipelineShortcuts, MatchTheFullForms)
{
    const CandleList bars = charttest::walk(500);
    builtin::computeMacd(bars, 12, 26, 9);
    builtin::computeKdj(bars, 9, 3, 3);
    bars[0]->close += 1.75;
    bars[0]->high += 2;
    builtin::computeMacd(bars, 12, 26, 9, true);
    builtin::computeKdj(bars, 9, 3, 3, true);
    const double quick[] = {bars[0]->emaFast, bars[0]->emaSlow, bars[0]->dif, bars[0]->dea, bars[0]->macd,
                            bars[0]->k,       bars[0]->d,       bars[0]->j};
    builtin::computeMacd(bars, 12, 26, 9);
    builtin::computeKdj(bars, 9, 3, 3);
    const double full[] = {bars[0]->emaFast, bars[0]->emaSlow, bars[0]->dif, bars[0]->dea, bars[0]->macd,
                           bars[0]->k,       bars[0]->d,       bars[0]->j};
    for (size_t i = 0; i < std::size(full); ++i)
        EXPECT_NEAR(quick[i], full[i], 1e-9) << i;

    const int open = 300;
    builtin::computeAvg(bars, open);
    for (int i = 0; i <= open; i += 37) {
        double pv = 0;
        double v = 0;
        for (int k = i; k <= open; ++k) {
            pv += bars[size_t(k)]->close * double(bars[size_t(k)]->volume);
            v += double(bars[size_t(k)]->volume);
        }
        EXPECT_NEAR(bars[size_t(i)]->avgPrice, v == 0 ? 0 : pv / v, 1e-9) << i;
    }
}

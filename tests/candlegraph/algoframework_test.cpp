/*
 * Checks what the algorithms share: the true range and its average, the conversion of bars into
 * formula input with local dates and times, and the frame that runs an algorithm's handle(). The
 * numeric tests call static functions on hand-made columns and need no chart. The frame tests go
 * through a controller: calculate() must complete once whether handle() succeeds, throws or has no
 * bars to work on. The last test covers the update of the newest bar, where some values are
 * recomputed and others are carried over from the bar it replaces.
 */
#include "algofixture.h"
#include "chartfixture.h"

#include "candlegraph/algorithm/absalgorithm.h"
#include "candlegraph/algorithm/fssalgorithm.h"
#include "candlegraph/holder/dataholder.h"
#include "testenv.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace candlegraph;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Bars whose true ranges are 2, 4, 6, ... from bar 1 on: every close is 10.
BarColumns widening(int n)
{
    BarColumns b;
    for (int i = 0; i < n; ++i) {
        b.open.push_back(10);
        // The range is 2i and the previous close of 10 lies inside it, so high minus low is the
        // largest candidate: bar 3 spans 7 to 13, a true range of 6.
        b.high.push_back(10 + i);
        b.low.push_back(10 - i);
        b.close.push_back(10);
        b.volume.push_back(1);
        b.time.push_back(i);
    }
    return b;
}

TEST(IndicatorFunction, AtrSeedsOverLenWithoutBarZeroAndStartsAtLen)
{
    struct Row {
        const char* name;
        int bars;
        qint64 len;
        std::map<qint64, double> expected;
    };
    // len 3 over true ranges 2, 4 (and 6): the seed is (2 + 4) / 3 = 2, not 3.
    const Row rows[] = {
        {"fewer bars than len", 2, 3, {}},
        {"exactly len bars", 3, 3, {}},
        {"len + 1 bars: one entry at len", 4, 3, {{3, (2.0 * 2 + 6) / 3}}},
        {"the recursion goes on", 5, 3, {{3, 10.0 / 3}, {4, (10.0 / 3 * 2 + 8) / 3}}},
        {"len 1 seeds from nothing", 3, 1, {{1, 2}, {2, 4}}},
        {"len below 1", 4, 0, {}},
    };
    for (const Row& r : rows) {
        const auto got = IndicatorFunction::calculateATR(widening(r.bars), r.len);
        // Sizes come first: the loop below looks only at expected keys and would miss an extra
        // one.
        ASSERT_EQ(got.size(), r.expected.size()) << r.name;
        for (const auto& [k, v] : r.expected) {
            // Checked before at(), which throws on a missing key.
            ASSERT_EQ(got.count(k), 1u) << r.name << " key " << k;
            EXPECT_DOUBLE_EQ(got.at(k), v) << r.name << " key " << k;
        }
    }
}

TEST(IndicatorFunction, AbsAndTheTrueRangeCombiner)
{
    // -0.0 == 0.0 holds, so only the sign bit shows whether the sign was dropped.
    EXPECT_FALSE(std::signbit(IndicatorFunction::abs(-0.0)));
    EXPECT_EQ(IndicatorFunction::abs(-0.0), 0.0);
    EXPECT_EQ(IndicatorFunction::abs(-2.5), 2.5);
    EXPECT_EQ(IndicatorFunction::abs(2.5), 2.5);
    EXPECT_TRUE(std::isnan(IndicatorFunction::abs(kNaN)));

    // A NaN candidate replaces what was accumulated; a later number replaces the NaN.
    EXPECT_TRUE(std::isnan(IndicatorFunction::calculateTrueRange(5, kNaN)));
    // These are the answers of "acc > next ? acc : next", since a comparison with NaN is false;
    // std::max(5, NaN) would keep the 5.
    EXPECT_EQ(IndicatorFunction::calculateTrueRange(kNaN, 1), 1);
    EXPECT_EQ(IndicatorFunction::calculateTrueRange(5, 3), 5);

    BarColumns b = widening(2);
    b.close[0] = 20; // |low - previous close| = 11 is the largest
    // Bar 1 has high 11 and low 9, so the candidates are 2, |11 - 20| = 9 and |9 - 20| = 11.
    EXPECT_EQ(IndicatorFunction::trueRange(b, 1), 11);
}

TEST(IndicatorFunction, FormulaBarsAreNumberedFromOneInListOrder)
{
    const CandleList list{algotest::candle(1'700'000'000, {1, 4, 0.5, 2, 10}),
                          algotest::candle(1'700'000'900, {2, 5, 1.5, 3, 20})};
    const auto bars = candlesToFormulaBars(list);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].iTimeShareIndex, 1);
    EXPECT_EQ(bars[1].iTimeShareIndex, 2);
    EXPECT_EQ(bars[1].Open, 2);
    EXPECT_EQ(bars[1].High, 5);
    EXPECT_EQ(bars[1].Low, 1.5);
    EXPECT_EQ(bars[1].Close, 3);
    EXPECT_EQ(bars[1].Vol, 20);
    EXPECT_EQ(bars[1].iTime, 1'700'000'900);
}

// Runs of consecutive bars read the local clock as the one-bar conversion does, bar by bar:
// the day's date is made once per local day, so a run crossing a day or an offset change
// must not carry the day before over.
TEST(IndicatorFunction, FormulaBarsReadTheLocalClockAsEachBarAlone)
{
    struct Row {
        const char* name;
        const char* tz;
        QDateTime from; // UTC
        qint64 step;
        int bars;
    };
    const auto utc = [](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC); };
    // The Berlin spring row covers 24 hours from 20:00 UTC, past the change at 01:00 UTC; in the
    // Shanghai row bar 10, at 16:00 UTC, is the first of the new local day. Times before 1970 are
    // negative seconds, where integer division rounds toward zero and could put a bar on the wrong
    // day.
    const Row rows[] = {
        {"clocks forward, 15-minute bars", "Europe/Berlin", utc(2024, 3, 30, 20, 0), 900, 96},
        {"clocks back, 15-minute bars", "Europe/Berlin", utc(2024, 10, 26, 20, 0), 900, 96},
        {"clocks back at local midnight's side", "America/New_York", utc(2024, 11, 3, 2, 0), 600, 60},
        {"half-hour change", "Australia/Lord_Howe", utc(2024, 4, 6, 12, 0), 300, 120},
        {"midnight, one-minute bars", "Asia/Shanghai", utc(2024, 5, 1, 15, 50), 60, 30},
        {"daily bars over a month", "Europe/Berlin", utc(2024, 3, 15, 22, 0), 86400, 30},
        {"before 1970, across midnight", "America/New_York", utc(1969, 12, 31, 4, 0), 900, 96},
        {"from before 1970 into it", "UTC", utc(1969, 12, 31, 23, 0), 600, 18},
    };
    for (const Row& r : rows) {
        // Lives to the end of the round, so the run and the one-bar reference are made in the same
        // zone.
        testkit::ScopedTimeZone pinned(r.tz);
        BarColumns b;
        for (int i = 0; i < r.bars; ++i) {
            b.open.push_back(1);
            b.high.push_back(2);
            b.low.push_back(0.5);
            b.close.push_back(1.5);
            b.volume.push_back(i);
            b.time.push_back(r.from.toSecsSinceEpoch() + i * r.step);
        }
        const auto got = formulaBars(b);
        ASSERT_EQ(got.size(), size_t(r.bars)) << r.name;
        for (int i = 0; i < r.bars; ++i) {
            // The prices go in as close, high, low, open, followed by volume, time and the number
            // counted from one.
            const formulakit::HistoryData alone(1.5, 2, 0.5, 1, i, b.time[size_t(i)], i + 1);
            ASSERT_EQ(got[size_t(i)].localDate, alone.localDate) << r.name << " bar " << i;
            ASSERT_EQ(got[size_t(i)].Date, alone.Date) << r.name << " bar " << i;
            ASSERT_EQ(got[size_t(i)].iHourMinuteTime, alone.iHourMinuteTime) << r.name << " bar " << i;
        }
    }
}

// Writes into the newest bar, then fails, or counts its runs.
class ProbeAlgorithm final : public AbsAlgorithm {
public:
    using AbsAlgorithm::AbsAlgorithm;
    bool fail = false;
    int runs = 0;

protected:
    void handle(Done done) override
    {
        ++runs;
        // data runs oldest first, the reverse of the holder's candles, so back() is the bar that
        // candles.front() holds.
        data.back()->ma1 = 42;
        // Thrown before done(), so the completion the test counts has to come from calculate()
        // itself.
        if (fail)
            throw std::runtime_error("probe failed");
        done();
    }
};

TEST(AbsAlgorithm, AFailureIsRecordedOnceAndTheCalculationStillCompletes)
{
    charttest::RecordedErrors errors;
    KLineChartController controller;
    controller.setData(charttest::series(3));
    ProbeAlgorithm probe(&controller, &controller.dataHolder());
    probe.fail = true;
    int completions = 0;
    probe.calculate([&] { ++completions; });
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(errors.records.size(), 1u);
    EXPECT_TRUE(errors.records[0].error.message.contains(QStringLiteral("probe failed")));
    EXPECT_TRUE(errors.records[0].library.isEmpty());
    EXPECT_TRUE(errors.records[0].context.isEmpty());
    EXPECT_EQ(controller.dataHolder().candles.front()->ma1, 42) << "what was written stays";

    // No bars: nothing runs, and the calculation completes all the same.
    KLineChartController empty;
    ProbeAlgorithm idle(&empty, &empty.dataHolder());
    // Adds to the same counter as the first probe, which is why 2 is expected.
    idle.calculate([&] { ++completions; });
    EXPECT_EQ(idle.runs, 0);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(errors.records.size(), 1u);
}

TEST(AbsAlgorithm, ASameTimeLiveBarKeepsWhatTheUpdateDoesNotRecompute)
{
    KLineChartController controller;
    DataHolder& h = controller.dataHolder();
    h.fullCode = QStringLiteral("XAUUSD.GOODS");
    algotest::selectMain(controller, {&MainIndicatorEnum::ma, &MainIndicatorEnum::boll, &MainIndicatorEnum::vp,
                                      &MainIndicatorEnum::pinBar, &MainIndicatorEnum::pgl, &MainIndicatorEnum::epi,
                                      &MainIndicatorEnum::nineTurns});
    controller.setData(algotest::walk(40, 7));
    // A copy of the pointer and not a reference, since the update replaces the front of the list.
    const CandlePtr old = h.candles.front();
    // Values written by hand, so finding them on the live bar shows that they came from the old
    // one.
    old->fss = 2.5;
    old->editRecord(&CandleRecords::smc).atr = 1;
    old->editRecord(&CandleRecords::fbr).atr = 2;
    // The pointers are kept so that the checks below ask for the same record objects, not for
    // equal ones.
    const auto smc = old->sharedRecord(&CandleRecords::smc);
    const auto ast = old->sharedRecord(&CandleRecords::ast);
    const auto astLp = old->sharedRecord(&CandleRecords::astLp);
    const auto fbr = old->sharedRecord(&CandleRecords::fbr);
    const double ma1 = old->ma1;
    ASSERT_NE(ma1, CandleMo::invalid);

    // The time is that of the newest bar, so this bar takes its place instead of being added in
    // front.
    auto live = algotest::candle(old->time, {old->open, old->high + 5, old->low, old->close + 5});
    ASSERT_TRUE(controller.addOrUpdate(live));
    ASSERT_EQ(h.candles.front(), live);
    EXPECT_EQ(live->sharedRecord(&CandleRecords::smc), smc);
    EXPECT_EQ(live->sharedRecord(&CandleRecords::ast), ast);
    EXPECT_EQ(live->sharedRecord(&CandleRecords::astLp), astLp);
    EXPECT_EQ(live->sharedRecord(&CandleRecords::fbr), fbr);
    EXPECT_EQ(live->fss, 2.5) << "no paired bar at its time: the spread is carried over";
    // The close rises by 5 and the average by 1.0, the share of one close in five.
    EXPECT_DOUBLE_EQ(live->ma1, ma1 + 1.0) << "the moving average is recomputed with the new close";
}

} // namespace

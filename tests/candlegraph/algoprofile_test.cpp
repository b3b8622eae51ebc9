/*
 * Checks how VpAlgorithm turns completed bars into a volume profile: equal price rows, rising and
 * falling volume per row, the row with the most volume, and the value area grown around it. The
 * fixture loads bars and settings into one controller, runs the calculation directly and hands
 * back the record left in the data holder. Per-row vectors hold two halves, rising rows first and
 * falling rows after them, which small helpers cut apart. Simple bars that line up with the row
 * edges keep the expected numbers easy to work out by hand.
 */
#include "algofixture.h"
#include "chartfixture.h"

#include "candlegraph/algorithm/vpalgorithm.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace candlegraph;
using algotest::Ohlc;

namespace {

class Profile : public ::testing::Test {
protected:
    // Completed bars oldest first; a newest bar far outside their prices is added, and must
    // never count.
    const VpMo& run(std::vector<Ohlc> completed, qint64 num = 4, qint64 worth = 70, qint64 range = 150)
    {
        // If this bar counted, its prices from 0.5 to 9000 would stretch the rows and its volume
        // would swamp the others, so the expected numbers would no longer match.
        completed.push_back({1, 9000, 0.5, 8000, 999999});
        controller.dataHolder().candles = algotest::chart(completed);
        auto config = std::make_shared<VpConfigMo>();
        config->num = num;
        config->worth = worth;
        config->range = range;
        controller.configHolder().vpConfig = config;
        VpAlgorithm(&controller, &controller.dataHolder()).calculate();
        // The reference points at the data holder's record, which the next run may change or
        // replace, so read one result before calling run again.
        return *controller.dataHolder().vpData;
    }
    static std::vector<double> rising(const VpMo& vp)
    {
        // With 4 rows there are 8 volumes: row k has its rising part at index k and its falling
        // part at index 4 + k.
        return {vp.volumes.begin(), vp.volumes.begin() + qsizetype(vp.volumes.size() / 2)};
    }
    static std::vector<double> falling(const VpMo& vp)
    {
        return {vp.volumes.begin() + qsizetype(vp.volumes.size() / 2), vp.volumes.end()};
    }
    static std::vector<bool> area(const VpMo& vp)
    {
        return {vp.valueAreaFlags.begin(), vp.valueAreaFlags.begin() + qsizetype(vp.valueAreaFlags.size() / 2)};
    }

    KLineChartController controller;
};

// A rising bar without wicks over row k of the rows 10..14.
Ohlc row(int k, qint64 volume) { return {10.0 + k, 11.0 + k, 10.0 + k, 11.0 + k, volume}; }

TEST(VpGetVol, OverlapShareOfASegment)
{
    struct Row { const char* name; double a, b, c, d, e, f, expected; };
    // In "half inside" the spans 0 to 3 and 2 to 4 share a length of 1; divided by 2 and
    // multiplied by 100 that is 50. A zero divisor has to give 0, not a NaN.
    const Row rows[] = {
        {"no length", 0, 1, 0, 0, 0, 100, 0},
        {"fully inside", 0, 10, 2, 4, 2, 100, 100},
        {"half inside", 0, 3, 2, 4, 2, 100, 50},
        {"ends either way round", 3, 0, 4, 2, 2, 100, 50},
        {"outside", 5, 6, 2, 4, 2, 100, 0},
        {"touching", 4, 6, 2, 4, 2, 100, 0},
    };
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(VpAlgorithm::getVol(r.a, r.b, r.c, r.d, r.e, r.f), r.expected) << r.name;
}

TEST_F(Profile, BodiesAndWicksSpreadOverTheRows)
{
    // A rising bar without wicks: all its volume rises, by overlap; all rows tie, the top
    // row is the point of control.
    const VpMo& body = run({{10, 14, 10, 14, 400}});
    EXPECT_EQ(body.prices, (std::vector<double>{10, 11, 12, 13, 14}));
    EXPECT_EQ(body.rowHeight, 1);
    EXPECT_EQ(rising(body), (std::vector<double>{50, 50, 50, 50}));
    EXPECT_EQ(falling(body), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(body.pocIndex, 3);
    // The target is 70% of 400, which is 280. From row 3 with 100 the area takes row 2 for 200 and
    // row 1 for 300, then stops.
    EXPECT_EQ(body.valueAreaFlags, (std::vector<bool>{false, true, true, true, false, false, false, false}));

    // A doji with wicks: half rising, half falling, over the wick spans.
    const VpMo& doji = run({{12, 14, 10, 12, 400}});
    // Each row holds 50 rising and 50 falling; scaling the row total of 100 down to 50 leaves 25
    // each.
    EXPECT_EQ(rising(doji), (std::vector<double>{25, 25, 25, 25}));
    EXPECT_EQ(falling(doji), (std::vector<double>{25, 25, 25, 25}));

    // A falling bar's body falls; a flat bar adds nothing.
    const VpMo& fall = run({{14, 14, 10, 10, 400}, {12, 12, 12, 12, 5000}});
    EXPECT_EQ(falling(fall), (std::vector<double>{50, 50, 50, 50}));
    EXPECT_EQ(rising(fall), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(Profile, PointOfControlAndValueArea)
{
    struct Row {
        const char* name;
        std::vector<Ohlc> bars;
        qint64 worth;
        qint64 poc;
        std::vector<bool> area;
    };
    // In the first case the target is 77 of 110: row 2 gives 50, then row 1 with 30 beats row 3
    // with 20 and makes 80. In the third the target is 72 of 120, and the lower 30 already reaches
    // 80.
    const Row rows[] = {
        {"the larger neighbour first", {row(0, 10), row(1, 30), row(2, 50), row(3, 20)}, 70, 2, {false, true, true, false}},
        {"a tie between rows: the higher", {row(0, 10), row(1, 50), row(2, 50), row(3, 20)}, 10, 2,
         {false, false, true, false}},
        {"a tie between neighbours: the lower first", {row(0, 10), row(1, 30), row(2, 50), row(3, 30)}, 60, 2,
         {false, true, true, false}},
        {"a target out of reach stops at the top edge", {row(0, 10), row(1, 30), row(2, 50), row(3, 30)}, 150, 2,
         {true, true, true, true}},
        {"no volume at all: the top row", {row(0, 0), row(1, 0), row(2, 0), row(3, 0)}, 70, 3,
         {false, false, false, true}},
    };
    for (const Row& r : rows) {
        const VpMo& vp = run(r.bars, 4, r.worth);
        EXPECT_EQ(vp.pocIndex, r.poc) << r.name;
        EXPECT_EQ(area(vp), r.area) << r.name;
        EXPECT_EQ(std::count(vp.valueAreaFlags.begin() + 4, vp.valueAreaFlags.end(), true), 0) << r.name;
    }
    // Scaled so that the largest row total is 50; no volume stays 0.
    EXPECT_EQ(rising(run(rows[0].bars)), (std::vector<double>{10, 30, 50, 20}));
    // With a largest total of 0 there is nothing to scale by; a division would give NaN and fail
    // this comparison.
    EXPECT_EQ(rising(run(rows[4].bars)), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(Profile, TheNewestCompletedBarsWithinTheRange)
{
    // 160 completed bars: the 10 oldest reach far lower and higher, and are left out.
    std::vector<Ohlc> bars;
    // Only bar 10 has the low 89 and only bar 159 the high 111, so a window of 150 bars that is
    // off at either end misses an expected edge.
    for (int i = 0; i < 160; ++i)
        bars.push_back(i < 10 ? Ohlc{100, 900, 1, 100} : Ohlc{100, 110.0 + (i == 159), 90.0 - (i == 10), 100});
    const VpMo& vp = run(bars, 24);
    ASSERT_EQ(vp.prices.size(), 25u);
    EXPECT_EQ(vp.prices.front(), 89);
    EXPECT_DOUBLE_EQ(vp.prices.back(), 111);

    // 100 completed bars: all of them.
    bars.resize(100);
    // The resize keeps the oldest 100 bars, the ten wide ones among them, so the edges now run
    // from 1 to 900.
    const VpMo& all = run(bars, 24);
    EXPECT_EQ(all.prices.front(), 1);
    EXPECT_DOUBLE_EQ(all.prices.back(), 900);
}

TEST_F(Profile, OnARandomWalkTheLargestRowIsFifty)
{
    std::vector<Ohlc> bars;
    for (const auto& c : algotest::oldestFirst(algotest::walk(400, 21)))
        bars.push_back({c->open, c->high, c->low, c->close, c->volume});
    const VpMo& vp = run(bars, 24);
    double largest = 0;
    for (size_t k = 0; k < 24; ++k)
        largest = std::max(largest, vp.volumes[k] + vp.volumes[24 + k]);
    EXPECT_NEAR(largest, 50, 1e-9);
    EXPECT_TRUE(std::is_sorted(vp.prices.begin(), vp.prices.end()));
    EXPECT_TRUE(vp.valueAreaFlags[size_t(vp.pocIndex)]);
}

TEST_F(Profile, NothingToProfileLeavesTheEmptyRecord)
{
    charttest::RecordedErrors errors;
    struct Row { const char* name; std::vector<Ohlc> bars; qint64 num; qint64 range; size_t errors; };
    const Row rows[] = {
        {"a single candle: no completed bar", {}, 24, 150, 0},
        {"a range below 1", {{10, 12, 9, 11}}, 24, 0, 0},
        {"no row", {{10, 12, 9, 11}}, 0, 150, 1},
    };
    for (const Row& r : rows) {
        // Puts a filled copy in place first, so an empty result can only come from the calculation
        // clearing it.
        controller.dataHolder().vpData = std::make_shared<VpMo>(run({{10, 14, 10, 14, 400}}));
        const VpMo& vp = run(r.bars, r.num, 70, r.range);
        EXPECT_TRUE(vp.prices.empty()) << r.name;
        EXPECT_TRUE(vp.volumes.empty()) << r.name;
        EXPECT_TRUE(vp.valueAreaFlags.empty()) << r.name;
        EXPECT_EQ(vp.rowHeight, 0) << r.name;
        // The records are not cleared between cases, so the expected number is a running total;
        // the case that reports an error therefore comes last.
        EXPECT_EQ(errors.records.size(), r.errors) << r.name;
    }
}

} // namespace

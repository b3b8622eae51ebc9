/*
 * Checks the trend, Fibonacci and channel algorithms on small synthetic bar series whose pivots
 * can be worked out by hand. Two builders turn a list of highs, or a few spikes on a slow slope,
 * into columns that go straight to the static compute functions. The builders run in opposite
 * directions: trend and Fibonacci input has the newest bar at index 0, channel input has the
 * oldest there. One case goes through a controller and its data holder instead, to see what a
 * refused computation leaves behind.
 */
#include "algofixture.h"

#include "candlegraph/algorithm/aidrawalgorithms.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace candlegraph;

namespace {

// Columns newest first from highs; each low one below its high.
BarColumns newestFirst(const std::vector<double>& highs)
{
    BarColumns b;
    for (double h : highs) {
        b.high.push_back(h);
        // A constant gap makes the lows turn on the same bars as the highs, so one list shapes
        // both.
        b.low.push_back(h - 1);
        b.open.push_back(h - 0.5);
        b.close.push_back(h - 0.5);
        b.volume.push_back(1);
        b.time.push_back(qint64(b.time.size()));
    }
    return b;
}

} // namespace

TEST(AiTrend, PivotsHaveEightNewerAndNineOlderBars)
{
    EXPECT_TRUE(AiTrendAlgorithm::compute(newestFirst(std::vector<double>(18, 5.0)), 18).highs.empty());

    // A peak at 20; a still higher bar at `rival` beats it only inside its window 12..29.
    struct Case {
        int rival;
        bool kept;
    };
    // The window is 8 bars newer (12..19) and 9 older (21..29), so rivals at 12 and 29 are the
    // last ones inside, 11 and 30 the first outside.
    for (const Case c : {Case{11, true}, Case{12, false}, Case{29, false}, Case{30, true}}) {
        std::vector<double> highs(60);
        for (int i = 0; i < 60; ++i)
            highs[size_t(i)] = 100 - std::abs(i - 20);
        // The rival can be a pivot itself, so the check looks for 20 among the results rather than
        // comparing the whole list.
        highs[size_t(c.rival)] = 200;
        const auto p = AiTrendAlgorithm::compute(newestFirst(highs), 18);
        const bool found = std::find(p.highs.begin(), p.highs.end(), 20) != p.highs.end();
        EXPECT_EQ(found, c.kept) << c.rival;
        EXPECT_LE(p.highs.size(), 3u);
    }
    EXPECT_THROW((void)AiTrendAlgorithm::compute(newestFirst(std::vector<double>(30, 1.0)), 0), std::invalid_argument);
}

TEST(AiTrend, KeepsTheThreeNewestInTheOrderFound)
{
    // Peaks every 20 bars; the newest three (smallest indexes) stay, older first.
    std::vector<double> highs(200);
    // Equal peaks of 100 stand at 10, 30, 50 and on to 190, too far apart to fall in each other's
    // windows.
    for (int i = 0; i < 200; ++i)
        highs[size_t(i)] = 100 - std::abs((i % 20) - 10);
    const auto p = AiTrendAlgorithm::compute(newestFirst(highs), 18);
    EXPECT_EQ(p.highs, (std::vector<int>{50, 30, 10}));
}

TEST(AiFibonacci, PointSizeFromTheNewestLow)
{
    struct Row {
        double price, point;
    };
    // The point follows the decimals of the price, 0.5 giving 0.1, and stops at six: a seventh
    // decimal still gives 1e-6.
    for (const Row r : {Row{2000, 1}, Row{0.5, 0.1}, Row{1.123456, 1e-6}, Row{1.1234567, 1e-6}})
        EXPECT_DOUBLE_EQ(AiFibonacciAlgorithm::pointOf(r.price), r.point) << r.price;
}

TEST(AiFibonacci, TwoNewestTurningPoints)
{
    // Newest first: rising to now from a trough at 5, which followed a peak at 15.
    std::vector<double> highs(30);
    for (int i = 0; i < 30; ++i)
        highs[size_t(i)] = i <= 5 ? 100 - 2.0 * i : i <= 15 ? 90 + 3.0 * (i - 5) : 120 - 2.0 * (i - 15);
    const auto points = AiFibonacciAlgorithm::compute(newestFirst(highs), 4);
    ASSERT_TRUE(points);
    // Bar 0 reports its high, 100; the trough at 5 reports its low, 90 - 1 = 89. The peak at 15 is
    // a third turn and stays out.
    EXPECT_EQ(*points, (std::map<int, double>{{0, 100.0}, {5, 89.0}}));

    EXPECT_FALSE(AiFibonacciAlgorithm::compute(newestFirst(highs), 3)) << "depth 3 or less";
    EXPECT_FALSE(AiFibonacciAlgorithm::compute(newestFirst(highs), 31)) << "fewer bars than the depth";

    // Through the controller's holder: nothing computed keeps the old points.
    KLineChartController c;
    DataHolder& h = c.dataHolder();
    h.candles = algotest::walk(40, 3);
    // A marker value that no computation here produces, so finding it afterwards shows that
    // nothing was written.
    h.aiFibonacciLevels = {{7, 1.5}};
    auto cfg = std::make_shared<AiFibonacciConfigMo>();
    cfg->depth.value = 3;
    c.configHolder().aiFibonacciConfig = cfg;
    AiFibonacciAlgorithm(&c, &h).calculate();
    EXPECT_EQ(h.aiFibonacciLevels, (std::map<int, double>{{7, 1.5}}));
}

namespace {

// Oldest first: lows creep up (no low pivots), highs half a point above, except spikes.
BarColumns spikes(const std::vector<std::pair<int, double>>& at)
{
    BarColumns b;
    for (int i = 0; i < 40; ++i) {
        const double low = 100 + 0.025 * i;
        b.low.push_back(low);
        b.high.push_back(low + 0.5);
        b.open.push_back(low);
        b.close.push_back(low);
        b.volume.push_back(1);
        b.time.push_back(i);
    }
    // Only the high changes, so a spike can't create a low pivot. Indexes must be 0..39.
    for (const auto& [i, h] : at)
        b.high[size_t(i)] = h;
    return b;
}

} // namespace

TEST(AiVpc, StrongestChannelsInTheOrderFound)
{
    // The bar between two spikes drops back to about 101, which makes each spike a pivot of its
    // own. The pair 150 and 150.5 forms one channel with its middle at 150.25.
    const BarColumns two = spikes({{10, 150}, {12, 150.5}, {20, 130}, {22, 130.5}});
    EXPECT_EQ(AiVpcAlgorithm::compute(two, 1, 5), (std::vector<double>{130.25, 150.25}))
        << "equal strengths: the one found first (the newer) first";
    EXPECT_TRUE(AiVpcAlgorithm::compute(two, 1, 0).empty()) << "count 0";
    EXPECT_TRUE(AiVpcAlgorithm::compute(spikes({{10, 150}}), 1, 5).empty()) << "a single pivot has strength 1";
    EXPECT_TRUE(AiVpcAlgorithm::compute(spikes({}), 30, 5).empty()) << "too few bars for a pivot";
}

TEST(AiVpc, OverlapIsABoundOfTheKeptChannelInsideTheNewOne)
{
    struct Case {
        const char* name;
        AiVpcAlgorithm::Channel channel;
        bool accepted;
        size_t keptAfter;
    };
    // Channels read high, low, strength. In the second row the kept high 110 lies within 105..112,
    // and strength 2 loses to 3; with equal strength the newcomer wins and the kept channel goes.
    const Case cases[] = {
        {"inside, touching neither bound", {108, 102, 1}, true, 1},
        {"covers the top, weaker", {112, 105, 2}, false, 1},
        {"covers the top, as strong", {112, 105, 3}, true, 0},
        {"apart", {130, 120, 1}, true, 1},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case because the check erases the channels that lose. It doesn't add
        // the accepted one, hence the count of 0 in the third row.
        AiVpcAlgorithm::Kept kept{{110}, {100}, {3}};
        EXPECT_EQ(AiVpcAlgorithm::_checkRS(c.channel, kept), c.accepted) << c.name;
        EXPECT_EQ(kept.his.size(), c.keptAfter) << c.name;
    }
}

/*
 * Checks structure breaks, price gaps, equal highs and order blocks on price series small enough
 * to work out by hand. Prices are written oldest first, while a chart holds them newest first with
 * the forming bar in front; columnsOf turns them back, so an index into a result's records is an
 * index into the price list. Some tests call compute() or the block helpers and read what they
 * return, others run calculate() on a controller's DataHolder and read the bars and maps it fills.
 * Block lists are parallel vectors, and pushFront adds at index 0.
 */
#include "algofixture.h"

#include "candlegraph/algorithm/fbralgorithm.h"
#include "candlegraph/algorithm/smcalgorithm.h"
#include "candlegraph/algorithm/structurekit.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include <gtest/gtest.h>

using namespace candlegraph;
using algotest::Ohlc;

namespace {

// Calm bars: each rises half a point inside a fixed range, so the true range is 1.5.
std::vector<Ohlc> calm(int n, double base = 100)
{
    return std::vector<Ohlc>(size_t(n), Ohlc{base, base + 1, base - 0.5, base + 0.5});
}

BarColumns columnsOf(const std::vector<Ohlc>& bars)
{
    return BarColumns::of(algotest::oldestFirst(algotest::chart(bars)));
}

// Waves of 20 bars: `ups` waves rising 10 by 1 and falling 10 by 0.5 (higher highs and
// lows), then `downs` waves rising 10 by 0.5 and falling 10 by 1. Rising bars open at their
// low with a small upper wick, falling bars open at their high with a small lower wick, so
// the internal breaks pass the candle filter.
std::vector<Ohlc> waves(int ups, int downs)
{
    std::vector<Ohlc> out;
    double price = 100;
    // Carries price over from leg to leg, so each bar opens at the close before it. A wave up nets
    // 10 - 5 = 5 points: from 100 the first one peaks at 110 and ends at 105, the second peaks at
    // 115 and ends at 110.
    const auto leg = [&](int bars, double step) {
        for (int k = 0; k < bars; ++k) {
            const double next = price + step;
            if (step > 0)
                out.push_back({price, next + 0.1, price, next});
            else
                out.push_back({price, price, next - 0.1, next});
            price = next;
        }
    };
    for (int w = 0; w < ups; ++w) {
        leg(10, 1);
        leg(10, -0.5);
    }
    for (int w = 0; w < downs; ++w) {
        leg(10, 0.5);
        leg(10, -1);
    }
    return out;
}

// The internal breaks in bar order: label and direction.
std::vector<std::pair<QString, bool>> internalBreaks(const SmcAlgorithm::Result& r)
{
    std::vector<std::pair<QString, bool>> out;
    for (const SmcMo& m : r.records)
        if (!m.structureLabel.isEmpty() && m.structureInternal)
            out.emplace_back(m.structureLabel, m.structureBullish);
    return out;
}

SmcConfigMo internalOnly()
{
    SmcConfigMo c;
    // With swing breaks off, a label in the result stands for an internal break; the publishing
    // test below counts on that when it collects times without looking at structureInternal.
    c.swingSb.enable = false;
    return c;
}

} // namespace

TEST(SmcStructure, FirstBreakIsBosAndTheTurnIsCh)
{
    const BarColumns bars = columnsOf(waves(8, 6));
    const auto breaks = internalBreaks(SmcAlgorithm::compute(bars, internalOnly()));
    // Rising waves: every upward break continues the trend; the first downward one turns it.
    size_t ups = 0;
    while (ups < breaks.size() && breaks[ups].second)
        ++ups;
    ASSERT_GE(ups, 5u);
    // breaks[ups] is read below, so the test must stop here if it is missing. ups + 3 asks for the
    // turn and two more downward breaks.
    ASSERT_GE(breaks.size(), ups + 3);
    for (size_t k = 0; k < ups; ++k)
        EXPECT_EQ(breaks[k].first, QStringLiteral("BOS")) << k;
    EXPECT_EQ(breaks[ups], std::make_pair(QStringLiteral("CH"), false));
    for (size_t k = ups + 1; k < breaks.size(); ++k)
        EXPECT_EQ(breaks[k], std::make_pair(QStringLiteral("BOS"), false)) << k;

    // Hiding the upward "BOS" still turns the trend: the downward break stays "CH".
    SmcConfigMo onlyCh = internalOnly();
    // With 2 the upward "BOS" labels are left out of the result. The trend must still be followed
    // through the hidden breaks, or the first downward one would have nothing to turn.
    onlyCh.internalSb.bullOption = 2;
    const auto hidden = internalBreaks(SmcAlgorithm::compute(bars, onlyCh));
    ASSERT_FALSE(hidden.empty());
    EXPECT_EQ(hidden.front(), std::make_pair(QStringLiteral("CH"), false));
    EXPECT_EQ(hidden, decltype(breaks)(breaks.begin() + qsizetype(ups), breaks.end())) << "the downward ones stay";
}

TEST(SmcStructure, TheTwentyNewestBreaksArePublishedInternalFirst)
{
    // Enough waves for more than 20 internal breaks.
    const std::vector<Ohlc> prices = waves(16, 8);
    KLineChartController c;
    DataHolder& h = c.dataHolder();
    h.candles = algotest::chart(prices);

    const auto internalTimes = [&] {
        // Cuts off the newest price, which stands for the forming bar, so the expected times come
        // from completed bars alone.
        const BarColumns completed = BarColumns::of(algotest::oldestFirst(h.candles), prices.size() - 1);
        const SmcAlgorithm::Result r = SmcAlgorithm::compute(completed, internalOnly());
        std::vector<qint64> times;
        for (size_t i = 0; i < r.records.size(); ++i)
            if (!r.records[i].structureLabel.isEmpty())
                times.push_back(completed.time[i]);
        return times;
    }();
    // With 20 breaks or fewer the limit would cut nothing, and end() - 20 below would run off the
    // front.
    ASSERT_GT(internalTimes.size(), 20u);

    const CandlePtr newest = h.candles.front();
    // Gives the forming bar a record before the run, so the last check can compare pointers: a
    // replaced record shows even if its values are equal.
    newest->editRecord(&CandleRecords::smc).atr = 1;
    const auto newestRecord = newest->sharedRecord(&CandleRecords::smc);
    SmcAlgorithm(&c, &h).calculate();
    ASSERT_EQ(h.smcStructureBreaks.size(), 20u);
    std::vector<qint64> published;
    for (const auto& [time, bar] : h.smcStructureBreaks) {
        published.push_back(time);
        EXPECT_EQ(bar, h.candleAt(time)) << "the chart's own bar";
    }
    // Both sides ascend by time. The chart's own config is in force here and not internalOnly(),
    // yet the 20 places must go to the newest internal breaks.
    EXPECT_EQ(published, std::vector<qint64>(internalTimes.end() - 20, internalTimes.end()));
    EXPECT_EQ(newest->sharedRecord(&CandleRecords::smc), newestRecord) << "the forming bar keeps its record";
}

TEST(SmcStructure, TooFewBarsGiveNoStructureButGaps)
{
    // 201 bars: 200 completed, so no pass; a gap above bar 100 stays open.
    std::vector<Ohlc> prices = calm(100);
    // Bars 99 to 101 make the gap: the high of bar 99 is 101 and the low of bar 101 is 102. The
    // bars that follow have lows of 104.5 and never come back to it.
    prices.push_back({100.5, 108.2, 100.4, 108});
    prices.push_back({108, 109.5, 102, 109});
    const std::vector<Ohlc> higher = calm(99, 105);
    prices.insert(prices.end(), higher.begin(), higher.end());
    ASSERT_EQ(prices.size(), 201u);
    KLineChartController c;
    DataHolder& h = c.dataHolder();
    h.candles = algotest::chart(prices);
    SmcAlgorithm(&c, &h).calculate();
    EXPECT_TRUE(h.smcStructureBreaks.empty());
    EXPECT_TRUE(h.smcSwingOrderBlocks.empty());
    EXPECT_TRUE(h.smcInternalOrderBlocks.empty());
    // The chart is newest first, so price index 101 of 201 sits at 200 - 101 = 99. A gap is
    // recorded on the last of its three bars.
    const SmcMo& gap = h.candles[200 - 101]->smc();
    EXPECT_EQ(gap.bullFvgTop, 102);
    EXPECT_EQ(gap.bullFvgBottom, 101);
    for (const CandlePtr& bar : h.candles)
        EXPECT_EQ(bar->smc().eqHighPrice, CandleMo::invalid) << "no ATR, no equal highs";
}

TEST(SmcStructure, AGapClosesOnlyBelowItsBottom)
{
    struct Case {
        const char* name;
        double laterLow;
        bool open;
    };
    const Case cases[] = {{"partial fill", 101.5, true}, {"touching the bottom", 101, true}, {"through it", 100.9, false}};
    for (const Case& cs : cases) {
        std::vector<Ohlc> prices = calm(100);
        prices.push_back({100.5, 108.2, 100.4, 108});
        prices.push_back({108, 109.5, 102, 109});
        const std::vector<Ohlc> higher = calm(20, 105);
        prices.insert(prices.end(), higher.begin(), higher.end());
        // Bar 122 alone dips to the case's low; the bars around it stay at 104.5, so it decides
        // whether the gap between 101 and 102 survives.
        prices.push_back({105, 106, cs.laterLow, 105.5});
        prices.insert(prices.end(), higher.begin(), higher.end());
        const SmcAlgorithm::Result r = SmcAlgorithm::compute(columnsOf(prices), SmcConfigMo{});
        // Closing wipes the gap from its bar, both edges going back to invalid. A low equal to the
        // bottom is not below it and leaves the gap open.
        EXPECT_EQ(r.records[101].bullFvgTop != CandleMo::invalid, cs.open) << cs.name;
        EXPECT_EQ(r.records[101].bullFvgBottom != CandleMo::invalid, cs.open) << cs.name;
    }
}

TEST(SmcStructure, EqualHighsNeedStrictPivots)
{
    // Calm bars with ATR 1.5 (tolerance 0.15) and two lone highs 10 bars apart.
    const auto run = [](bool twinHigh) {
        // The calm highs tie at 101, so the flat stretches have no strict pivot and the spikes are
        // the candidates. They sit past bar 200 because a shorter series has no ATR to measure the
        // tolerance with.
        std::vector<Ohlc> prices = calm(260);
        prices[220] = {100, 110, 99.5, 100.5};
        prices[230] = {100, 110.05, 99.5, 100.5};
        if (twinHigh)
            prices[232] = {100, 110.05, 99.5, 100.5}; // as high, within 3 bars
        return SmcAlgorithm::compute(columnsOf(prices), SmcConfigMo{});
    };
    const SmcAlgorithm::Result pair = run(false);
    // 110.05 - 110 = 0.05 lies within the tolerance. The match is stored on the newer pivot, with
    // the distance 230 - 220 = 10.
    EXPECT_DOUBLE_EQ(pair.records[230].eqHighPrice, 110.05);
    EXPECT_EQ(pair.records[230].eqSpan, 10);
    EXPECT_EQ(pair.records[220].eqHighPrice, CandleMo::invalid) << "the first pivot has nothing to match";

    // Bars 230 and 232 tie, so neither is a strict high and the pivot at 220 is left without a
    // partner.
    const SmcAlgorithm::Result twins = run(true);
    for (size_t i = 0; i < twins.records.size(); ++i)
        EXPECT_EQ(twins.records[i].eqHighPrice, CandleMo::invalid) << i;
}

TEST(StructureKit, BlockRightAfterItsSwingIsTheFallbackAndBreaksAtOnce)
{
    const BarColumns bars = columnsOf(calm(10));
    const auto atr = [](qint64) { return 10.0; };
    for (bool bearish : {false, true}) {
        // The break is bar 6 and the swing bar 5, with no bar between them to choose from, so the
        // pick falls back to the swing bar and fixed edges.
        const structure::ObPick pick = structure::pickBlock(bars, 6, bearish, 5, atr);
        EXPECT_EQ(pick.origin, 5);
        EXPECT_EQ(pick.top, 0.0);
        EXPECT_EQ(pick.bottom, structure::kFallbackBottom);
        structure::ObLists lists;
        lists.pushFront(pick.top, pick.bottom, bars.time[5], bearish ? -1 : 1);
        lists.removeBroken(bars.close[6]);
        EXPECT_EQ(lists.size(), 0u) << "any close breaks it";
    }
}

TEST(StructureKit, BlockTakesTheExtremeCandidateOldestOnATie)
{
    // Bars 1..4 between the swing (0) and the break (5); bar 3 is too wide for its ATR.
    std::vector<Ohlc> prices = calm(6);
    // Bars 1, 2 and 4 span 6, 6 and 7 points against an ATR of 8, bar 3 spans 30. Let in, bar 3
    // would win both ways with 120 and 90. Bar 4 ties with bar 1 on the high and with bar 2 on the
    // low.
    prices[1] = {100, 104, 98, 100.5};
    prices[2] = {100, 103, 97, 100.5};
    prices[3] = {100, 120, 90, 100.5};
    prices[4] = {100, 104, 97, 100.5};
    const BarColumns bars = columnsOf(prices);
    const auto atr = [](qint64) { return 8.0; };
    const structure::ObPick bear = structure::pickBlock(bars, 5, true, 0, atr);
    EXPECT_EQ(bear.origin, 1) << "highest high 104, the older of bars 1 and 4";
    EXPECT_EQ(bear.top, 104);
    // Both edges come from the origin bar, so this tells the tie apart as well: bar 4 would have
    // given 97.
    EXPECT_EQ(bear.bottom, 98);
    const structure::ObPick bull = structure::pickBlock(bars, 5, false, 0, atr);
    EXPECT_EQ(bull.origin, 2) << "lowest low 97, the older of bars 2 and 4";
    EXPECT_EQ(bull.bottom, 97);
    EXPECT_EQ(bull.top, 103);
}

TEST(StructureKit, OfSixBlocksTheFiveNewestArePublished)
{
    structure::ObLists lists;
    for (qint64 t = 1; t <= 6; ++t)
        lists.pushFront(10.0 + double(t), 5.0, t * 100, 1);
    EXPECT_EQ(structure::newestOrigins(lists, 5), (std::vector<qint64>{600, 500, 400, 300, 200}));
    lists.pushFront(30, 5, 600, -1); // a second block on bar 600 shares its entry
    // Seven blocks now, but the two on bar 600 take one of the five places; counted twice, they
    // would push out 200.
    EXPECT_EQ(structure::newestOrigins(lists, 5), (std::vector<qint64>{600, 500, 400, 300, 200}));

    // Removal keeps the others in order.
    lists.removeBroken(4.0);
    // A close of 4 is under the bottom 5 of the six bullish blocks, which go. The bearish block is
    // not broken by a falling close and stays.
    EXPECT_EQ(lists.times, (std::vector<qint64>{600}));
}

namespace {

// Keeps the written order, unlike pushFront, and numbers the blocks from 1 in times, so a test can
// tell which one survived. The four vectors must grow together.
structure::ObLists blocks(std::initializer_list<std::tuple<double, double, qint64>> list)
{
    structure::ObLists l;
    qint64 t = 0;
    for (const auto& [top, bottom, type] : list) {
        l.tops.push_back(top);
        l.bottoms.push_back(bottom);
        l.times.push_back(++t);
        l.types.push_back(type);
    }
    return l;
}

} // namespace

TEST(FbrRadar, OverlappingBlocksOfOneTypeMerge)
{
    // The third block, 98 to 90, does not reach the first, 110 to 100. It joins because the second
    // has already stretched the merged block down to 95.
    structure::ObLists three = blocks({{110, 100, 1}, {105, 95, 1}, {98, 90, 1}, {112, 108, -1}});
    FbrAlgorithm::merge(three);
    ASSERT_EQ(three.size(), 2u) << "three bullish into one; the bearish one overlaps but stays apart";
    EXPECT_EQ(three.tops[0], 110);
    EXPECT_EQ(three.bottoms[0], 90);
    EXPECT_EQ(three.times[0], 1);
    EXPECT_EQ(three.types[1], -1);

    // Twelve apart: the two last are dropped.
    structure::ObLists twelve;
    // Blocks 5 high at every 10 points leave gaps of 5, so none merge and the limit of ten
    // decides. Block 11 is in front; 1 and 0 at the back fall off.
    for (int k = 0; k < 12; ++k)
        twelve.pushFront(10.0 * k + 5, 10.0 * k, k, 1);
    const structure::ObLists merged = FbrAlgorithm::mergedBlocks(twelve, {});
    ASSERT_EQ(merged.size(), 10u);
    EXPECT_EQ(merged.times.front(), 11);
    EXPECT_EQ(merged.times.back(), 2);
}

TEST(FbrRadar, ASignalNeedsTheThresholdAndACloseBack)
{
    // A bearish block 100..110 (height 10) and a bullish one 80..90.
    const structure::ObLists l = blocks({{110, 100, -1}, {90, 80, 1}});
    struct Case {
        const char* name;
        double high, low, close;
        std::optional<double> sell, buy;
    };
    const Case cases[] = {
        {"5 % above", 110.5, 95, 109, {}, {}},
        {"10 % above, closes back", 111, 95, 109, 110, {}},
        {"10 % above, closes above", 111, 95, 110.5, {}, {}},
        {"10 % below, closes back", 95, 79, 81, {}, 80},
        {"5 % below", 95, 79.5, 81, {}, {}},
    };
    for (const Case& c : cases) {
        // The last argument is a percentage of the block's height: 10 % of 10 is 1 point, so a
        // high of 111 just reaches it and 110.5 does not. A signal's price is the pierced edge.
        const auto s = FbrAlgorithm::falseBreakouts(l, c.high, c.low, c.close, 10);
        EXPECT_EQ(s.sell, c.sell) << c.name;
        EXPECT_EQ(s.buy, c.buy) << c.name;
    }
    // Two pierced bearish blocks: one signal, at the first one's top.
    const auto two = FbrAlgorithm::falseBreakouts(blocks({{110, 100, -1}, {108, 90, -1}}), 112, 95, 105, 10);
    // 112 is 20 % above the first block and about 22 % above the second, and 105 closes back under
    // both tops. The order in the list decides, not the depth.
    EXPECT_EQ(two.sell, 110);
}

TEST(FbrRadar, TooFewBarsGiveNothing)
{
    KLineChartController c;
    DataHolder& h = c.dataHolder();
    h.candles = algotest::walk(201, 7);
    // A leftover from an earlier run: the map must be emptied even when there are too few bars to
    // compute.
    h.fbrSwingOrderBlocks[1] = std::make_shared<CandleMo>();
    FbrAlgorithm(&c, &h).calculate();
    EXPECT_TRUE(h.fbrSwingOrderBlocks.empty());
    EXPECT_TRUE(h.fbrInternalOrderBlocks.empty());
    for (const CandlePtr& bar : h.candles) {
        EXPECT_EQ(bar->fbr().downSignalPrice, CandleMo::invalid);
        EXPECT_EQ(bar->fbr().upSignalPrice, CandleMo::invalid);
    }
}

TEST(FbrRadar, BoxesOfALongWalkAreOnTheirOriginBars)
{
    KLineChartController c;
    DataHolder& h = c.dataHolder();
    h.candles = algotest::walk(900, 11);
    FbrAlgorithm(&c, &h).calculate();
    ASSERT_FALSE(h.fbrSwingOrderBlocks.empty());
    EXPECT_LE(h.fbrSwingOrderBlocks.size(), 5u);
    EXPECT_LE(h.fbrInternalOrderBlocks.size(), 5u);
    // Index 0 is the forming bar, so the boxes end at index 1.
    const qint64 lastCompleted = h.candles[1]->time;
    for (const auto& [time, bar] : h.fbrSwingOrderBlocks) {
        EXPECT_EQ(bar, h.candleAt(time));
        EXPECT_EQ(bar->fbr().swingBox.obTime, time);
        EXPECT_EQ(bar->fbr().swingBox.endTime, lastCompleted);
        EXPECT_GE(bar->fbr().swingBox.top, bar->fbr().swingBox.bottom);
    }
    int marks = 0;
    for (const CandlePtr& bar : h.candles)
        marks += (bar->fbr().downSignalPrice != CandleMo::invalid) + (bar->fbr().upSignalPrice != CandleMo::invalid);
    EXPECT_GT(marks, 0);
}

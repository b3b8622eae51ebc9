#include "algofixture.h"
#include "chartfixture.h"

#include "candlegraph/algorithm/atralgorithm.h"
#include "candlegraph/algorithm/bollalgorithm.h"
#include "candlegraph/algorithm/maalgorithm.h"
#include "candlegraph/algorithm/nineturnsalgorithm.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace candlegraph;
using algotest::I;

namespace {

class Averages : public ::testing::Test {
protected:
    DataHolder& h() { return controller.dataHolder(); }
    // Sets the bars (newest first) without running the chart's own computations.
    void bars(const CandleList& list) { h().candles = list; }
    template <class A>
    void run()
    {
        A a(&controller, &h());
        a.calculate();
    }
    std::vector<double> slot(double CandleMo::*s) const
    {
        std::vector<double> out;
        for (const auto& c : algotest::oldestFirst(controller.dataHolder().candles))
            out.push_back((*c).*s);
        return out;
    }

    KLineChartController controller;
};

// Mean of the p closes ending at oldest-first bar j, summed plainly.
double mean(const CandleList& oldest, size_t j, size_t p)
{
    double s = 0;
    for (size_t k = 0; k < p; ++k)
        s += oldest[j - k]->close;
    return s / double(p);
}

TEST_F(Averages, MovingAverageCases)
{
    struct Row {
        const char* name;
        int bars;
        double value;
        bool enable;
        std::vector<double> ma1; // oldest first
    };
    const std::vector<double> c{1, 2, 3, 4, 5, 6, 7};
    const Row rows[] = {
        {"period 5 over 5 bars writes nothing", 5, 5, true, {I, I, I, I, I}},
        {"period 5 over 6 bars: the newest, the mean of the 5 newest", 6, 5, true, {I, I, I, I, I, 4}},
        {"period 5.5 needs 6 bars and averages 5", 6, 5.5, true, {I, I, I, I, I, 4}},
        {"period 2 over 4 bars", 4, 2, true, {I, I, 2.5, 3.5}},
        {"a disabled line", 7, 2, false, {I, I, I, I, I, I, I}},
        {"period below 1", 7, 0.5, true, {I, I, I, I, I, I, I}},
        {"period NaN", 7, std::nan(""), true, {I, I, I, I, I, I, I}},
    };
    for (const Row& r : rows) {
        bars(algotest::closes({c.begin(), c.begin() + r.bars}));
        auto config = std::make_shared<MaConfigMo>();
        config->ma1.value = r.value;
        config->ma1.enable = r.enable;
        controller.configHolder().maConfig = config;
        MaAlgorithm ma(&controller, &h());
        ma.reset();
        ma.calculate();
        EXPECT_EQ(slot(&CandleMo::ma1), r.ma1) << r.name;
    }
}

TEST_F(Averages, RepeatedAndDisabledLinesLeaveTheirSlots)
{
    bars(algotest::walk(80, 3));
    auto config = std::make_shared<MaConfigMo>();
    config->ma2 = config->ma1; // the same settings twice
    config->ma4.value = 10;    // fits, but ma4 is off by default
    controller.configHolder().maConfig = config;
    run<MaAlgorithm>();
    const CandlePtr newest = h().candles.front();
    EXPECT_NE(newest->ma1, I);
    EXPECT_EQ(newest->ma2, I) << "a repeated line fills only the first slot";
    EXPECT_NE(newest->ma3, I);
    EXPECT_EQ(newest->ma4, I);

    // The controller resets before it computes: switching MA off clears every line.
    h().mainIndicators->clear();
    controller.computeData();
    EXPECT_EQ(newest->ma1, I);
    EXPECT_EQ(newest->ma3, I);
}

TEST_F(Averages, MovingAveragesAndBandsMatchAPlainComputation)
{
    const CandleList list = algotest::walk(300, 11);
    bars(list);
    auto ma = std::make_shared<MaConfigMo>();
    ma->ma4.enable = true;
    controller.configHolder().maConfig = ma;
    run<MaAlgorithm>();
    run<BollAlgorithm>();
    const CandleList oldest = algotest::oldestFirst(list);
    const size_t periods[] = {5, 10, 20, 60};
    double CandleMo::* const lineSlots[] = {&CandleMo::ma1, &CandleMo::ma2, &CandleMo::ma3, &CandleMo::ma4};
    for (size_t line = 0; line < 4; ++line) {
        const size_t p = periods[line];
        for (size_t j = 0; j < oldest.size(); ++j) {
            const double got = (*oldest[j]).*lineSlots[line];
            if (j < p)
                ASSERT_EQ(got, I) << "ma" << line + 1 << " bar " << j;
            else
                ASSERT_NEAR(got, mean(oldest, j, p), 1e-9) << "ma" << line + 1 << " bar " << j;
        }
    }
    for (size_t j = 0; j < oldest.size(); ++j) {
        const CandleMo& c = *oldest[j];
        if (j < 19) {
            ASSERT_EQ(c.bollMb, I) << j;
            continue;
        }
        const double m = mean(oldest, j, 20);
        double v = 0;
        for (size_t k = 0; k < 20; ++k)
            v += (oldest[j - k]->close - m) * (oldest[j - k]->close - m);
        const double d = 2 * std::sqrt(v / 20); // population variance
        ASSERT_NEAR(c.bollMb, m, 1e-9) << j;
        ASSERT_NEAR(c.bollUp, m + d, 1e-9) << j;
        ASSERT_NEAR(c.bollDn, m - d, 1e-9) << j;
    }
}

// A full run sums many windows side by side; each value must still be, bit for bit, the one
// the newest-bar step gives when that bar is the newest (a live tick), over lengths that end
// the side-by-side blocks at every offset.
TEST_F(Averages, AFullRunEqualsTheNewestBarStepOnEveryBar)
{
    auto ma = std::make_shared<MaConfigMo>();
    ma->ma4.enable = true;
    controller.configHolder().maConfig = ma;
    double CandleMo::* const values[] = {&CandleMo::ma1,   &CandleMo::ma2,   &CandleMo::ma3,  &CandleMo::ma4,
                                        &CandleMo::bollUp, &CandleMo::bollMb, &CandleMo::bollDn};
    std::vector<int> lengths{300};
    for (int n = 77; n < 77 + 16; ++n) // a block is up to sixteen bars wide
        lengths.push_back(n);
    // The lines are worked out 256 bars at a time: blocks that end at every offset there too.
    for (int n = 256 + 19; n < 256 + 19 + 16; ++n)
        lengths.push_back(n);
    lengths.push_back(513);
    for (const int n : lengths) {
        const CandleList list = algotest::walk(n, 7);
        bars(list);
        run<MaAlgorithm>();
        run<BollAlgorithm>();
        const CandleList oldest = algotest::oldestFirst(list);
        CandleList prefix; // newest first, ending at the bar checked
        for (size_t j = 0; j < oldest.size(); ++j) {
            auto copy = std::make_shared<CandleMo>();
            copy->open = oldest[j]->open;
            copy->high = oldest[j]->high;
            copy->low = oldest[j]->low;
            copy->close = oldest[j]->close;
            copy->time = oldest[j]->time;
            prefix.insert(prefix.begin(), copy);
            MaAlgorithm::computeNewest(prefix, *ma);
            BollAlgorithm::computeNewest(prefix, controller.configHolder().bollConfig->period.value);
            for (double CandleMo::* s : values)
                ASSERT_EQ((*oldest[j]).*s, (*copy).*s) << n << " bars, bar " << j;
        }
    }
}

// A full run through the controller writes every slot without a reset first: bars that
// carry the values of other settings end up as fresh bars computed with the new ones.
TEST_F(Averages, AFullRunOverOldValuesEqualsAFreshRun)
{
    struct Row {
        const char* name;
        double ma1, ma3, boll; // before, the settings of ma1 and ma3 and the band period
        bool ma4;
        double ma1After, ma3After, bollAfter;
        bool ma4After;
    };
    const Row rows[] = {
        {"a line switched off", 5, 20, 20, true, 5, 20, 20, false},
        {"longer periods", 5, 20, 20, false, 30, 61, 40, false},
        {"shorter periods", 30, 61, 40, true, 2, 3, 2, true},
        {"periods longer than the bars", 5, 20, 20, true, 90, 200, 81, false},
    };
    const auto apply = [this](double ma1, double ma3, double boll, bool ma4) {
        auto m = std::make_shared<MaConfigMo>();
        m->ma1.value = ma1;
        m->ma3.value = ma3;
        m->ma4.enable = ma4;
        controller.configHolder().maConfig = m;
        auto b = std::make_shared<BollConfigMo>();
        b->period.value = boll;
        controller.configHolder().bollConfig = b;
    };
    double CandleMo::* const resultSlots[] = {&CandleMo::ma1, &CandleMo::ma2, &CandleMo::ma3, &CandleMo::ma4,
                                        &CandleMo::bollUp, &CandleMo::bollMb, &CandleMo::bollDn};
    for (const Row& r : rows) {
        *h().mainIndicators = {&MainIndicatorEnum::ma, &MainIndicatorEnum::boll};
        apply(r.ma1, r.ma3, r.boll, r.ma4);
        controller.setData(algotest::walk(81, 4));
        apply(r.ma1After, r.ma3After, r.bollAfter, r.ma4After);
        controller.computeData();
        const CandleList reused = h().candles;

        controller.setData(algotest::walk(81, 4)); // new bars, never computed before
        const CandleList fresh = h().candles;
        ASSERT_EQ(reused.size(), fresh.size());
        for (size_t i = 0; i < fresh.size(); ++i)
            for (double CandleMo::*slot : resultSlots)
                ASSERT_EQ((*reused[i]).*slot, (*fresh[i]).*slot) << r.name << ", bar " << i;
    }
}

// A chart handed its own list keeps it.
TEST_F(Averages, DataInFromTheChartsOwnList)
{
    *h().mainIndicators = {&MainIndicatorEnum::ma};
    controller.setData(algotest::walk(30, 2));
    const CandleList before = h().candles;
    controller.setData(h().candles);
    EXPECT_EQ(h().candles, before);
    EXPECT_EQ(h().allBars(), before);
    controller.setData(h().allBars());
    EXPECT_EQ(h().candles, before);
    EXPECT_NE(h().candles.front()->ma1, I);
}

TEST_F(Averages, BandCases)
{
    // 20 bars, period 20: one set, on the newest bar.
    bars(algotest::walk(20, 5));
    run<BollAlgorithm>();
    int sets = 0;
    for (const auto& c : h().candles)
        sets += c->bollMb != I;
    EXPECT_EQ(sets, 1);
    EXPECT_NE(h().candles.front()->bollMb, I);

    // Constant closes: three equal lines.
    bars(algotest::closes(std::vector<double>(25, 2000.1)));
    run<BollAlgorithm>();
    const CandleMo& newest = *h().candles.front();
    EXPECT_EQ(newest.bollUp, newest.bollMb);
    EXPECT_EQ(newest.bollDn, newest.bollMb);

    // A period longer than the bars, or below 1, writes nothing.
    for (double p : {26.0, 0.0}) {
        bars(algotest::walk(25, 6));
        auto config = std::make_shared<BollConfigMo>();
        config->period.value = p;
        controller.configHolder().bollConfig = config;
        run<BollAlgorithm>();
        for (const auto& c : h().candles)
            ASSERT_EQ(c->bollMb, I) << p;
    }
}

TEST_F(Averages, AtrPaneCountsBarZeroAndKeepsOldValuesOnShortCharts)
{
    const CandleList list = algotest::walk(60, 9);
    bars(list);
    run<AtrAlgorithm>();
    const CandleList oldest = algotest::oldestFirst(list);
    // Plain: TR(0) = high - low, the seed the mean of TR(0..13), then Wilder's recursion.
    std::vector<double> tr;
    for (size_t j = 0; j < oldest.size(); ++j) {
        const CandleMo& c = *oldest[j];
        if (j == 0) {
            tr.push_back(c.high - c.low);
            continue;
        }
        const double pc = oldest[j - 1]->close;
        tr.push_back(std::max({c.high - c.low, std::fabs(c.high - pc), std::fabs(c.low - pc)}));
    }
    double atr = 0;
    for (size_t j = 0; j < 14; ++j)
        atr += tr[j] / 14;
    for (size_t j = 0; j < oldest.size(); ++j) {
        if (j < 13) {
            ASSERT_EQ(oldest[j]->atr, I) << j;
            continue;
        }
        if (j > 13)
            atr = (atr * 13 + tr[j]) / 14;
        ASSERT_NEAR(oldest[j]->atr, atr, 1e-9) << j;
    }

    // 13 bars for length 14: the values of an earlier run stay.
    bars(algotest::walk(13, 2));
    for (const auto& c : h().candles)
        c->atr = 7;
    run<AtrAlgorithm>();
    for (const auto& c : h().candles)
        EXPECT_EQ(c->atr, 7);
}

TEST_F(Averages, NineTurnCases)
{
    const auto marks = [&](qint8 CandleMo::*s) {
        QStringList out;
        for (const auto& c : algotest::oldestFirst(h().candles))
            out << ((*c).*s ? QString::number((*c).*s) : QString());
        return out.join(QLatin1Char(','));
    };
    struct Row {
        const char* name;
        std::vector<double> closes;
        const char* up;
        const char* down;
    };
    std::vector<double> rising13, falling13, rise7ThenEqual, rise10;
    for (int i = 0; i < 13; ++i) {
        rising13.push_back(100 + i);
        falling13.push_back(100 - i);
    }
    // Closes 0..3 are the base; 4..10 beat the close 4 bars back; 11 equals it.
    rise7ThenEqual = {10, 10, 10, 10, 11, 12, 13, 14, 15, 16, 17, 14, 14};
    for (int i = 0; i < 14; ++i)
        rise10.push_back(100 + i);
    const Row rows[] = {
        {"13 rising closes: 1..9 on bars 4..12", rising13, ",,,,1,2,3,4,5,6,7,8,9", ",,,,,,,,,,,,"},
        {"13 falling closes", falling13, ",,,,,,,,,,,,", ",,,,1,2,3,4,5,6,7,8,9"},
        {"7 rises then an equal close lose their marks", rise7ThenEqual, ",,,,,,,,,,,,", ",,,,,,,,,,,,"},
        {"the bar after a nine starts a new count", rise10, ",,,,1,2,3,4,5,6,7,8,9,", ",,,,,,,,,,,,,"},
    };
    for (const Row& r : rows) {
        bars(algotest::closes(r.closes));
        run<NineTurnsAlgorithm>();
        EXPECT_EQ(marks(&CandleMo::nineUp), QString::fromLatin1(r.up)) << r.name;
        EXPECT_EQ(marks(&CandleMo::nineDown), QString::fromLatin1(r.down)) << r.name;
    }

    // Fewer than 9 bars: the marks on them stay.
    bars(algotest::closes({1, 2, 3, 4, 5, 6, 7, 8}));
    h().candles.front()->nineUp = 9;
    run<NineTurnsAlgorithm>();
    EXPECT_EQ(h().candles.front()->nineUp, 9);
}

} // namespace

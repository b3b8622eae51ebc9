#include "algofixture.h"
#include "chartfixture.h"

#include "candlegraph/algorithm/fssalgorithm.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/dataholder.h"

#include <gtest/gtest.h>

using namespace candlegraph;
using algotest::I;

namespace {

// A spread chart on "GOLD.cbf" (listed as "Gold.CBF"), main bars at 900 s steps.
class Spread : public ::testing::Test {
protected:
    void SetUp() override
    {
        h().fullCode = QStringLiteral("GOLD.cbf");
        h().changeLoadMoreStatus(LoadStatusEnum::complete);
    }
    DataHolder& h() { return controller.dataHolder(); }
    // Paired bars at the given times with close = main close + offset.
    CandleList paired(const CandleList& main, double offset)
    {
        CandleList out;
        for (const auto& c : main)
            out.push_back(algotest::candle(c->time, {c->close, c->close, c->close, c->close + offset}));
        return out;
    }
    std::vector<double> spreads(const CandleList& list)
    {
        std::vector<double> out;
        for (const auto& c : list)
            out.push_back(c->fss);
        return out;
    }

    KLineChartController controller;
};

TEST_F(Spread, SymbolsQualifyWhateverTheirCase)
{
    FssAlgorithm fss(&controller, &h());
    struct Row { const char* code; bool qualifies; };
    for (const Row& r : {Row{"GOLD.cbf", true}, Row{"gold.cbf", true}, Row{"XAUUSD.goods", true},
                         Row{"GOLD.CB", false}, Row{"", false}}) {
        h().fullCode = QString::fromLatin1(r.code);
        EXPECT_EQ(fss.qualifies(), r.qualifies) << r.code;
    }
}

TEST_F(Spread, PairedCloseMinusMainClose)
{
    const CandleList main = algotest::closes({2000.0, 2010.0});
    controller.setData(main);
    CandleList pair = paired(main, 0);
    pair[0]->close = 1999.0;  // below the newest main close 2010
    pair[1]->close = 2001.5;  // above the older main close 2000
    controller.setDataFss(pair);
    EXPECT_DOUBLE_EQ(main[1]->fss, 1.5);
    EXPECT_DOUBLE_EQ(main[0]->fss, -11.0);
}

TEST_F(Spread, APairedSeriesThatArrivesLateFillsEveryMatchingBar)
{
    const CandleList main = algotest::walk(6, 1);
    controller.setData(main);
    EXPECT_EQ(spreads(main), std::vector<double>(6, I)) << "nothing before the paired series";

    // The paired series covers all but the oldest bar.
    CandleList pair = paired(main, 3.0);
    pair.pop_back();
    controller.setDataFss(pair);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(main[i]->fss, 3.0) << i;
    EXPECT_EQ(main[5]->fss, I) << "no paired bar at its time";

    // A symbol off the list gets nothing.
    const CandleList other = algotest::walk(3, 2, 100, 1'800'000'000);
    h().fullCode = QStringLiteral("EURUSD.FX");
    controller.setData(other);
    controller.setDataFss(paired(other, 1.0));
    EXPECT_EQ(spreads(other), std::vector<double>(3, I));
}

TEST_F(Spread, OlderPagesAndLiveBars)
{
    const CandleList all = algotest::walk(8, 4);
    const CandleList newer(all.begin(), all.begin() + 4);
    const CandleList page(all.begin() + 4, all.end());
    controller.setData(newer);

    // An empty paired series: a new list and an older page write nothing.
    controller.addData(page);
    EXPECT_EQ(spreads(all), std::vector<double>(8, I));

    controller.setDataFss(paired(all, 2.0));
    EXPECT_EQ(spreads(all), std::vector<double>(8, 2.0));

    // An older page is walked from its oldest bar and stops at the first one with a spread.
    const CandleList older = algotest::walk(4, 5, 2000, 1'600'000'000);
    older[1]->fss = 9.0; // already computed: it and the newer bars before it stay
    CandleList pairOlder = paired(older, 1.0);
    controller.addDataFss(pairOlder);
    h().changeLoadMoreStatus(LoadStatusEnum::complete);
    controller.addData(older);
    EXPECT_DOUBLE_EQ(older[3]->fss, 1.0);
    EXPECT_DOUBLE_EQ(older[2]->fss, 1.0);
    EXPECT_DOUBLE_EQ(older[1]->fss, 9.0);
    EXPECT_EQ(older[0]->fss, I) << "newer than the stop: the walk ended before it";

    // A live main bar takes its spread; a live paired bar updates the main bar of its time.
    const CandlePtr live = algotest::candle(all[0]->time + 900, {1, 1, 1, 2100});
    controller.addOrUpdateFss(algotest::candle(live->time, {0, 0, 0, 2104}));
    controller.addOrUpdate(live);
    EXPECT_DOUBLE_EQ(live->fss, 4.0);
    controller.addOrUpdateFss(algotest::candle(live->time, {0, 0, 0, 2099}));
    EXPECT_DOUBLE_EQ(live->fss, -1.0);

    // Paired pages only while an older page is expected, live bars only after the series.
    h().changeLoadMoreStatus(LoadStatusEnum::end);
    EXPECT_FALSE(controller.addDataFss(paired(older, 5.0)));
    KLineChartController fresh;
    EXPECT_FALSE(fresh.addOrUpdateFss(algotest::candle(1, {1, 1, 1, 1})));
}

} // namespace

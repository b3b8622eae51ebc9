// The candle body: the automatic older-page request, the load-more label and its retry
// region, and the candles as drawn.
#include "paintedchart.h"

#include "candlegraph/gesture/gestureevents.h"

#include "candlegraph/renderer/main/candlebodyrenderer.h"

#include <gtest/gtest.h>

using namespace candlegraph;
using charttest::ohlc;
using charttest::PaintedChart;

namespace {

// The load-more region: not expanded, so its left edge is exactly the label's.
const std::pair<std::shared_ptr<PathRectMo>, DataHolder::ClickCallback>* loadMoreRegion(const DataHolder& h)
{
    for (const auto& entry : h.clickRegions)
        if (entry.first->clickId.isEmpty() && entry.first->points[2].x() - entry.first->points[0].x() == 100)
            return &entry;
    return nullptr;
}

} // namespace

TEST(CandleBody, BarsThatDoNotFillTheWidthAskForAnOlderPageOnce)
{
    PaintedChart chart(charttest::walk(20));
    DataHolder& h = chart.holder();
    chart.style().candleWidth = 6; // slot 7: 20 bars are 140 px of a 200 px bar area
    int asked = 0;
    h.onLoadMore = [&](const QString&, int, qint64 oldest) {
        ++asked;
        EXPECT_EQ(oldest, h.candles.back()->time);
    };
    ASSERT_EQ(h.loadMoreStatus, LoadStatusEnum::complete);
    chart.paint({200, 300});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(h.loadMoreStatus, LoadStatusEnum::loading);
    chart.paint({200, 300});
    EXPECT_EQ(asked, 1);

    PaintedChart full(charttest::walk(40));
    full.style().candleWidth = 6;
    int fullAsked = 0;
    full.holder().onLoadMore = [&](const QString&, int, qint64) { ++fullAsked; };
    full.paint({200, 300});
    EXPECT_EQ(fullAsked, 0);
}

TEST(CandleBody, TheRetryRegionSitsLeftOfTheOldestBarAndRetriesOnlyAfterAFailure)
{
    PaintedChart chart(charttest::walk(30));
    DataHolder& h = chart.holder();
    int asked = 0;
    h.onLoadMore = [&](const QString&, int, qint64) { ++asked; };
    for (const LoadStatusEnum status : {LoadStatusEnum::end, LoadStatusEnum::loading, LoadStatusEnum::fail}) {
        h.changeLoadMoreStatus(status);
        chart.paint();
        const auto* region = loadMoreRegion(h);
        ASSERT_NE(region, nullptr) << toString(status).toStdString();
        // The oldest bar's body starts where the region ends; the label is centred on the region.
        const double r = h.candleRange();
        const double oldestLeft = 0.15 + h.chartWidth - (h.candles.size() - 1) * r - r / 2
                                - chart.style().candleWidth / 2;
        EXPECT_NEAR(region->first->points[1].x(), oldestLeft, 1e-9);
        EXPECT_NEAR((region->first->points[0].x() + region->first->points[1].x()) / 2, oldestLeft - 50, 1e-9);
        region->second(*region->first, TapEvent{});
        EXPECT_EQ(asked, status == LoadStatusEnum::fail ? 1 : 0) << toString(status).toStdString();
    }
    EXPECT_EQ(h.loadMoreStatus, LoadStatusEnum::loading);
}

TEST(CandleBody, CandlesAreLaidOutFromTheRightEdgeInTheirColours)
{
    CandleList list{ohlc(300, 10, 10.5, 9.5, 10), ohlc(240, 8, 9.2, 7.5, 9), ohlc(180, 11, 11, 7, 8)};
    PaintedChart chart(list);
    chart.paint();
    CandleBodyRenderer body(&chart.controller, chart.holder());
    body.onInit(QSizeF(960, 400), QSizeF(960, 250));
    body.highest = 12;
    body.lowest = 6;
    const CandleRenderData data = body.candleRenderData(QSizeF(960, 200));
    ASSERT_EQ(data.items.size(), 3u);
    const double r = chart.holder().candleRange();
    EXPECT_DOUBLE_EQ(data.items[0].x, 960 - r / 2);
    EXPECT_DOUBLE_EQ(data.items[1].x, 960 - r - r / 2);
    EXPECT_TRUE(data.items[0].flat);
    EXPECT_EQ(data.items[0].color, chart.style().riseColor); // flat 10 after a close of 9
    EXPECT_EQ(data.items[1].color, chart.style().riseColor);
    EXPECT_EQ(data.items[2].color, chart.style().fallColor);
    EXPECT_DOUBLE_EQ(data.items[2].yHigh, 200.0 / 6); // 11 on 12..6 over 200 px
    EXPECT_DOUBLE_EQ(data.items[2].yLow, 200.0 * 5 / 6);
    // A flat range puts every value on the bottom edge.
    body.lowest = 12;
    for (const auto& c : body.candleRenderData(QSizeF(960, 200)).items)
        EXPECT_DOUBLE_EQ(c.yClose, 200);
}

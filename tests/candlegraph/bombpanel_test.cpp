#include "chartfixture.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/widget/bombpanelwidget.h"

#include "testenv.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace candlegraph;

namespace {

BombPtr tx(qint64 time, qint64 amount, qint64 longTur, qint64 shortTur)
{
    auto b = std::make_shared<BombMo>();
    b->time = time;
    b->amount = amount;
    b->mulOrderTur = longTur;
    b->shortOrderTur = shortTur;
    return b;
}

// Ten one-minute bars; bars 2..6 carry bombs and a transaction each.
struct Panel {
    KLineChartController controller;
    CandleList bars = charttest::series(10, charttest::bj(2024, 3, 5, 10, 9));

    Panel()
    {
        DataHolder& h = controller.dataHolder();
        controller.setData(bars);
        h.bombPeriodSeconds = 60;
        for (int i = 2; i <= 6; ++i) {
            bars[size_t(i)]->bombs = {tx(bars[size_t(i)]->time, 0, 0, 0)};
            h.transactionsByBar[bars[size_t(i)]->time] = {tx(bars[size_t(i)]->time + 5, 250'000'000, 7, 3)};
        }
        h.bombPanelOpen = true;
        h.bombPanelCandle = bars[4];
    }
    DataHolder& h() { return controller.dataHolder(); }
};

} // namespace

TEST(BombPanel, RowsFromNeighboursWithinFivePhysicalPixels)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    struct Case {
        double candleWidth; // the slot is the width + 1
        double dpr;
        int neighbours;
        size_t rows;
    };
    const Case cases[] = {{9, 1, 0, 1}, {1, 1, 2, 5}, {1, 2, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candleWidth);
        Panel panel;
        panel.controller.styleHolder().candleWidth = c.candleWidth;
        panel.h().devicePixelRatio = c.dpr;
        BombPanelModel model(panel.h());
        model.updateData();
        EXPECT_EQ(model.neighbourCount(), c.neighbours);
        EXPECT_EQ(model.rows().size(), c.rows);
    }
    Panel panel;
    panel.controller.styleHolder().candleWidth = 1;
    BombPanelModel model(panel.h());
    model.updateData();
    // Newest bar first.
    EXPECT_EQ(model.rows().front()->time, panel.bars[2]->time + 5);
    EXPECT_EQ(model.num(), QStringLiteral("5"));
    EXPECT_EQ(model.time(*model.rows().front()), QStringLiteral("10:07"));
    panel.h().bombPeriodSeconds = 300;
    EXPECT_EQ(model.time(*model.rows().front()), QStringLiteral("10:07-10:12"));
}

TEST(BombPanel, PlacementBadgeAndAmounts)
{
    Panel panel;
    BombPanelModel model(panel.h());
    model.updateData();
    EXPECT_EQ(model.panelWidth(), 210);
    EXPECT_EQ(model.leftEdge(20, 1000), 5);
    panel.h().bombPeriodSeconds = 300;
    model.updateData();
    EXPECT_EQ(model.panelWidth(), 230);
    EXPECT_EQ(model.leftEdge(995, 1000), 765);
    EXPECT_EQ(model.num(), QStringLiteral("$")); // candle width 5: no neighbours
    EXPECT_EQ(BombPanelModel::formatAmount(250000000), QStringLiteral("2.50亿"));
    EXPECT_EQ(BombPanelModel::formatAmount(5000), QStringLiteral("0.50万"));

    const auto merged = BombPanelModel::mergeToOne({tx(1, 10, 1, 2), tx(2, 20, 3, 4)});
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->time, 2);
    EXPECT_EQ(merged->amount, 30);
    EXPECT_EQ(merged->mulOrderTur, 4);
    EXPECT_FALSE(BombPanelModel::mergeToOne({}));
}

TEST(BombPanel, GaugeSplitsWithinTheMargins)
{
    EXPECT_DOUBLE_EQ(BombBarPainter(70).split, 66);
    EXPECT_DOUBLE_EQ(BombBarPainter(0).split, 10);
    EXPECT_DOUBLE_EQ(BombBarPainter(100).split, 90);
    const QSizeF size(65, 16);
    const QRectF longPart = BombBarPainter(70).longPath(size).boundingRect();
    EXPECT_NEAR(longPart.right(), 65 * 0.66 + BombBarPainter::calAngleW(16) / 2 - 0.5, 1e-9);
}

TEST(BombPanel, Snapshot)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    Panel panel;
    panel.controller.styleHolder().candleWidth = 1;
    BombPanelWidget widget(panel.h());
    EXPECT_TRUE(QFileInfo::exists(testkit::saveSnapshot(&widget, QStringLiteral("chart_bomb_panel"))));
    EXPECT_EQ(widget.model().rows().size(), 5u);
    widget.close();
    EXPECT_FALSE(panel.h().bombPanelOpen);
}

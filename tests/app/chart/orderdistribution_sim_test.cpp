// The order panel beside the single chart against quvio-sim: the member's data and lines,
// the non-member's offer, and a late reply for the symbol the user has left.
#include "waituntil.h"
#include "app/chart/orderdistribution/orderdistributionsupport.h"
#include "app/market/appconfigmo.h"
#include "app/market/configutil.h"
#include "app/market/domains.h"
#include "sim/marketrestservice.h"
#include "ordertestkit.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace app;
using namespace app::chart;
using namespace ordertest;

namespace {

// Runs the real order panel against a simulated server in the same process. The support object
// reads symbol, config and chart link through callbacks into this fixture, so a test changes those
// members and then calls the support to act on them.
class OrderPanelSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        // Comes after start(), which the server's address depends on, and before refresh(), which
        // makes the app's domains take up the variable.
        qputenv("QUVIO_MARKET_ORDER_URL", sim.httpBase().toUtf8());
        Domains::refresh();
        ConfigUtil::configUtil().saveAppConfig(AppConfigMo::fromJson(sim.marketRest().config));
        config.mainIndicators = QStringList{QStringLiteral("挂单数据")};
        config.period = 4;
        ChartHostSingleOrderSupport::Host h;
        // Reads the member at each call and does not keep a copy, so a later assignment to symbol
        // is seen by the support.
        h.orderMarketCategory = [this] { return std::optional(symbol); };
        h.orderChartConfig = [this] { return config; };
        h.chartLink = [this] { return &link; };
        h.mounted = [] { return true; };
        h.rebuildBody = [] {};
        support = std::make_unique<ChartHostSingleOrderSupport>(h);
        host.resize(OrderDistributionContainer::kWidth + 1, 560);
        support->buildOrderDistributionSide(&host)->resize(OrderDistributionContainer::kWidth + 1, 560);
    }
    void TearDown() override
    {
        // Goes first, while the link, config and symbol its callbacks use still exist and before
        // the app config and domains are put back.
        support.reset();
        ConfigUtil::configUtil().saveAppConfig(AppConfigMo{});
        qunsetenv("QUVIO_MARKET_ORDER_URL");
        Domains::refresh();
    }
    int orderCalls() { return int(sim.routes().calls(QStringLiteral("/order-book")).size()); }
    OrderDistributionContainer* panel() { return support->orderState(); }
    // The chart reports a main pane around the reply's price.
    void reportAroundReply()
    {
        // Needs a reply to have arrived, as the order is dereferenced unchecked. The pane reaches
        // 40 steps to each side: a price of 2000 with a step of 0.5 would give 2020 down to 1980.
        const MarketOrderMo& m = *panel()->marketOrder();
        link.report(body(m.price + 40 * m.step, m.price - 40 * m.step, m.price));
    }

    testkit::ScopedTestDirs dirs;
    testkit::ScopedTimeZone tz{"America/New_York"}; // a machine away from Beijing
    sim::SimServer sim;
    FakeChartLink link;
    ScopedSymbolHost host{category("XAUUSD")};
    MarketCategoryMo symbol = category("XAUUSD");
    ChartConfigMo config;
    std::unique_ptr<ChartHostSingleOrderSupport> support;
};

} // namespace

TEST_F(OrderPanelSim, MemberSeesTheUpdateTimeAndTheLines)
{
    ScopedMember vip(true);
    support->checkMarketOrderExist();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel() && panel()->marketOrder(); }, 5000));
    EXPECT_EQ(sim.routes().calls(QStringLiteral("/order-book")).last().query.queryItemValue(QStringLiteral("pair")),
              QStringLiteral("XAUUSD"));
    reportAroundReply();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.resistance.empty(); }, 2000));
    const qint64 time = *panel()->marketOrder()->time;
    // The expected text is built in Shanghai time while the fixture sets the machine to New York,
    // so a header using local time would not match.
    EXPECT_EQ(panel()->headerText(), QStringLiteral("更新于 ") + QDateTime::fromSecsSinceEpoch(time, QTimeZone("Asia/Shanghai"))
                                                                    .toString(QStringLiteral("HH:mm")));
    EXPECT_EQ(link.resistance.size(), 3u);
    EXPECT_EQ(link.support.size(), 3u);
    const double price = panel()->marketOrder()->price;
    for (double r : link.resistance)
        EXPECT_GT(r, price);
    for (double s : link.support)
        EXPECT_LT(s, price);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.showLines; }, 2000));

    // Hidden by a short period, shown again by the day: a fresh panel asks again.
    const int calls = orderCalls();
    // The support reads config again in updateOrderUi, which removes the panel for period 2, so
    // panel() is null until a longer period brings it back.
    config.period = 2;
    support->updateOrderUi();
    EXPECT_FALSE(panel());
    config.period = 5;
    support->updateOrderUi();
    // Exactly one more request: the new panel does not reuse the old panel's data, nor does it ask
    // twice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return orderCalls() == calls + 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel() && panel()->marketOrder(); }, 5000));
}

TEST_F(OrderPanelSim, NonMemberSeesTheOfferAndSendsNothing)
{
    ScopedMember plain(false);
    support->checkMarketOrderExist();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel() != nullptr; }, 5000));
    QTRY_VERIFY(panel()->showsPlaceholder());
    EXPECT_TRUE(panel()->showsPlaceholder());
    EXPECT_EQ(orderCalls(), 0);
    panel()->refreshSymbol();
    // Gives a wrongly sent request time to reach the server, since checking the count at once
    // would pass too early.
    QTest::qWait(100);
    EXPECT_EQ(orderCalls(), 0);
}

TEST_F(OrderPanelSim, LateReplyForThePreviousPairIsDropped)
{
    ScopedMember vip(true);
    // Holds gold's reply for 800 ms, long enough for silver to be asked for and answered first.
    sim.marketRest().orderBookWaitMs.insert(QStringLiteral("XAUUSD"), 800);
    support->checkMarketOrderExist();
    // Gold's request must have reached the server before the symbol changes, or there would be no
    // late reply to drop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return orderCalls() == 1; }, 5000));
    // The user moves to silver while gold's reply is held.
    symbol = category("XAGUSD");
    // The symbol is kept in two places, the fixture member that the support's callback reads and
    // the host around the panel, so both are moved to silver before the refresh.
    host.setSymbol(symbol);
    panel()->refreshSymbol();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel()->marketOrder().has_value(); }, 5000));
    EXPECT_EQ(panel()->marketOrder()->pair, QStringLiteral("XAGUSD"));
    PASS_TIMERS_OF(1000); // gold's held reply is let go by then
    ASSERT_TRUE(panel()->marketOrder());
    // Checked again after the wait, which outlasts the 800 ms hold: gold's reply must neither
    // replace silver's order nor clear it.
    EXPECT_EQ(panel()->marketOrder()->pair, QStringLiteral("XAGUSD"));
}

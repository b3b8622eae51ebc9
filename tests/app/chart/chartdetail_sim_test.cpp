// The single-chart detail against quvio-sim: with "挂单数据" on an hourly chart a VIP sees the
// order panel beside the live chart, its update time and the lines on the chart; a plain
// member sees the offer and nothing is asked. Snapshots of both in both skins.
#include "../market/marketfixture.h"

#include "app/chart/layout/chartdetail.h"
#include "app/market/appconfigmo.h"
#include "app/market/configutil.h"
#include "app/market/domains.h"
#include "app/market/socketfactory.h"
#include "app/market/symbolutil.h"
#include "candlegraph/holder/dataholder.h"
#include "ordertestkit.h"
#include "sim/marketfeed.h"
#include "sim/marketrestservice.h"
#include "sim/simserver.h"
#include "support/fakesession.h"
#include "testenv.h"
#include "uikit/skinmgr.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

using namespace app;
using namespace app::chart;

namespace {

// Runs the detail against a simulator in this process: SetUp points the market addresses at it and
// waits for the socket's login, open() brings the chart to the state both tests begin from, and
// TearDown takes back the process-wide settings.
class ChartDetailSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        MarketCategoryMo gold({QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS")});
        gold.DN = QStringLiteral("XAUUSD");
        MarketDataMo data;
        data.allStock = QList<MarketCategoryMo>{gold};
        data.allType = QList<MarketTypeMo>{};
        SymbolUtil::symbolUtil().saveMarketData(data);
        session.setUserId(QStringLiteral("1001"));
        session.setToken(QStringLiteral("tok-1001"));
        session.setQuoteFrequencyMs(0);
        sim.marketFeed().setTiming({100, 300000});
        // The order counts: the server must run before its addresses are taken, the variables must
        // be set before Domains::refresh(), and the socket starts last, so that it connects to the
        // simulator.
        ASSERT_TRUE(sim.start());
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
        qputenv("QUVIO_FILES_URL", (sim.httpBase() + QStringLiteral("/files")).toUtf8());
        qputenv("QUVIO_MARKET_ORDER_URL", sim.httpBase().toUtf8());
        Domains::refresh();
        ConfigUtil::configUtil().saveAppConfig(AppConfigMo::fromJson(sim.marketRest().config));
        SocketFactory::instance().init();
        // Returning only after the login gives the tests a live connection to begin with.
        WAIT_UNTIL(sim.marketFeed().loginCount == 1);
    }
    void TearDown() override
    {
        // The body goes while the configuration and addresses it was opened with still stand. The
        // rest is process-wide and would otherwise leak into later tests.
        body.reset();
        ConfigUtil::configUtil().saveAppConfig(AppConfigMo{});
        qunsetenv("QUVIO_MARKET_WS_URL");
        qunsetenv("QUVIO_FILES_URL");
        qunsetenv("QUVIO_MARKET_ORDER_URL");
        Domains::refresh();
        SkinMgr::setSkinIndex(0);
    }

    // The detail on gold with the pending-order indicator on the hourly chart.
    void open()
    {
        ChartHostSingleDetailBody::Options o;
        o.controller = &controller;
        o.usage = [](const QString&, const QString&, const UsageEventArgs&) {};
        body = std::make_unique<ChartHostSingleDetailBody>(o);
        body->resize(1100, 720);
        body->show();
        // Two stages of the start are waited out: the tool bar row is a place holder at first, and
        // the chart has no candles. The configuration is touched only after both.
        WAIT_UNTIL(!body->toolBarRowIsPlace());
        WAIT_UNTIL(body->klineView() && !body->klineView()->chartController().getData().empty());
        // A reference, so the edits land in the panel's own configuration. Nothing tells the panel
        // of them until onChartConfigChanged() is called.
        ChartConfigMo& config = body->panel()->panelConfig();
        config.mainIndicators = QStringList{QStringLiteral("挂单数据")};
        config.period = 4;
        body->panel()->args().onChartConfigChanged();
        // The change does not promise the panel at once, so open() ends when it exists and the
        // tests may use panel() directly.
        WAIT_UNTIL(body->orderSupport().orderState() != nullptr);
    }
    // Null while the order panel is not shown, so it is asked anew each time instead of being
    // kept.
    [[nodiscard]] OrderDistributionContainer* panel() { return body->orderSupport().orderState(); }
    // Counts what the simulator received, which shows that no request left the client rather than
    // that no answer was used.
    [[nodiscard]] int orderCalls() { return int(sim.routes().calls(QStringLiteral("/order-book")).size()); }

    markettest::ScopedMarketState market; // first made, last gone
    testkit::ScopedTestDirs dirs;
    // The header shows a local "HH:mm"; a fixed zone makes it the same on any machine.
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    testsupport::FakeSession session;
    sim::SimServer sim;
    ChartLayoutController controller{false};
    // It keeps the address of controller, so it is declared after it and destroyed before it, even
    // without TearDown.
    std::unique_ptr<ChartHostSingleDetailBody> body;
};

} // namespace

TEST_F(ChartDetailSim, VipSeesTheOrderPanelBesideTheChart)
{
    // Membership is settled before open(), so the panel is already built for it.
    ordertest::ScopedMember vip(true);
    session.setVip(true);
    open();
    WAIT_UNTIL(panel()->marketOrder().has_value());
    EXPECT_EQ(sim.routes().calls(QStringLiteral("/order-book")).last().query.queryItemValue(QStringLiteral("pair")),
              QStringLiteral("XAUUSD"));
    WAIT_UNTIL(!panel()->headerText().isEmpty());
    // The expected text comes from the answer's own time in seconds: 1700000000, for example,
    // would read 06:13 in Shanghai.
    const qint64 time = *panel()->marketOrder()->time;
    EXPECT_EQ(panel()->headerText(),
              QStringLiteral("更新于 ") +
                  QDateTime::fromSecsSinceEpoch(time, QTimeZone("Asia/Shanghai")).toString(QStringLiteral("HH:mm")));
    EXPECT_EQ(panel()->width(), OrderDistributionContainer::kWidth);
    // The panel reads the chart through the view's link and the lines reach the chart.
    EXPECT_EQ(body->orderLink().listenerCount(), 1);
    // Exactly one listener on each side: a second would mean that a rebuild added one without
    // taking the old one away.
    EXPECT_EQ(body->klineView()->mainBodyListenerCount(), 1);
    // This reference is read again after the period change at the end, so the view has to keep the
    // same data holder throughout.
    const candlegraph::DataHolder& holder = body->klineView()->chartController().dataHolder();
    WAIT_UNTIL(holder.isShowResistanceSupport);
    WAIT_UNTIL(!holder.resistanceLevels.empty() || !holder.supportLevels.empty());
    QTest::qWait(100);
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        QTest::qWait(50);
        EXPECT_FALSE(testkit::saveSnapshot(body.get(), skin == 0 ? QStringLiteral("chart_detail_order_member_light")
                                                                 : QStringLiteral("chart_detail_order_member_dark"))
                         .isEmpty());
    }

    // A short period hides the panel; its listener leaves the chart with it.
    body->panel()->panelConfig().period = 2;
    body->panel()->args().onChartConfigChanged();
    // Checked without a wait: the panel and its listeners are gone when the configuration call
    // returns. Only the chart's flag may follow later, hence the wait at the end.
    EXPECT_FALSE(panel());
    EXPECT_EQ(body->orderLink().listenerCount(), 0);
    EXPECT_EQ(body->klineView()->mainBodyListenerCount(), 0);
    WAIT_UNTIL(!holder.isShowResistanceSupport);
}

TEST_F(ChartDetailSim, PlainMemberSeesTheOfferAndNothingIsAsked)
{
    ordertest::ScopedMember plain(false);
    open();
    QTRY_VERIFY(panel()->showsPlaceholder());
    EXPECT_TRUE(panel()->showsPlaceholder());
    // The placeholder is up by now, so the decision against asking has been made and a count of 0
    // means something.
    EXPECT_EQ(orderCalls(), 0);
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        QTest::qWait(50);
        EXPECT_FALSE(testkit::saveSnapshot(body.get(), skin == 0 ? QStringLiteral("chart_detail_order_placeholder_light")
                                                                 : QStringLiteral("chart_detail_order_placeholder_dark"))
                         .isEmpty());
    }
}

// The whole road against quvio-sim's XAUUSD: a chart cell's "指标" button, the picker with "MA"
// on, its settings icon, the first period 7 and "确定": the legend and the bars follow.
#include "../market/marketfixture.h"

#include "app/chart/cell/chartpanelwidget.h"
#include "app/chart/toolbar/charttoolbar.h"
#include "app/chart/view/klineview.h"
#include "app/indicators/configdialogs.h"
#include "app/indicators/indicatorpoppanel.h"
#include "app/indicators/indicatorseams.h"
#include "app/market/marketsocketlog.h"
#include "app/market/socketfactory.h"
#include "app/market/symbolutil.h"
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/renderer/main/indicatorheaderrenderer.h"
#include "corekit/sputil.h"
#include "sim/marketfeed.h"
#include "sim/simserver.h"
#include "support/fakesession.h"

using namespace app;
using namespace app::chart;
using namespace app::indicators;

namespace {

// The fixture puts a simulated server, a logged-in session and the indicator seams under one real
// chart panel, so a test can act through the toolbar, the picker and the dialog and read the
// outcome from the chart controller. SetUp works from the outside in: symbol data and session
// first, then the server, then the socket that connects to it, and the seams last. The test builds
// the panel itself, because the stored period has to be written before that.
class IndicatorRoadSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        MarketSocketLog::resetForTests();
        MarketCategoryMo gold({QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS")});
        gold.decimal = 2;
        gold.DN = QStringLiteral("XAUUSD.GOODS");
        MarketDataMo data;
        data.allStock = QList<MarketCategoryMo>{gold};
        SymbolUtil::symbolUtil().saveMarketData(data);
        session.setUserId(QStringLiteral("42"));
        session.setToken(QStringLiteral("tk"));
        session.setQuoteFrequencyMs(0);
        sim.marketFeed().setTiming({100, 300000});
        // The server has to be running here, since the next two lines ask it for the addresses
        // that go into the environment.
        ASSERT_TRUE(sim.start());
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
        qputenv("QUVIO_FILES_URL", (sim.httpBase() + QStringLiteral("/files")).toUtf8());
        OnKLineSimpleCallback::pairingProvider() = [] { return QList<StockFuturesMo>{}; };
        // Connect only after the addresses are in the environment, then wait for the login to
        // reach the server, so the panel is not built on a connection still being made.
        SocketFactory::instance().init();
        WAIT_UNTIL(sim.marketFeed().loginCount == 1);
        installIndicatorSeams();
        IndicatorPopPanel::resetTipsForTests();
    }
    void TearDown() override
    {
        // The panel goes first, while the server, session and market state it uses still exist.
        // The builder and the opener are process-wide, so they are emptied for the tests that
        // follow.
        panel.reset();
        IndicatorPickerFactory::instance().setBuilder({});
        IndicatorDialogFactory::instance().setOpener({});
        IndicatorPopPanel::resetTipsForTests();
        qunsetenv("QUVIO_MARKET_WS_URL");
        qunsetenv("QUVIO_FILES_URL");
    }

    // Builds a throwaway header renderer over the live controller, lets it compute, and joins the
    // text spans of each child until one starts with "MA ". Without such a child the result is
    // empty, so a wait can poll this before the legend exists.
    QString maLegend() const
    {
        auto& ctl = panel->klineView()->chartController();
        candlegraph::IndicatorHeaderRenderer header(&ctl, ctl.dataHolder());
        header.onInit({600, 300}, {600, 300});
        header.onComputeData();
        for (const auto& child : header.children()) {
            QString text;
            for (const auto& s : child->spans())
                text += s.text;
            if (text.startsWith(QStringLiteral("MA ")))
                return text;
        }
        return {};
    }

    markettest::ScopedMarketState market; // first made, last gone
    testkit::ScopedTestDirs dirs;
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    testsupport::FakeSession session;
    sim::SimServer sim;
    std::unique_ptr<ChartPanelWidget> panel;
};

} // namespace

TEST_F(IndicatorRoadSim, PickerSettingsAndConfirmMoveTheMaLine)
{
    // The key ends in the session id given to the panel below; the period is stored before the
    // panel is constructed.
    corekit::SpUtil::init().setInt(QStringLiteral("spMarketDefaultPeriod_col_layout_col_0"), 14);
    ChartPanelWidget::Args a;
    a.symbol = QStringLiteral("XAUUSD.GOODS");
    a.sessionId = QStringLiteral("layout_col_0");
    panel = std::make_unique<ChartPanelWidget>(a);
    panel->resize(1280, 800);
    panel->show();
    // The view can still be null on the first polls, hence the test before the call. More than 30
    // bars leaves plenty for the seven-bar averages checked at the end.
    WAIT_UNTIL(panel->klineView() && panel->klineView()->chartController().getData().size() > 30);
    ASSERT_TRUE(panel->toolBar());

    panel->toolBar()->tapIndicator();
    auto* picker = panel->window()->findChild<IndicatorPopPanel*>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->row(QStringLiteral("MA")));
    // Selecting is a toggle: calling it on an MA that is already on would switch the line off.
    if (!picker->row(QStringLiteral("MA"))->selected())
        picker->selectIndicator(QStringLiteral("MA"));
    // Seeing period 5 first shows that the later 7 comes from the dialog and was not there from
    // the start.
    WAIT_UNTIL(maLegend().startsWith(QStringLiteral("MA 5:")));

    picker->tapSetting(QStringLiteral("MA"));
    auto* dialog = panel->window()->findChild<MaConfigDialog*>();
    ASSERT_TRUE(dialog);
    dialog->numberBoxes()[0]->type(QStringLiteral("7"));
    dialog->tapConfirm();
    WAIT_UNTIL(maLegend().startsWith(QStringLiteral("MA 7:")));

    // Bars run from newest to oldest, so index 0 is the one still moving and higher indexes lie
    // further back.
    const auto& bars = panel->klineView()->chartController().dataHolder().candles;
    ASSERT_GT(bars.size(), 20u);
    // The newest bar moves with the live feed; the closed ones hold still.
    for (std::size_t i = 1; i < 10; ++i) {
        // Recomputes the average from the closes: bar 1 takes bars 1 to 7 and bar 9 takes bars 9
        // to 15, which the size check above covers.
        double sum = 0;
        for (std::size_t k = i; k < i + 7; ++k)
            sum += bars[k]->close;
        EXPECT_NEAR(bars[i]->ma1, sum / 7, 1e-6) << i;
    }
    // Reading the column's stored configuration shows that confirming also saved the period,
    // beyond redrawing the chart.
    const ordered_json stored =
        ChartPreferenceStore::instance().loadKLineIndicatorConfigs(PreferenceScope::column, QStringLiteral("layout_col_0"));
    ASSERT_TRUE(stored.contains("maConfig"));
    EXPECT_EQ(stored["maConfig"]["ma1"]["value"], 7);
}

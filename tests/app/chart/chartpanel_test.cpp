// The chart cell: session loading and its fallbacks, the rows it shows, focus and hover
// forwarding, the visual-settings registration, the reload after the detail page, and
// snapshots of a cell in both skins.
#include "../market/marketfixture.h"

#include "app/chart/cell/chartpanelheader.h"
#include "app/chart/cell/chartpanelwidget.h"
#include "app/chart/toolbar/periodtab.h"
#include "app/chart/view/klineview.h"
#include "app/chartdata/chartpreferencestore.h"
#include "app/market/marketcolorutil.h"
#include "app/market/symbolutil.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/widget/klinechartwidget.h"
#include "corekit/sputil.h"
#include "support/fakesession.h"
#include "uikit/skinmgr.h"

#include <QMouseEvent>
#include <QTest>

using namespace app;
using namespace app::chart;
using corekit::SpUtil;

namespace {

void installPanelSymbols()
{
    MarketCategoryMo gold({QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS")});
    gold.DN = QStringLiteral("XAUUSD");
    MarketCategoryMo silver({QStringLiteral("现货白银"), QStringLiteral("XAGUSD"), QStringLiteral("GOODS")});
    silver.decimal = 3;
    MarketDataMo data;
    data.allStock = QList<MarketCategoryMo>{gold, silver};
    data.allType = QList<MarketTypeMo>{};
    SymbolUtil::symbolUtil().saveMarketData(data);
}

// Builds n candles newest first and walks the price back in time. The values come from sines and
// remainders, not random numbers, so each run draws the same chart.
candlegraph::CandleList walk(int n)
{
    candlegraph::CandleList out;
    double price = 2350;
    for (int i = 0; i < n; ++i) {
        auto c = std::make_shared<candlegraph::CandleMo>();
        // Each further index is 900 seconds older: i = 0 is 1700000000, i = 1 is 1699999100.
        c->time = 1'700'000'000 - qint64(i) * 900;
        const double step = std::sin(i * 0.37) * 4 + std::cos(i * 0.11) * 3;
        c->close = price;
        // A positive step gives a rising candle. At i = 0 the step is 0 + 3 = 3, so the close is
        // 2350 and the open 2347; the high is then 2352 and the low 2345.
        c->open = price - step;
        // The margin is at least 2 on both sides, so high and low always enclose the body
        // whichever way the candle goes.
        c->high = std::max(c->open, c->close) + 2 + (i % 5);
        c->low = std::min(c->open, c->close) - 2 - (i % 3);
        // Stays between 500 and 1399; at i = 25 the product 925 wraps to 25 and the volume is 525.
        c->volume = 500 + (i * 37) % 900;
        // Only 60% of the step carries over, so the next older close falls inside this candle's
        // body: 2350 - 1.8 = 2348.2 after the first one.
        price -= step * 0.6;
        out.push_back(c);
    }
    return out;
}

// Members are built before SetUp, so the symbols go in once the scoped market state exists. A
// panel is a local of its test and is gone before TearDown and before these members.
class ChartPanelTest : public ::testing::Test {
protected:
    void SetUp() override { installPanelSymbols(); }
    // The skin is process-wide and the snapshots change it, so it is put back for whichever test
    // runs next.
    void TearDown() override { SkinMgr::setSkinIndex(0); }

    // The panel gets a size but is not shown; tests that need it visible call show() themselves.
    std::unique_ptr<ChartPanelWidget> make(ChartPanelWidget::Args a)
    {
        auto p = std::make_unique<ChartPanelWidget>(std::move(a));
        p->resize(720, 480);
        return p;
    }
    // Waits for both conditions, because a ready session alone does not mean the loading cover has
    // gone.
    static void settle(ChartPanelWidget& p) { WAIT_UNTIL(p.sessionReady() && !p.showsLoadingCover()); }

    markettest::ScopedMarketState market; // first made, last gone
    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession user;
};

} // namespace

TEST_F(ChartPanelTest, SymbolFallbacks)
{
    struct Case {
        QString given;
        QString opens;
    };
    // An empty code and an unknown one both open gold; a listed code is kept as given.
    for (const Case& c : {Case{QString(), QStringLiteral("XAUUSD.GOODS")},
                          Case{QStringLiteral("NOPE.XX"), QStringLiteral("XAUUSD.GOODS")},
                          Case{QStringLiteral("XAGUSD.GOODS"), QStringLiteral("XAGUSD.GOODS")}}) {
        ChartPanelWidget::Args a;
        a.symbol = c.given;
        a.sessionId = QStringLiteral("layout_col_0");
        auto p = make(a);
        settle(*p);
        EXPECT_EQ(p->session()->symbol(), c.opens) << c.given.toStdString();
        ASSERT_TRUE(p->marketCategory());
        EXPECT_EQ(p->marketCategory()->fullCode(), c.opens);
        ASSERT_TRUE(p->klineView());
        EXPECT_EQ(p->klineView()->fullCode(), c.opens);
        EXPECT_TRUE(p->statusText().isEmpty());
    }
}

TEST_F(ChartPanelTest, RowsFollowTheArguments)
{
    ChartPanelWidget::Args grid;
    grid.symbol = QStringLiteral("XAUUSD.GOODS");
    grid.sessionId = QStringLiteral("layout_col_1");
    grid.isFocused = true;
    auto p = make(grid);
    settle(*p);
    ASSERT_TRUE(p->header());
    // The key is "panel_quote_" followed by the session id, so cells with different ids get
    // different keys.
    EXPECT_EQ(p->header()->options().quoteHolderKey, "panel_quote_layout_col_1");
    EXPECT_TRUE(p->header()->options().showDetailEntry);
    ASSERT_TRUE(p->toolBar());
    EXPECT_EQ(p->toolBar()->height(), ChartToolBar::kHeight);
    EXPECT_FALSE(p->toolBar()->inputs().showSettings);
    EXPECT_EQ(p->toolBar()->inputs().klineKey, p->klineKey());
    ASSERT_TRUE(p->divider());
    EXPECT_EQ(p->divider()->height(), 1);

    // Focus leaves: the detail button goes when the grid rebuilds the cell.
    ChartPanelWidget::Args unfocused = grid;
    unfocused.isFocused = false;
    p->setArguments(unfocused);
    EXPECT_FALSE(p->header()->options().showDetailEntry);

    ChartPanelWidget::Args single;
    single.symbol = QStringLiteral("XAUUSD.GOODS");
    single.sessionId = QStringLiteral("layout_col_0");
    single.isSingle = true;
    single.hideHeader = true;
    single.hideToolBar = true;
    auto s = make(single);
    settle(*s);
    EXPECT_FALSE(s->header());
    EXPECT_FALSE(s->toolBar());
    EXPECT_FALSE(s->divider());
    EXPECT_TRUE(s->klineView());
    // The accessor being null is not enough: this also proves that no header widget was left in
    // the tree.
    EXPECT_TRUE(s->findChildren<ChartPanelHeader*>().isEmpty());
}

TEST_F(ChartPanelTest, EmptySymbolStoreShowsNotReady)
{
    // A fresh process-wide store would be empty; this one is made empty by a list without symbols.
    ChartPanelWidget::Args a;
    a.sessionId = QStringLiteral("layout_col_2");
    // A store that was never filled has no market data. Copying it over the shared one undoes what
    // SetUp installed, and that has to happen before the panel is made.
    SymbolUtil fresh;
    EXPECT_FALSE(fresh.marketData().has_value());
    // The real store holds symbols here, so the not-ready text is checked through a store
    // that never fills: the panel waits its 100 ms and gives up.
    SymbolUtil::symbolUtil() = fresh;
    auto p = make(a);
    // Read straight after construction, before the wait below lets the event loop run, so the
    // loading text is still there.
    EXPECT_EQ(p->statusText(), "加载中...");
    // Ready here means that loading has ended, not that a chart exists: the view is still null
    // afterwards.
    WAIT_UNTIL(p->sessionReady());
    EXPECT_EQ(p->statusText(), "品种数据未就绪");
    EXPECT_FALSE(p->klineView());
    // A later symbol change after the store filled shows the chart.
    installPanelSymbols();
    p->changeSymbol(QStringLiteral("XAGUSD.GOODS"));
    WAIT_UNTIL(p->klineView());
    EXPECT_EQ(p->klineView()->fullCode(), "XAGUSD.GOODS");
    EXPECT_TRUE(p->statusText().isEmpty());
}

TEST_F(ChartPanelTest, DevColumnsSeedTheirPeriodOnce)
{
    struct Case {
        QString id;
        int stored;
        int opens;
    };
    // With nothing stored, panel_dev_1 opens on 5 and panel_dev_0 on 22; a stored 14 wins over the
    // seed.
    for (const Case& c : {Case{QStringLiteral("panel_dev_1"), 0, 5}, Case{QStringLiteral("panel_dev_0"), 0, 22},
                          Case{QStringLiteral("panel_dev_1"), 14, 14}}) {
        SpUtil::resetForTests();
        testkit::ScopedTestDirs fresh;
        // Zero stands for no stored period, so the key is left unwritten.
        if (c.stored)
            SpUtil::init().setInt(QStringLiteral("spMarketDefaultPeriod_col_") + c.id, c.stored);
        ChartPanelWidget::Args a;
        a.symbol = QStringLiteral("XAUUSD.GOODS");
        a.sessionId = c.id;
        auto p = make(a);
        settle(*p);
        EXPECT_EQ(p->session()->config.period, c.opens) << c.id.toStdString();
        EXPECT_EQ(p->klineView()->period(), c.opens);
        // The period that opened is also in the store. A missing key would read as 0, which none
        // of the cases expects.
        EXPECT_EQ(SpUtil::init().get<int>(QStringLiteral("spMarketDefaultPeriod_col_") + c.id, 0), c.opens);
        // The panel goes first, then the store is reset while its folder still exists; the folder
        // is removed at the end of the pass.
        p.reset();
        SpUtil::resetForTests();
    }
}

TEST_F(ChartPanelTest, FocusIsToldOnceAndHoverIsForwarded)
{
    ChartPanelWidget::Args a;
    a.symbol = QStringLiteral("XAUUSD.GOODS");
    a.sessionId = QStringLiteral("layout_col_3");
    a.columnIndex = 3;
    auto p = make(a);
    p->show();
    settle(*p);
    // Loading accounts for the first notification, even though the cell is not focused.
    EXPECT_EQ(p->focusNotifications(), 1);
    p->setArguments(a); // unchanged: nothing
    EXPECT_EQ(p->focusNotifications(), 1);
    a.isFocused = true;
    p->setArguments(a);
    EXPECT_EQ(p->focusNotifications(), 2);

    KLineView* v = p->klineView();
    candlegraph::DataHolder& h = v->chartController().dataHolder();
    // The hover check needs a chart that has been laid out, which happens some time after the
    // session is ready.
    WAIT_UNTIL(h.chartWidth > 0 && h.chartHeight > 4);
    // A pointer move over the chart body hovers the chart at that place.
    QWidget* body = v->chartWidget()->body();
    const QPoint at(120, 60);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), body->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(body, &move);
    EXPECT_TRUE(h.isHoverIng());
    // The offset is in the view's coordinates, not the body's: with the body 30 px down in the
    // view, (120, 60) would be expected as (120, 90).
    EXPECT_EQ(h.hoverOffset, QPointF(body->mapTo(v, at)));
    QEvent leave(QEvent::Leave);
    // The leave event goes to the panel's chart area rather than the body, so this checks the
    // panel's own forwarding.
    QCoreApplication::sendEvent(p->klineArea(), &leave);
    EXPECT_FALSE(h.isHoverIng());
}

TEST_F(ChartPanelTest, VisualHostRegistrationReloadAndToolBarSync)
{
    // Declared before the panel so that it outlives it: the panel holds a pointer to the host and
    // is unregistered when destroyed.
    MultiChartVisualSettingsHost host;
    ChartPanelWidget::Args a;
    a.symbol = QStringLiteral("XAUUSD.GOODS");
    a.sessionId = QStringLiteral("layout_col_4");
    a.columnIndex = 4;
    a.visualSettingsHost = &host;
    int rebuilds = 0;
    a.onHostRequestRebuild = [&rebuilds] { ++rebuilds; };
    auto p = make(a);
    settle(*p);
    EXPECT_EQ(host.registeredCount(), 1);
    EXPECT_EQ(host.keyOfColumn(4), p->klineKey());
    EXPECT_TRUE(host.hasSessionReloader(4));

    // The scheme reaches the view through the key.
    host.applyColorType(1);
    EXPECT_FALSE(p->klineView()->chartController().dataHolder().isRedRise);
    host.applyColorType(0);

    // Back from the detail page: the stored period reaches the tool bar and the owner hears.
    ChartPreferenceStore::instance().saveDefaultPeriod(16, PreferenceScope::column, QStringLiteral("layout_col_4"));
    // Looks up the bar and its controller on each call, since a period sync can replace the
    // controller and a kept one would go stale.
    auto selectedCode = [&] {
        const ChartToolBar* bar = p->toolBar();
        return bar->tabs()[bar->controller()->index()].period.type();
    };
    EXPECT_EQ(selectedCode(), 22);
    p->reloadSessionAfterDetailReturn();
    // The reload finishes later, so the new period is waited for. In the bar's tab order this
    // moves the index from 0 (period 22) to 9 (period 16).
    WAIT_UNTIL(selectedCode() == 16);
    EXPECT_EQ(p->toolBar()->periodStrip()->selectedIndex(), p->toolBar()->controller()->index());
    EXPECT_EQ(p->session()->config.period, 16);
    EXPECT_EQ(rebuilds, 1);

    p.reset();
    EXPECT_EQ(host.registeredCount(), 0);
    EXPECT_FALSE(host.hasSessionReloader(4));
}

// Adds the skin index as a parameter to the same fixture: 0 is light, 1 is dark.
class ChartPanelSnapshot : public ChartPanelTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChartPanelSnapshot, ACellWithHeaderToolBarRowAndVolume)
{
    SkinMgr::setSkinIndex(GetParam());
    ChartPanelWidget::Args a;
    a.symbol = QStringLiteral("XAUUSD.GOODS");
    a.sessionId = QStringLiteral("layout_col_0");
    a.isFocused = true;
    // Stored before the panel is made, because the session takes its period from the store while
    // loading.
    SpUtil::init().setInt(QStringLiteral("spMarketDefaultPeriod_col_layout_col_0"), 14);
    auto p = make(a);
    p->resize(720, 520);
    p->show();
    settle(*p);
    KLineView* v = p->klineView();
    p->panelConfig().secondaryCharts = {QStringLiteral("成交量")};
    // Changing the config list alone does not reach the chart; this call hands it to the
    // controller, which then holds the single secondary indicator checked below.
    v->applyIndicatorConfigToController();
    v->chartController().changeLoadMoreStatus(candlegraph::LoadStatusEnum::complete);
    v->chartController().setData(walk(400), true);
    QTRY_COMPARE(v->chartController().getData().size(), 400u);
    EXPECT_EQ(p->header()->height(), ChartPanelHeader::kHeight);
    EXPECT_EQ(p->toolBar()->height(), ChartToolBar::kHeight);
    EXPECT_GT(v->chartWidget()->height(), 300);
    ASSERT_EQ(v->chartController().dataHolder().secondaryIndicators->size(), 1u);
    // Only the saving is checked; the picture is not compared with a reference here.
    const QString path = testkit::saveSnapshot(p.get(), QStringLiteral("chartpanel_") + (GetParam() ? "dark" : "light"));
    EXPECT_FALSE(path.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Skins, ChartPanelSnapshot, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

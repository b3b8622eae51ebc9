// Offscreen pictures of the chart controls in both skins.
#include "../market/marketfixture.h"
#include "charttestsupport.h"

#include "app/chart/centerdialog.h"
#include "app/chart/chartheadinfo.h"
#include "app/chart/chartheadquote.h"
#include "app/chart/chartswitch.h"
#include "app/chart/drawlinepanel.h"
#include "app/chart/focusquotecontroller.h"
#include "app/chart/periodtab.h"
#include "app/chart/settingsmenu.h"
#include "app/chart/trendchart.h"
#include "app/market/socketfactory.h"
#include "app/market/trendmanager.h"
#include "candlegraph/core/klineglobal.h"
#include "uikit/skinmgr.h"
#include "testenv.h"

#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

using namespace app;
using namespace app::chart;
using charttest::deliverQuote;
using charttest::deliverTradeState;

namespace {

class ControlSnapshots : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        SkinMgr::setSkinIndex(GetParam());
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        window.setPalette(pal);
    }
    void TearDown() override { SkinMgr::setSkinIndex(0); }
    QString name(const QString& what) const { return QStringLiteral("chart_") + what + (GetParam() ? "_dark" : "_light"); }
    void shoot(const QString& what)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(300);
        testkit::saveSnapshot(&window, name(what));
    }
    markettest::ScopedMarketState market; // first made, last gone
    testkit::ScopedTestDirs dirs;
    QWidget window;
};

MarketCategoryMo snapshotSymbolOf(const QString& cn, const QString& code, const QString& ex, int d, const QString& dn)
{
    MarketCategoryMo m;
    m.cn = cn;
    m.code = code;
    m.exchange = ex;
    m.decimal = d;
    m.DN = dn;
    return m;
}

// Gold under an exchange of the tests' own (see charthead_test.cpp), listed for the unit switch.
const charttest::ListedForRmb kSnapGoodsListed({QStringLiteral("XAUUSD.SNAPGOODS")});

} // namespace

TEST_P(ControlSnapshots, SwitchesAndCheckBoxRows)
{
    auto* col = new QVBoxLayout(&window);
    auto* row = new QHBoxLayout;
    row->addWidget(new QuvioSwitch(false, {}));
    row->addWidget(new QuvioSwitch(true, {}));
    row->addStretch(1);
    col->addLayout(row);
    static CheckBoxItemMo on{QStringLiteral("周期均线"), true}, off{QStringLiteral("指数均线"), false};
    col->addWidget(new CheckBoxItemWidget(on, {}, SkinMgr::onSurfaceHigh()));
    col->addWidget(new CheckBoxItemWidget(off, {}, SkinMgr::onSurfaceHigh()));
    window.resize(260, 140);
    shoot(QStringLiteral("switches"));
}

TEST_P(ControlSnapshots, CenterDialog)
{
    window.resize(520, 280);
    window.show();
    CenterTipsDialog::Options o;
    o.title = QStringLiteral("温馨提醒");
    CenterTipsDialog d(&window, QStringLiteral("是否清除当前所有画线"), o);
    d.show();
    shoot(QStringLiteral("center_dialog"));
}

TEST_P(ControlSnapshots, SparklineRow)
{
    TrendManager trends;
    TrendChartDeps deps;
    deps.trends = &trends;
    deps.requestTrend = [](const QString&) {};
    deps.addQuoteCallback = [](const void*, std::function<void(const QString&, bool)>) {};
    deps.removeQuoteCallback = [](const void*) {};
    auto* row = new QHBoxLayout(&window);
    const QStringList codes{"A.X", "B.X", "C.X", "D.X"};
    QList<TrendChartWidget*> lines;
    for (const QString& c : codes) {
        auto* w = new TrendChartWidget(c, 2, 40, 80, deps);
        lines << w;
        row->addWidget(w);
    }
    auto series = [](double start, double drift, int n) {
        QList<double> v;
        double p = start;
        for (int i = 0; i < n; ++i) {
            p += drift + std::sin(i * 0.3) * 0.4;
            v << p;
        }
        return v;
    };
    trends.onGetData("A.X", 100, series(100, 0.05, 120));
    trends.onGetData("B.X", 100, series(100, -0.05, 120));
    trends.onGetData("C.X", 50, QList<double>(30, 50.0));
    trends.onGetData("D.X", 0, series(10, 0.02, 60));
    window.resize(380, 60);
    shoot(QStringLiteral("sparklines"));
    // The lines leave their listeners in the local manager before it goes.
    qDeleteAll(lines);
}

TEST_P(ControlSnapshots, PeriodStripAndSettingsPanel)
{
    auto* col = new QVBoxLayout(&window);
    PeriodTabView::Options po;
    po.indicatorColor = SkinMgr::surfaceLight();
    po.labelColor = SkinMgr::onSurfaceHigh();
    po.unselectedLabelColor = SkinMgr::onSurfaceLow();
    col->addWidget(new PeriodTabView(PeriodEnum::toTabs(), std::make_shared<PeriodTabController>(17, nullptr, 3), po));
    ChartSettingsInputs in;
    in.riseFallColorType = 2;
    in.showCrossInfoPanel = true;
    in.showCrossInfoPanelSwitch = true;
    auto* panel = new SettingsPanel(in);
    panel->setFixedWidth(414);
    col->addWidget(panel);
    window.resize(440, 560);
    shoot(QStringLiteral("settings_panel"));
}

TEST_P(ControlSnapshots, DrawLinePanelMemberAndNot)
{
    auto* row = new QHBoxLayout(&window);
    for (bool vip : {true, false}) {
        DrawLinePanel::Inputs in;
        in.codeWithEx = QStringLiteral("XAUUSD.GOODS");
        in.aiDraws = {QStringLiteral("趋势线")};
        DrawLinePanel::Deps d;
        d.isVip = [vip] { return vip; };
        auto* p = new DrawLinePanel(in, d);
        p->setFixedWidth(360);
        row->addWidget(p);
    }
    window.resize(760, 620);
    shoot(QStringLiteral("drawline_panel"));
}

TEST_P(ControlSnapshots, ChartHeadGoldInBothUnitsAndAPlainSymbol)
{
    int owner = 0;
    QuoteSubscriptionManager subs([](const QStringList&) {});
    FocusQuoteController gold(&owner, QStringLiteral("chart"), QStringLiteral("T"), true, subs);
    gold.attach();
    gold.sync(QStringLiteral("XAUUSD.SNAPGOODS"), QStringLiteral("USDCNH.SNAPFX"));
    int owner2 = 0;
    FocusQuoteController plain(&owner2, QStringLiteral("chart2"), QStringLiteral("T"), true, subs);
    plain.attach();
    plain.sync(QStringLiteral("USOIL.SNAPGOODS"));
    BoolNotifier usd(false), rmb(true), none(false);
    const auto goldSym = snapshotSymbolOf(QStringLiteral("现货黄金"), "XAUUSD", "SNAPGOODS", 2, "XAUUSD.GOODS");
    const auto oilSym = snapshotSymbolOf(QStringLiteral("美原油"), "USOIL", "SNAPGOODS", 3, "USOIL.GOODS");
    auto* col = new QVBoxLayout(&window);
    auto head = [&](const MarketCategoryMo& s, FocusQuoteController* c, BoolNotifier* unit) {
        auto* top = new QHBoxLayout;
        top->addWidget(new ChartHeadHeaderInfo(s, c, unit, [] {}, [] {}));
        ChartHeadActions::Options o;
        o.isMiniWindow = [] { return false; };
        o.onLayout = [](int) {};
        top->addWidget(new ChartHeadActions(s, o), 1);
        col->addLayout(top);
        col->addWidget(new ChartHeadQuoteDisplay(s, c, unit, 0));
    };
    head(goldSym, &gold, &usd);
    head(goldSym, &gold, &rmb);
    head(oilSym, &plain, &none);
    deliverQuote(QStringLiteral("XAUUSD.SNAPGOODS"), 2345.67, 2330);
    deliverQuote(QStringLiteral("USDCNH.SNAPFX"), 7.2, 7.19);
    deliverQuote(QStringLiteral("USOIL.SNAPGOODS"), 71.234, 72.5);
    deliverTradeState(QStringLiteral("XAUUSD.SNAPGOODS"), 0);
    deliverTradeState(QStringLiteral("USOIL.SNAPGOODS"), 2);
    window.resize(900, 300);
    shoot(QStringLiteral("head"));
    gold.dispose();
    plain.dispose();
}

INSTANTIATE_TEST_SUITE_P(Skins, ControlSnapshots, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

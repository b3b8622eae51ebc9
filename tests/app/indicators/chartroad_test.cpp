// The road from the chart to the dialogs and back: the tool bar's picker switches the chart at
// once, a legend's settings icon opens the dialog, and "确定" recomputes the chart with the new
// parameters and keeps them for that column only.
#include "app/chart/pagestate.h"
#include "app/chart/toolbar/charttoolbar.h"
#include "app/chart/toolbar/drawlinepanel.h"
#include "app/chart/view/klineview.h"
#include "app/indicators/configdialogs.h"
#include "app/indicators/indicatorpoppanel.h"
#include "app/indicators/indicatorseams.h"
#include "app/chartdata/chartsession.h"
#include "app/market/marketcolorutil.h"
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/renderer/main/indicatorheaderrenderer.h"
#include "candlegraph/renderer/secondary/secondarychartrenderer.h"
#include "corekit/sputil.h"
#include "support/fakesession.h"
#include "uikit/widgets/popuppanel.h"
#include "testenv.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace app;
using namespace app::chart;
using namespace app::indicators;

namespace {

// The session's full code and the scope's instrument both come from this record, so they name the
// same instrument.
MarketCategoryMo roadGold()
{
    MarketCategoryMo m;
    m.cn = QStringLiteral("现货黄金");
    m.code = QStringLiteral("XAUUSD");
    m.exchange = QStringLiteral("GOODS");
    m.decimal = 2;
    return m;
}

// Newest first, closes that do not follow a line.
candlegraph::CandleList roadBars(int n)
{
    // Index 0 is the newest bar and each later index lies one minute further back. The
    // moving-average check in the first test depends on this order.
    candlegraph::CandleList out;
    for (int i = 0; i < n; ++i) {
        auto c = std::make_shared<candlegraph::CandleMo>();
        c->time = 1'700'000'000 - qint64(i) * 60;
        // Closes for i = 0 to 6 are 2000, 2001.2, 2002.4, 2003.6, 2004.8, 1998.5 and 1999.7. The
        // five-bar mean at bar 0 is 2002.4 and the seven-bar mean about 2001.457, so an average
        // left on the old period cannot pass for the new one.
        c->close = 2000 + (i % 5) * 1.5 - i * 0.3;
        c->open = c->close - 0.5;
        c->high = c->close + 1;
        c->low = c->close - 1;
        c->volume = 10 + i % 3;
        out.push_back(c);
    }
    return out;
}

// Joins the pieces of a legend, since name, parameters and values may sit in separately coloured
// spans while the tests compare the line as a whole.
QString spansText(const candlegraph::TextSpans& spans)
{
    QString out;
    for (const auto& s : spans)
        out += s.text;
    return out;
}

// One page per column: a scope, the tool bar and the chart view below it.
struct Column {
    // Owns the widgets of the column. The raw view and bar pointers below are not owners: both
    // widgets sit in the layout of the page's content widget, so they must not be used once the
    // page is gone.
    std::unique_ptr<BaseWindowsPage> page;
    std::shared_ptr<ChartSession> session;
    KLineView* view = nullptr;
    ChartToolBar* bar = nullptr;
};

class ChartRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::SpUtil::resetForTests();
        MarketColorUtil::marketColorUtil().updateColorType(0);
        // Installs the picker builder and the dialog opener that the tool bar and the chart go
        // through. TearDown puts empty ones back, so they do not reach the next test.
        installIndicatorSeams();
        IndicatorPopPanel::resetTipsForTests();
    }
    void TearDown() override
    {
        // The pages go first, so no widget of a column is still alive when the factories, the tips
        // and the stored preferences are cleared.
        columns.clear();
        IndicatorPickerFactory::instance().setBuilder({});
        IndicatorDialogFactory::instance().setOpener({});
        IndicatorPopPanel::resetTipsForTests();
        corekit::SpUtil::resetForTests();
    }

    // Builds a column, shows it and fills it with bars. The order matters: the scope comes before
    // the widgets that live beside it, and the view is handed to the key and to the callbacks once
    // it has been created.
    Column& make(const QString& sessionId, ChartConfigMo config)
    {
        Column c;
        c.page = std::make_unique<BaseWindowsPage>(new QWidget);
        c.page->resize(900, 900);
        auto* column = new QVBoxLayout(c.page->content());
        column->setContentsMargins(0, 0, 0, 0);
        c.session = std::make_shared<ChartSession>(sessionId, roadGold().fullCode(), std::move(config));
        new ChartSessionScope(c.session, roadGold(), host, c.page->content());
        auto* key = new KLineViewKey(c.page.get());
        ChartToolBarInputs in;
        in.klineKey = key;
        // The tool bar's callbacks reach the view once it exists.
        auto view = std::make_shared<QPointer<KLineView>>();
        // The three callbacks share one heap-held QPointer, empty while the tool bar is being
        // built. Filling it once further down serves all three. It empties itself when the view is
        // deleted, so a late call is dropped instead of touching a dead view.
        in.onPrimaryIndicatorChanged = [view](const PriIndMo& e) {
            if (*view)
                (*view)->onPrimaryIndicatorChanged(e);
        };
        in.onSecondaryIndicatorChanged = [view](const PriIndMo& e) {
            if (*view)
                (*view)->onSecondaryIndicatorChanged(e);
        };
        in.onIndicatorSetting = [view](const PriIndMo& e) {
            if (*view)
                (*view)->tapSetting(e);
        };
        ChartToolBar::Deps d;
        d.drawLinePanel.isVip = [] { return true; };
        c.bar = new ChartToolBar(std::move(in), c.page->content(), std::move(d));
        column->addWidget(c.bar);
        c.view = new KLineView(c.page->content());
        // The stretch of 1 gives the chart the height that the tool bar leaves over.
        column->addWidget(c.view, 1);
        key->setCurrentState(c.view);
        *view = c.view;
        c.page->show();
        // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in
        // a function that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(c.page.get()));
        c.view->chartController().setData(roadBars(60));
        // Moving the struct leaves the widgets where they are, and the callbacks captured the
        // shared pointer and not the local c, so nothing refers to the emptied local.
        columns.push_back(std::move(c));
        return columns.back();
    }

    // Searches the whole window and not just the page's content, since a popup may be placed
    // beside it. The result is null when no such dialog is open, so callers assert before using
    // it.
    template <class Dialog>
    Dialog* openedDialog(const Column& c)
    {
        return c.page->window()->findChild<Dialog*>();
    }

    // Lays out a fresh header over the chart's present data and returns the first legend that
    // starts with the name, or an empty string. The match is by prefix, which is why callers pass
    // "MA " with its space: "MACD" would not match it.
    QString mainLegend(KLineView* v, const QString& name)
    {
        auto& ctl = v->chartController();
        candlegraph::IndicatorHeaderRenderer header(&ctl, ctl.dataHolder());
        header.onInit({600, 300}, {600, 300});
        header.onComputeData();
        for (const auto& child : header.children())
            if (spansText(child->spans()).startsWith(name))
                return spansText(child->spans());
        return {};
    }

    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession user;
    std::shared_ptr<ChartSessionHost> host = std::make_shared<ChartSessionHost>();
    // A list and not a vector: make returns a reference to its last element, and the first test
    // keeps one reference while it adds a second column.
    std::list<Column> columns;
};

} // namespace

TEST_F(ChartRoadTest, LegendSettingsConfirmRecomputesAndKeepsTheColumnsOwnRecord)
{
    ChartConfigMo config;
    config.mainIndicators = {QStringLiteral("MA"), QStringLiteral("银弹"), QStringLiteral("筹码峰")};
    config.secondaryCharts = {QStringLiteral("MACD")};
    Column& c = make(QStringLiteral("layout_col_3"), config);
    Column& other = make(QStringLiteral("layout_col_4"), config);
    KLineView* v = c.view;
    // A reference, so later reads of holder.maConfig see the record that "确定" puts there.
    auto& holder = v->chartController().configHolder();
    const auto recordBefore = holder.maConfig;

    // The legend's settings icon names the indicator.
    v->chartController().dataHolder().onIndicatorSetting(QStringLiteral("MA"));
    auto* ma = openedDialog<MaConfigDialog>(c);
    ASSERT_TRUE(ma);
    ma->numberBoxes()[0]->type(QStringLiteral("7"));
    // Compares the record pointers: the chart must still hold the very object it held before the
    // dialog opened.
    EXPECT_EQ(holder.maConfig, recordBefore); // nothing reaches the chart before "确定"
    ma->tapConfirm();
    ASSERT_NE(holder.maConfig, nullptr);
    EXPECT_DOUBLE_EQ(holder.maConfig->ma1.value, 7);
    // The legend is polled with the event loop running, since the new values may arrive after
    // tapConfirm returns. It also has to come before the loop below, which reads the recomputed
    // averages.
    EXPECT_TRUE(QTest::qWaitFor([&] { return mainLegend(v, QStringLiteral("MA ")).startsWith("MA 7:"); }, 3000))
        << mainLegend(v, QStringLiteral("MA ")).toStdString();
    const auto& bars = v->chartController().dataHolder().candles;
    ASSERT_GE(bars.size(), 10u);
    // The oldest bars have no full window yet.
    for (std::size_t i = 0; i + 8 <= bars.size(); ++i) {
        // With the newest bar first, the window of bar i is itself and the six older bars after
        // it. For 60 bars the last i checked is 52, whose window is bars 52 to 58.
        double sum = 0;
        for (std::size_t k = i; k < i + 7; ++k)
            sum += bars[k]->close;
        EXPECT_NEAR(bars[i]->ma1, sum / 7, 1e-9) << i;
    }
    const ordered_json stored =
        ChartPreferenceStore::instance().loadKLineIndicatorConfigs(PreferenceScope::column, QStringLiteral("layout_col_3"));
    ASSERT_TRUE(stored.contains("maConfig"));
    EXPECT_EQ(stored["maConfig"]["ma1"]["value"], 7);
    // The second column began with the same config and was not edited: its chart keeps period 5
    // and its stored record gains no "maConfig".
    EXPECT_DOUBLE_EQ(other.view->chartController().configHolder().maConfig->ma1.value, 5);
    const ordered_json otherStored =
        ChartPreferenceStore::instance().loadKLineIndicatorConfigs(PreferenceScope::column, QStringLiteral("layout_col_4"));
    EXPECT_FALSE(otherStored.contains("maConfig"));

    // MACD with the slow line orange: the DEA span takes its colour.
    v->openIndicatorSetting(QStringLiteral("MACD"));
    auto* macd = openedDialog<MacdConfigDialog>(c);
    ASSERT_TRUE(macd);
    // Index 3 is the colour of the slow line, after the width and colour of the fast line and the
    // width of the slow one. A 32-bit colour fits a double exactly, so the conversion loses
    // nothing.
    macd->optionBoxes()[3]->choose(double(0xFFFF8747u));
    macd->tapConfirm();
    {
        auto& ctl = v->chartController();
        candlegraph::SecondaryMacdChartRenderer pane(&ctl, ctl.dataHolder(), &candlegraph::SecondaryIndicatorEnum::macd);
        pane.onInit({600, 300}, {600, 100});
        const candlegraph::TextSpans spans = pane.headerSpans();
        // Stops here if the header is short, as spans[2] is read below.
        ASSERT_GE(spans.size(), 3u);
        EXPECT_EQ(spans[0].text, QStringLiteral("MACD(12,26,9)"));
        EXPECT_TRUE(spans[2].text.startsWith(QStringLiteral(" DEA:")));
        EXPECT_EQ(spans[2].style.color, QColor::fromRgba(0xFFFF8747u));
    }

    // AST 20 and VP range 100 read in their legends.
    v->openIndicatorSetting(QStringLiteral("银弹"));
    auto* ast = openedDialog<AstConfigDialog>(c);
    ASSERT_TRUE(ast);
    ast->numberBoxes()[0]->type(QStringLiteral("20"));
    ast->tapConfirm();
    EXPECT_TRUE(QTest::qWaitFor([&] { return mainLegend(v, QStringLiteral("银弹")) == QStringLiteral("银弹 20"); }, 3000))
        << mainLegend(v, QStringLiteral("银弹")).toStdString();
    v->openIndicatorSetting(QStringLiteral("筹码峰"));
    auto* vp = openedDialog<VpConfigDialog>(c);
    ASSERT_TRUE(vp);
    vp->numberBoxes()[0]->type(QStringLiteral("100"));
    vp->tapConfirm();
    // Only the first number was typed; 24 and 70 are the untouched defaults.
    EXPECT_TRUE(QTest::qWaitFor([&] { return mainLegend(v, QStringLiteral("筹码峰")) == QStringLiteral("筹码峰(100,24,70)"); },
                                3000))
        << mainLegend(v, QStringLiteral("筹码峰")).toStdString();

    // Closing a dialog without "确定" leaves the chart's record object as it was.
    const auto rsiBefore = holder.rsiConfig;
    v->openIndicatorSetting(QStringLiteral("RSI"));
    auto* rsi = openedDialog<RsiConfigDialog>(c);
    ASSERT_TRUE(rsi);
    rsi->numberBoxes()[0]->type(QStringLiteral("30"));
    rsi->tapReset();
    // The QPointer turns null when the panel is deleted, which the wait below takes as the end of
    // closing. The record is compared after that, so a change made while closing would show too.
    QPointer<CommonPopupPanel> panel = c.page->window()->findChild<CommonPopupPanel*>();
    panel->hidePanel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 2000));
    EXPECT_EQ(holder.rsiConfig, rsiBefore);
}

TEST_F(ChartRoadTest, PickerSwitchesTheChartAndItsSettingsOpenTheDialog)
{
    user.setToken(QStringLiteral("t"));
    Column& c = make(QStringLiteral("layout_col_5"), ChartConfigMo{});
    c.bar->tapIndicator();
    auto* picker = c.page->window()->findChild<IndicatorPopPanel*>();
    ASSERT_TRUE(picker);
    // Looks the indicator up by the address of its enum object and fetches the list anew on each
    // call, so it still answers correctly if the chart swaps the whole list.
    const auto shows = [&](const candlegraph::MainIndicatorEnum* e) {
        const auto& list = *c.view->chartController().dataHolder().mainIndicators;
        return std::find(list.begin(), list.end(), e) != list.end();
    };
    // Selecting is a toggle, so the starting state is read and not assumed. If BOLL was on, the
    // tap must remove it from the chart and clear its row; if it was off, the reverse.
    const bool bollBefore = shows(&candlegraph::MainIndicatorEnum::boll);
    picker->selectIndicator(QStringLiteral("BOLL"));
    EXPECT_NE(shows(&candlegraph::MainIndicatorEnum::boll), bollBefore);
    EXPECT_EQ(picker->row(QStringLiteral("BOLL"))->selected(), !bollBefore);
    const QList<PriIndMo> saved =
        ChartPreferenceStore::instance().loadPrimaryIndicators(PreferenceScope::column, QStringLiteral("layout_col_5"));
    ASSERT_FALSE(saved.isEmpty());

    // make joins the tool bar's onIndicatorSetting to the view's tapSetting, and that is the way
    // from this row to the dialog.
    picker->tapSetting(QStringLiteral("BOLL"));
    EXPECT_TRUE(c.page->window()->findChild<BollConfigDialog*>());
}

TEST_F(ChartRoadTest, DrawingPanelVpcConfirmLandsUnderItsKey)
{
    Column& c = make(QStringLiteral("layout_col_6"), ChartConfigMo{});
    c.bar->tapDrawLine();
    DrawLinePanel* panel = c.bar->drawLinePanel();
    ASSERT_TRUE(panel);
    // The entry is found by name, so the test does not depend on its place in the list. A value of
    // -1 means it is absent, and the assertion stops the test before it is used as an index.
    int vpcIndex = -1;
    for (int i = 0; i < panel->aiItems().size(); ++i)
        if (panel->aiItems()[i].name == QStringLiteral("VPC水平支撑阻力"))
            vpcIndex = i;
    ASSERT_GE(vpcIndex, 0);
    panel->tapAiSettings(vpcIndex);
    // More than one popup panel may be under the window, so the right one is picked by its title
    // and the dialog is then looked for inside it.
    CommonPopupPanel* dialogPanel = nullptr;
    for (auto* p : c.page->window()->findChildren<CommonPopupPanel*>())
        if (p->options().title == QStringLiteral("VPC设置"))
            dialogPanel = p;
    ASSERT_TRUE(dialogPanel);
    EXPECT_EQ(dialogPanel->options().fWidth, 360);
    auto* dialog = dialogPanel->findChild<AiVpcConfigDialog*>();
    ASSERT_TRUE(dialog);
    dialog->numberBoxes()[0]->type(QStringLiteral("12.5"));
    dialog->tapConfirm();
    const ordered_json stored =
        ChartPreferenceStore::instance().loadKLineIndicatorConfigs(PreferenceScope::column, QStringLiteral("layout_col_6"));
    ASSERT_TRUE(stored.contains("aiVpcConfig"));
    EXPECT_EQ(stored["aiVpcConfig"]["period"]["value"], 12.5);
}

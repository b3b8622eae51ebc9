// Offscreen pictures of the chart controls in both skins.
#include "waituntil.h"
#include "../market/marketfixture.h"
#include "charttestsupport.h"

#include "app/chart/centerdialog.h"
#include "app/chart/head/chartheadinfo.h"
#include "app/chart/head/chartheadquote.h"
#include "app/chart/head/chartswitch.h"
#include "app/chart/toolbar/drawlinepanel.h"
#include "app/chart/focusquotecontroller.h"
#include "app/chart/toolbar/periodtab.h"
#include "app/chart/toolbar/settingsmenu.h"
#include "app/market/socketfactory.h"
#include "candlegraph/core/klineglobal.h"
#include "uikit/skinmgr.h"
#include "snapshotcheck.h"
#include "testenv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace app;
using namespace app::chart;
using charttest::deliverQuote;
using charttest::deliverTradeState;

namespace {

// Runs every test once per skin, 0 for light and 1 for dark. A test fills window with widgets,
// calls shoot, and then checks both what the widgets report and what the picture shows, since a
// control can hold the right state and still paint it wrongly.
class ControlSnapshots : public ::testing::TestWithParam<int> {
protected:
    // The skin is chosen first because surface() is read from it just below, and the widgets built
    // later in the tests take SkinMgr colours too. autoFillBackground makes the window paint its
    // palette colour, which is the ground the hasGround checks look for.
    void SetUp() override
    {
        SkinMgr::setSkinIndex(GetParam());
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        window.setPalette(pal);
    }
    // The skin index outlives a single test, so it goes back to 0 for whatever runs next in the
    // process.
    void TearDown() override { SkinMgr::setSkinIndex(0); }
    // The suffix keeps the two runs from sharing a picture name: "switches" becomes
    // chart_switches_light for 0 and chart_switches_dark for 1.
    QString name(const QString& what) const { return QStringLiteral("chart_") + what + (GetParam() ? "_dark" : "_light"); }
    // The checks here are EXPECT because googletest allows ASSERT only in functions that return
    // void. After a failed wait the picture is therefore still taken and the test goes on with it.
    // Fill and size the window before calling this.
    QImage shoot(const QString& what)
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Waits at most 5000 ms. A picture taken in mid-animation would hold in-between colours
        // and positions, so the pixel counts would change from run to run.
        EXPECT_TRUE(QTest::qWaitFor([this] { return testkit::animationsSettled(&window); }, 5000)) << "the window's animations end";
        return testkit::grabSnapshot(&window, name(what));
    }
    // Where a child of the window is in its picture, optionally only its left part (the text
    // of a row whose right end holds an icon).
    QRect at(const QWidget* child, double leftPart = 1.0) const
    {
        // Changing the width keeps the left edge, and the cast drops the fraction: a row 241
        // pixels wide with leftPart 0.5 gives its first 120 columns.
        QRect r = testkit::areaOf(&window, child);
        r.setWidth(int(r.width() * leftPart));
        return r;
    }
    // Members are destroyed in reverse order, so window goes first and takes its child widgets
    // along while market and dirs still exist. Keep window last.
    markettest::ScopedMarketState market; // first made, last gone
    testkit::ScopedTestDirs dirs;
    QWidget window;
};

// The exchange and DN are filled independently, so a symbol can sit under the tests' own exchange
// while its DN still names another, as SNAPGOODS and XAUUSD.GOODS do in the head test.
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
    auto* offSwitch = new QuvioSwitch(false, {});
    auto* onSwitch = new QuvioSwitch(true, {});
    row->addWidget(offSwitch);
    row->addWidget(onSwitch);
    row->addStretch(1);
    col->addLayout(row);
    // Static, because the rows stay in the window until the fixture is destroyed, which is after
    // the locals of the test body are gone. The same two items serve both skin runs, so a test
    // step that toggled one would leak into the next run.
    static CheckBoxItemMo on{QStringLiteral("周期均线"), true}, off{QStringLiteral("指数均线"), false};
    auto* onRow = new CheckBoxItemWidget(on, {}, SkinMgr::onSurfaceHigh());
    auto* offRow = new CheckBoxItemWidget(off, {}, SkinMgr::onSurfaceHigh());
    col->addWidget(onRow);
    col->addWidget(offRow);
    window.resize(260, 140);
    const QImage shot = shoot(QStringLiteral("switches"));

    EXPECT_FALSE(offSwitch->isChecked());
    EXPECT_TRUE(onSwitch->isChecked());
    EXPECT_TRUE(onRow->shownOn());
    EXPECT_FALSE(offRow->shownOn());
    EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface()));
    // The on track is painted in its own colour, which the off one does not show.
    EXPECT_NE(onSwitch->trackColor().rgb(), offSwitch->trackColor().rgb());
    // Counts pixels within a tolerance of 6 around the on colour. More than 100 must lie inside
    // the on switch and none inside the off switch, so a track painted in the wrong state fails
    // one of the two checks.
    EXPECT_GT(testkit::pixelsNear(shot, onSwitch->trackColor(), 6, at(onSwitch)), 100);
    EXPECT_EQ(testkit::pixelsNear(shot, onSwitch->trackColor(), 6, at(offSwitch)), 0);
    // Both names read on the ground (the left half of a row is its text).
    EXPECT_TRUE(testkit::readsOn(shot, at(onRow, 0.5)));
    EXPECT_TRUE(testkit::readsOn(shot, at(offRow, 0.5), 4.5));
}

TEST_P(ControlSnapshots, CenterDialog)
{
    window.resize(520, 280);
    // The dialog is built over this window and has to appear in its picture, so the window is
    // already on screen when the dialog opens. The show() inside shoot then changes nothing.
    window.show();
    CenterTipsDialog::Options o;
    o.title = QStringLiteral("温馨提醒");
    // A local, so it is destroyed at the end of the body, before the fixture's window.
    CenterTipsDialog d(&window, QStringLiteral("是否清除当前所有画线"), o);
    d.show();
    const QImage shot = shoot(QStringLiteral("center_dialog"));

    CenterDialogPage* page = d.page();
    ASSERT_NE(page, nullptr);
    auto* title = page->findChild<QLabel*>(QStringLiteral("centerTipsTitle"));
    auto* content = page->findChild<QLabel*>(QStringLiteral("centerTipsContent"));
    ASSERT_TRUE(title && content);
    EXPECT_EQ(title->text(), QStringLiteral("温馨提醒"));
    EXPECT_EQ(content->text(), QStringLiteral("是否清除当前所有画线"));
    // Leaves 106 of the window's 520 pixels beside the page, so the dimmed surroundings are part
    // of the picture.
    EXPECT_EQ(page->width(), 414);
    ASSERT_TRUE(d.positiveButton() && d.negativeButton());
    // The dialog is painted in the skin's surface; title and text read on it; the positive
    // button is the primary colour.
    EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface(), at(page)));
    EXPECT_TRUE(testkit::readsOn(shot, at(title), 4.5));
    EXPECT_TRUE(testkit::readsOn(shot, at(content), 4.5));
    EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::primary(), at(d.positiveButton())));
    // The window around the dialog is dimmed, so it is not the surface any more.
    EXPECT_FALSE(testkit::hasGround(shot, SkinMgr::surface(), QRect(0, 0, window.width(), 40)));
}

TEST_P(ControlSnapshots, PeriodStripAndSettingsPanel)
{
    auto* col = new QVBoxLayout(&window);
    PeriodTabView::Options po;
    po.indicatorColor = SkinMgr::surfaceLight();
    po.labelColor = SkinMgr::onSurfaceHigh();
    po.unselectedLabelColor = SkinMgr::onSurfaceLow();
    // The controller's length of 17 has to match the number of tabs from toTabs(), and 3 is the
    // tab selected at the start. A period added to or removed from the list means changing this 17
    // and the one checked below.
    auto* strip = new PeriodTabView(PeriodEnum::toTabs(), std::make_shared<PeriodTabController>(17, nullptr, 3), po);
    col->addWidget(strip);
    ChartSettingsInputs in;
    in.riseFallColorType = 2;
    in.showCrossInfoPanel = true;
    // Asks for the switch row itself, while the field above gives the state it shows. The test
    // needs both, since it later measures the row's text.
    in.showCrossInfoPanelSwitch = true;
    auto* panel = new SettingsPanel(in);
    panel->setFixedWidth(414);
    col->addWidget(panel);
    window.resize(440, 560);
    const QImage shot = shoot(QStringLiteral("settings_panel"));

    ASSERT_EQ(strip->tabs().size(), 17);
    EXPECT_EQ(strip->selectedIndex(), 3);
    EXPECT_EQ(strip->tabs()[3].name, QStringLiteral("1小时"));
    EXPECT_EQ(strip->labelColorOf(3).rgba(), SkinMgr::onSurfaceHigh().rgba());
    // Tab 0 stands for the unselected tabs, to show that the two label colours are not swapped.
    EXPECT_EQ(strip->labelColorOf(0).rgba(), SkinMgr::onSurfaceLow().rgba());
    EXPECT_EQ(panel->cards().size(), 4);
    EXPECT_EQ(panel->colorType(), 2);
    EXPECT_TRUE(panel->showCrossInfoPanel());
    ASSERT_NE(panel->switchRow(), nullptr);
    EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface()));
    // The selected tab's label and the switch row's text read on the ground.
    EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&window, strip).intersected(
                                                              strip->tabRect(3).translated(strip->mapTo(&window, QPoint())))));
    EXPECT_TRUE(testkit::readsOn(shot, at(panel->switchRow(), 0.5), 4.5));
}

TEST_P(ControlSnapshots, DrawLinePanelMemberAndNot)
{
    auto* row = new QHBoxLayout(&window);
    QList<DrawLinePanel*> panels;
    // Builds one panel for a member and one for a non-member, side by side. Two fixed widths of
    // 360 take 720 of the 760 pixels, leaving 40 for margins and spacing.
    for (bool vip : {true, false}) {
        DrawLinePanel::Inputs in;
        in.codeWithEx = QStringLiteral("XAUUSD.GOODS");
        in.aiDraws = {QStringLiteral("趋势线")};
        DrawLinePanel::Deps d;
        // Captured by value, because the panel keeps living after the loop variable is gone.
        d.isVip = [vip] { return vip; };
        auto* p = new DrawLinePanel(in, d);
        p->setFixedWidth(360);
        row->addWidget(p);
        panels << p;
    }
    window.resize(760, 620);
    const QImage shot = shoot(QStringLiteral("drawline_panel"));

    EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface()));
    for (DrawLinePanel* p : panels) {
        // The expectations are the same for both panels: membership changes neither the number of
        // tools nor the selection taken from aiDraws. The 3 AI items and 4 manual ones add up to
        // the 7 cards checked below.
        ASSERT_EQ(p->aiItems().size(), 3);
        EXPECT_EQ(p->manualItems().size(), 4);
        EXPECT_EQ(p->aiArrToSelectedArr(), QStringList{QStringLiteral("趋势线")});
        ASSERT_EQ(p->cards().size(), 7);
        // Every tool's name reads on its card; "隐藏" sits on the primary colour.
        for (QWidget* card : p->cards())
            EXPECT_TRUE(testkit::readsOn(shot, at(card, 0.5)));
        ASSERT_NE(p->showButton(), nullptr);
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::primary(), at(p->showButton())));
    }
}

TEST_P(ControlSnapshots, ChartHeadGoldInBothUnitsAndAPlainSymbol)
{
    int owner = 0;
    // The callback does nothing, so no subscription leaves the test and the prices come from the
    // deliverQuote calls below. Declared before both controllers, subs also outlives them.
    QuoteSubscriptionManager subs([](const QStringList&) {});
    FocusQuoteController gold(&owner, QStringLiteral("chart"), QStringLiteral("T"), true, subs);
    gold.attach();
    // The second symbol supplies the dollar to yuan rate, which the head in yuan per gram needs.
    // The oil controller below has no such partner.
    gold.sync(QStringLiteral("XAUUSD.SNAPGOODS"), QStringLiteral("USDCNH.SNAPFX"));
    int owner2 = 0;
    FocusQuoteController plain(&owner2, QStringLiteral("chart2"), QStringLiteral("T"), true, subs);
    plain.attach();
    plain.sync(QStringLiteral("USOIL.SNAPGOODS"));
    // One notifier per head, where false means dollars and true means yuan. The two gold heads
    // share a controller, so their unit is the only thing that differs.
    BoolNotifier usd(false), rmb(true), none(false);
    const auto goldSym = snapshotSymbolOf(QStringLiteral("现货黄金"), "XAUUSD", "SNAPGOODS", 2, "XAUUSD.GOODS");
    const auto oilSym = snapshotSymbolOf(QStringLiteral("美原油"), "USOIL", "SNAPGOODS", 3, "USOIL.GOODS");
    auto* col = new QVBoxLayout(&window);
    // Adds one head to the column: header info and actions in a row, then the quote display
    // beneath. The checks index the found widgets by the order of these calls: 0 is gold in
    // dollars, 1 gold in yuan, 2 oil.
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
    // Delivered once the controllers are attached and synced and the heads exist, so the prices
    // arrive as live updates. Gold at 2345.67 is above its reference of 2330, and oil at 71.234 is
    // below 72.5, which gives one rising and one falling head.
    deliverQuote(QStringLiteral("XAUUSD.SNAPGOODS"), 2345.67, 2330);
    deliverQuote(QStringLiteral("USDCNH.SNAPFX"), 7.2, 7.19);
    deliverQuote(QStringLiteral("USOIL.SNAPGOODS"), 71.234, 72.5);
    deliverTradeState(QStringLiteral("XAUUSD.SNAPGOODS"), 0);
    deliverTradeState(QStringLiteral("USOIL.SNAPGOODS"), 2);
    window.resize(900, 300);
    const QImage shot = shoot(QStringLiteral("head"));

    const auto displays = window.findChildren<ChartHeadQuoteDisplay*>();
    const auto infos = window.findChildren<ChartHeadHeaderInfo*>();
    ASSERT_EQ(displays.size(), 3);
    ASSERT_EQ(infos.size(), 3);
    // Dollars, yuan per gram at the rate, and a plain symbol; rising red, falling green.
    EXPECT_EQ(displays[0]->view().price, QStringLiteral("2345.67"));
    // An ounce of gold is about 31.1035 grams, so 2345.67 * 7.2 / 31.1035 is 542.988, shown as
    // 542.99.
    EXPECT_EQ(displays[1]->view().price, QStringLiteral("542.99"));
    EXPECT_EQ(displays[2]->view().price, QStringLiteral("71.234"));
    EXPECT_EQ(displays[0]->view().fg.rgb(), QColor::fromRgba(ChartHeadQuoteView::kRed).rgb());
    EXPECT_EQ(displays[2]->view().fg.rgb(), QColor::fromRgba(ChartHeadQuoteView::kGreen).rgb());
    EXPECT_EQ(infos[0]->badgeText(), QStringLiteral("交易中"));
    EXPECT_EQ(infos[2]->badgeText(), QStringLiteral("休市"));
    EXPECT_EQ(infos[0]->unitText(), QStringLiteral("美元/盎司"));
    EXPECT_EQ(infos[1]->unitText(), QStringLiteral("元/克"));
    EXPECT_FALSE(infos[2]->hasUnitToggle());
    EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface()));
    // Looks at the left fifth of the display, where more than 50 pixels must be close to the rise
    // or fall colour. This ties the colour reported by view() to what is really painted.
    EXPECT_GT(testkit::pixelsNear(shot, displays[0]->view().fg, 10, at(displays[0], 0.2)), 50);
    EXPECT_GT(testkit::pixelsNear(shot, displays[2]->view().fg, 10, at(displays[2], 0.2)), 50);
    // nameRect() is in the header's own coordinates, so it is moved by the header's position in
    // the window and then clipped to the header's area.
    for (ChartHeadHeaderInfo* info : infos)
        EXPECT_TRUE(testkit::readsOn(shot, at(info).intersected(info->nameRect().translated(
                                                                   info->mapTo(&window, QPoint()))),
                                     4.5));
    gold.dispose();
    plain.dispose();
}

// The generator turns the parameter into a readable test name, with the same words that end the
// picture names.
INSTANTIATE_TEST_SUITE_P(Skins, ControlSnapshots, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

// The period strip, the settings panel and the drawing panel.
#include "app/chart/centerdialog.h"
#include "app/chart/chartcontrolkit.h"
#include "app/chart/toolbar/drawlinepanel.h"
#include "app/chart/toolbar/periodtab.h"
#include "app/chart/toolbar/settingsmenu.h"
#include "candlegraph/enum/aidrawenum.h"
#include "corekit/json.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/controls/expandablemenu.h"
#include "testenv.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;
using namespace app::chart;

// ---- period strip ----

TEST(PeriodTabs, SeventeenTabsInTheToolBarOrder)
{
    // The strip's order is not the numeric order of the codes: 22 comes first, 3 follows 5, and 6
    // to 9 close the row. Comparing the whole list pins both the order and the length, and that
    // length, 17, is what the tests below pass to PeriodTabController.
    QList<int> codes;
    for (const TabMo& t : PeriodEnum::toTabs())
        codes << t.period.type();
    EXPECT_EQ(codes, (QList<int>{22, 1, 2, 4, 5, 3, 18, 13, 14, 16, 19, 20, 21, 6, 7, 8, 9}));
}

// Hover and selection are separate states. Tab 5 takes the selected label colour while the pointer
// is on it, yet selectedIndex() stays at 2, the index the controller started with.
TEST(PeriodTabs, HoverLightsTheLabelButLeavesTheHighlight)
{
    auto c = std::make_shared<PeriodTabController>(17, nullptr, 2);
    PeriodTabView::Options o;
    o.indicatorColor = Qt::lightGray;
    o.labelColor = Qt::black;
    o.unselectedLabelColor = Qt::gray;
    PeriodTabView v(PeriodEnum::toTabs(), c, o);
    EXPECT_EQ(v.labelColorOf(2), QColor(Qt::black));
    EXPECT_EQ(v.labelColorOf(5), QColor(Qt::gray));
    v.hoverTab(5);
    EXPECT_EQ(v.labelColorOf(5), QColor(Qt::black));
    EXPECT_EQ(v.selectedIndex(), 2);
    // An index of -1 stands for no hovered tab, so label 5 falls back to the unselected colour.
    v.hoverTab(-1);
    EXPECT_EQ(v.labelColorOf(5), QColor(Qt::gray));
    // The highlight reaches 3 px beyond the label; each tab has 6 px of padding.
    EXPECT_LT(v.indicatorRect(2).left(), v.tabRect(2).left() + 6);
    EXPECT_EQ(v.tabRect(0).left(), 0);
}

TEST(PeriodTabs, ATapMovesTheSelectionAndReportsTheIndex)
{
    auto c = std::make_shared<PeriodTabController>(17);
    QList<int> taps;
    PeriodTabView::Options o;
    o.onTap = [&](int i) { taps << i; };
    PeriodTabView v(PeriodEnum::toTabs(), c, o);
    // The view gets its size and is shown before tabRect(3) is read, so the click uses the
    // geometry of the visible strip. The rectangle's centre goes unconverted to v.widget(), which
    // means tab rectangles are in that widget's coordinates and not in those of the view's parent.
    v.resize(300, 44);
    v.show();
    const QRect tab = v.tabRect(3);
    QTest::mouseClick(v.widget(), Qt::LeftButton, {}, tab.center());
    EXPECT_EQ(taps, QList<int>{3});
    EXPECT_EQ(c->index(), 3);
}

TEST(PeriodTabs, FollowsAReplacedControllerAndReleasesTheOld)
{
    auto first = std::make_shared<PeriodTabController>(17, nullptr, 0);
    // A weak pointer does not keep the controller alive. Once the test drops its own reference
    // with first.reset(), the pointer expires only if the view has let go of its shared copy too.
    std::weak_ptr<PeriodTabController> weakFirst = first;
    PeriodTabView v(PeriodEnum::toTabs(), first, {});
    EXPECT_EQ(first->state, &v);
    auto second = std::make_shared<PeriodTabController>(17, nullptr, 4);
    v.setController(second);
    first->animateTo(7);
    // The count is read after the old controller has moved, so the final comparison measures just
    // second->animateTo(9): one change of index costs exactly one build.
    const int builds = v.buildCount();
    EXPECT_EQ(v.selectedIndex(), 4) << "the old controller no longer moves the strip";
    first.reset();
    EXPECT_TRUE(weakFirst.expired()) << "nothing holds the replaced controller";
    second->animateTo(9);
    EXPECT_EQ(v.selectedIndex(), 9);
    EXPECT_EQ(v.buildCount(), builds + 1);
    EXPECT_EQ(second->state, &v);
}

// ---- settings panel ----

TEST(SettingsPanelTest, FourCardsBadgesAndTheSwitchRowOnlyWhenAsked)
{
    const auto& s = riseFallSchemes();
    ASSERT_EQ(s.size(), 4);
    QStringList names, images;
    QList<bool> badges;
    for (const auto& x : s) {
        names << x.name;
        images << x.imagePath();
        badges << x.accessible;
    }
    EXPECT_EQ(names, (QStringList{"红涨绿跌", "绿涨红跌", "粉涨绿跌", "绿涨粉跌"}));
    EXPECT_EQ(badges, (QList<bool>{false, false, true, true}));
    EXPECT_EQ(images[2], QStringLiteral("assets/image/ic_market_color_red_green_bf.png"));

    ChartSettingsInputs top;
    top.riseFallColorType = 1;
    SettingsPanel topBar(top);
    EXPECT_EQ(topBar.cards().size(), 4);
    EXPECT_EQ(topBar.switchRow(), nullptr);

    // The list is declared before the panel because the callback holds it by reference. One tap
    // reports true, so the switch starts off, and the panel then answers with the new state
    // although the inputs in bar were not changed.
    QList<bool> cross;
    ChartSettingsInputs bar;
    bar.showCrossInfoPanelSwitch = true;
    bar.onShowCrossInfoPanelChanged = [&](bool v) { cross << v; };
    SettingsPanel toolBar(bar);
    ASSERT_NE(toolBar.switchRow(), nullptr);
    toolBar.crossSwitch()->tap();
    EXPECT_EQ(cross, QList<bool>{true});
    EXPECT_TRUE(toolBar.showCrossInfoPanel());
}

TEST(SettingsPanelTest, ATapOnTheSelectedCardStillCallsBack)
{
    QList<int> chosen;
    ChartSettingsInputs in;
    in.riseFallColorType = 2;
    in.onColorTypeChanged = [&](int t) { chosen << t; };
    SettingsPanel p(in);
    p.resize(414, 500);
    p.show();
    // Card 2 is already selected when it is clicked, and the callback still fires, so the record
    // is {2, 3} and not {3}.
    QTest::mouseClick(p.cards()[2], Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(p.cards()[3], Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(chosen, (QList<int>{2, 3}));
    EXPECT_EQ(p.colorType(), 3);
    // A rebuild with the same inputs keeps the copy; a new scheme replaces it.
    p.updateInputs(in);
    // The inputs still say 2 while the panel's own copy is 3 after the second click. Keeping 3
    // means an update must be judged against the previous inputs: 2 to 2 is no change, whereas 2
    // to 0 below overrides the copy. Comparing with the copy instead would undo the user's choice
    // on each rebuild.
    EXPECT_EQ(p.colorType(), 3);
    in.riseFallColorType = 0;
    p.updateInputs(in);
    EXPECT_EQ(p.colorType(), 0);
}

TEST(SettingsPanelTest, TheMenuOpensAPanelWithItsInputs)
{
    QWidget window;
    window.resize(900, 700);
    ChartSettingsInputs in;
    in.riseFallColorType = 3;
    in.showCrossInfoPanelSwitch = true;
    // The window is the parent and deletes the menu, so the test never does.
    auto* menu = new ChartSettingsMenu(in, &window);
    menu->move(600, 10);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    menu->menu()->tapTitle();
    // panel() is null until the menu has opened, which may take some turns of the event loop,
    // hence the wait before the pointer is used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->panel() != nullptr; }, 2000));
    EXPECT_EQ(menu->panel()->colorType(), 3);
    EXPECT_NE(menu->panel()->switchRow(), nullptr);
}

// ---- drawing panel ----

namespace {

// Records what the panel reports through its callbacks. The lambdas capture this, so the fixture
// must stay at the same address and be alive whenever the panel calls back.
struct DrawFixture {
    QStringList selections;
    QStringList added;
    int clears = 0;
    int closes = 0;
    QList<bool> shows;
    QList<std::pair<QString, QString>> opened; // id, url
    QList<UsageEventArgs> events;
    bool vip = false;

    DrawLinePanel::Inputs inputs(QStringList aiDraws = {})
    {
        DrawLinePanel::Inputs in;
        in.codeWithEx = QStringLiteral("XAUUSD.GOODS");
        in.aiDraws = std::move(aiDraws);
        // Names are joined with a bar, so one entry stands for one call. An empty selection is
        // written as "[]" to keep it readable in the record.
        in.aiDrawSelectedCall = [this](const QStringList& n) { selections << (n.isEmpty() ? QStringLiteral("[]") : n.join(QLatin1Char('|'))); };
        in.addDrawLineCall = [this](const QString& n) { added << n; };
        in.clearDrawCall = [this] { ++clears; };
        in.showDrawLineCall = [this](bool v) { shows << v; };
        return in;
    }
    DrawLinePanel::Deps deps()
    {
        DrawLinePanel::Deps d;
        // The flag is read when the lambda runs, not when deps() builds it.
        d.isVip = [this] { return vip; };
        d.openWebView = [this](const QString& id, const QString& url, const QString&) { opened << std::pair{id, url}; };
        // The two checks sit inside the callback, so they apply to each usage event a test
        // triggers, without being repeated there.
        d.usage = [this](const QString& opn, const QString& pn, const UsageEventArgs& a) {
            EXPECT_EQ(opn, QStringLiteral("1"));
            EXPECT_EQ(pn, QStringLiteral("行情详情页"));
            events << a;
        };
        d.closePopup = [this] { ++closes; };
        return d;
    }
};

} // namespace

TEST(DrawLinePanelTest, ItemsInTableOrderAndUnknownNamesIgnored)
{
    DrawFixture f;
    DrawLinePanel p(f.inputs({QStringLiteral("趋势线"), QStringLiteral("不存在")}), f.deps());
    QStringList ai, manual;
    // A star marks a selected item. The unknown name adds no entry, and the known one keeps its
    // place in the table.
    for (const auto& it : p.aiItems())
        ai << it.name + (it.isSelected ? "*" : "");
    for (const auto& it : p.manualItems())
        manual << it.name;
    EXPECT_EQ(ai, (QStringList{"VPC水平支撑阻力", "趋势线*", "斐波那契回调"}));
    EXPECT_EQ(manual, (QStringList{"趋势线", "水平线", "垂直线", "斐波那契回调线"}));
    // Three AI items and four manual tools make seven cards; with showAi off the four manual ones
    // remain.
    EXPECT_EQ(p.cards().size(), 7);

    auto noAi = f.inputs();
    noAi.showAi = false;
    DrawLinePanel only(noAi, f.deps());
    EXPECT_EQ(only.cards().size(), 4);
}

TEST(DrawLinePanelTest, ANonMemberCanSwitchOffButNotOn)
{
    DrawFixture f;
    // The address is set through a free function and not through the panel, so it outlasts this
    // test's objects; the last line replaces it again.
    candlegraph::setIntroductionUrl(candlegraph::AiDrawEnum::vpc, QStringLiteral("https://example.test/vpc"));
    DrawLinePanel p(f.inputs({QStringLiteral("VPC水平支撑阻力"), QStringLiteral("斐波那契回调")}), f.deps());
    p.tapAiItem(0); // on -> off
    EXPECT_EQ(f.selections, QStringList{"斐波那契回调"});
    ASSERT_EQ(f.events.size(), 1);
    EXPECT_EQ(f.events[0].mn, QStringLiteral("画线停用"));
    EXPECT_EQ(f.events[0].opo, QStringLiteral("VPC水平支撑阻力"));
    // The instrument is split at the dot, XAUUSD.GOODS into code and exchange. The event carries
    // the pair as a string of JSON text, not as a nested object, which is why it is read with
    // get<std::string>().
    EXPECT_EQ(f.events[0].opp->get<std::string>(), R"({"code":"XAUUSD","exchange":"GOODS"})");
    p.tapAiItem(0); // off: the introduction, nothing switched on
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened[0].first, QStringLiteral("VPC水平支撑阻力"));
    EXPECT_EQ(f.opened[0].second, QStringLiteral("https://example.test/vpc"));
    EXPECT_FALSE(p.aiItems()[0].isSelected);
    // Still one entry: the refused tap opened the introduction and did not call the selection
    // callback.
    EXPECT_EQ(f.selections.size(), 1);
    p.tapAiItem(2); // the last one off: the empty list
    EXPECT_EQ(f.selections.last(), QStringLiteral("[]"));
    candlegraph::setIntroductionUrl(candlegraph::AiDrawEnum::vpc, QString());
}

TEST(DrawLinePanelTest, AMemberTogglesAndGetsTheFullSelection)
{
    DrawFixture f;
    f.vip = true;
    DrawLinePanel p(f.inputs({QStringLiteral("斐波那契回调")}), f.deps());
    p.tapAiItem(0);
    p.tapAiItem(1);
    // Each call carries the whole selection in table order, not in tap order: item 1 is tapped
    // last but lands between items 0 and 2.
    EXPECT_EQ(f.selections, (QStringList{"VPC水平支撑阻力|斐波那契回调", "VPC水平支撑阻力|趋势线|斐波那契回调"}));
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_EQ(f.events.last().mn, QStringLiteral("画线启用"));
}

TEST(DrawLinePanelTest, ManualToolsShowHideAndTheEventCode)
{
    DrawFixture f;
    auto in = f.inputs();
    in.codeWithEx = QStringLiteral("AAPL"); // no exchange part
    DrawLinePanel p(in, f.deps());
    p.tapManualItem(1);
    EXPECT_EQ(f.added, QStringList{"水平线"});
    ASSERT_EQ(f.events.size(), 1);
    EXPECT_EQ(f.events[0].mn, QStringLiteral("画线启用"));
    EXPECT_EQ(f.events[0].opp->get<std::string>(), R"({"code":"AAPL","exchange":""})");
    // The button names the action it offers, not the current state. It reads 隐藏 while the lines
    // are shown, and the tap sends false and turns it to 显示.
    EXPECT_EQ(static_cast<ChartTextButton*>(p.showButton())->text(), QStringLiteral("隐藏"));
    p.tapShowHide();
    EXPECT_EQ(f.shows, QList<bool>{false});
    EXPECT_EQ(static_cast<ChartTextButton*>(p.showButton())->text(), QStringLiteral("显示"));
    EXPECT_EQ(f.closes, 0);
}

TEST(DrawLinePanelTest, ClearAsksFirstAndOnlyAConfirmationClears)
{
    QWidget window;
    window.resize(800, 700);
    DrawFixture f;
    auto* p = new DrawLinePanel(f.inputs(), f.deps(), &window);
    p->resize(360, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Cancelling comes first, so counters that are still 0 prove that the question alone clears
    // nothing. The confirmed pass then raises both to 1, which shows that a confirmed clear also
    // closes the popup.
    for (bool confirm : {false, true}) {
        p->tapClear();
        auto* route = window.findChild<CenterModalPopupRoute*>();
        ASSERT_NE(route, nullptr);
        CenterDialogPage* page = route->page();
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("centerTipsTitle"))->text(), QStringLiteral("温馨提醒"));
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("centerTipsContent"))->text(), QStringLiteral("是否清除当前所有画线"));
        auto* button = page->findChild<ChartTextButton*>(confirm ? QStringLiteral("centerTipsPositive") : QStringLiteral("centerTipsNegative"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), confirm ? QStringLiteral("确定") : QStringLiteral("取消"));
        button->tap();
        EXPECT_EQ(f.clears, confirm ? 1 : 0);
        EXPECT_EQ(f.closes, confirm ? 1 : 0);
        // The old route has to be gone before the next pass, or findChild could return the dialog
        // that was just answered instead of the new one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<CenterModalPopupRoute*>() == nullptr; }, 2000));
    }
}

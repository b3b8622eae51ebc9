// The layout menu and its VIP gate, the top-bar buttons and side panels, and the bar over
// the chart grid.
#include "../market/marketfixture.h"

#include "app/account/loginpagerequest.h"
#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/chart/centerdialog.h"
#include "app/chart/chartboard.h"
#include "app/chart/chartcontrolkit.h"
#include "app/chart/head/chartheadinfo.h"
#include "app/chart/layoutmodel/chartlayoutcontroller.h"
#include "app/chart/controls/chartlayoutmenu.h"
#include "app/chart/focusquotecontroller.h"
#include "app/chart/controls/charttopbarbuttons.h"
#include "app/chart/topbar/charttopbar.h"
#include "app/chart/multichartvisualsettingshost.h"
#include "app/chart/topbar/multicharttopbar.h"
#include "app/chart/toolbar/settingsmenu.h"
#include "app/core/windowutil.h"
#include "app/market/marketevents.h"
#include "app/market/socketfactory.h"
#include "app/market/symbolutil.h"
#include "charttestsupport.h"
#include "corekit/eventbus.h"
#include "corekit/sputil.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/sidepanels.h"
#include "testenv.h"
#include "support/memorychartboard.h"
#include "snapshotcheck.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>

using namespace app;
using namespace app::chart;

namespace {

MarketCategoryMo topBarSymbolOf(const QString& cn, const QString& code, const QString& ex, const QString& dn = {})
{
    MarketCategoryMo m;
    m.cn = cn;
    m.code = code;
    m.exchange = ex;
    m.decimal = 2;
    m.DN = dn;
    return m;
}

// Gold and silver are listed; crude oil, the third placeholder, is not.
void installTopBarSymbols()
{
    MarketDataMo data;
    data.allStock = QList<MarketCategoryMo>{topBarSymbolOf(QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS"),
                                                           QStringLiteral("XAUUSD.GOODS")),
                                            topBarSymbolOf(QStringLiteral("现货白银"), QStringLiteral("XAGUSD"), QStringLiteral("GOODS"))};
    data.allType = QList<MarketTypeMo>{};
    SymbolUtil::symbolUtil().saveMarketData(data);
}

enum class Who { guest, member, vip };

// Signed out, signed in without VIP, or a VIP, for the life of the object.
class ScopedUser {
public:
    explicit ScopedUser(Who who)
    {
        if (who == Who::guest)
            return;
        ordered_json u = {{"id", 1001}, {"nick", "tester"}, {"token", "tok-1001"}, {"session", "s-1"}};
        if (who == Who::vip)
            u["vip_info"] = {{"ucenter_vip", {{"is_vip", 1}}}};
        UserInfoMag::instance().fromJson(u, {}, false);
    }
    ~ScopedUser() { UserInfoMag::instance().cleanAccount(); }
};

// Counts the login page requests and records the web pages opened.
struct Recorders {
    Recorders()
    {
        LoginPageRequest::setHandler([this](QWidget*) { ++logins; });
        OpenWebViewMag::instance().setMiniWindowOpener([this](const QString&, const QString& url) { opened << url; });
    }
    ~Recorders()
    {
        LoginPageRequest::setHandler({});
        OpenWebViewMag::instance().setMiniWindowOpener({});
    }
    int logins = 0;
    QStringList opened;
};

QList<CenterModalPopupRoute*> openDialogs(QWidget* window)
{
    QList<CenterModalPopupRoute*> out;
    for (auto* r : window->findChildren<CenterModalPopupRoute*>())
        if (!r->isPopped())
            out << r;
    return out;
}

class TopBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installTopBarSymbols();
        window.resize(1200, 700);
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        host = new QWidget(&window);
        hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        col->addWidget(host);
        col->addStretch(1);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        for (auto* p : MultiChartSidePanelRoutes::openPanels(&window))
            p->close();
        ChartBoard::install(nullptr);
        WindowUtil::instance().setMiniWindows(false);
    }
    template <class W>
    W* place(W* w)
    {
        hostLayout->addWidget(w);
        QTest::qWait(10);
        return w;
    }
    markettest::ScopedMarketState market; // first made, last gone
    testkit::ScopedTestDirs dirs;
    Recorders rec;
    QWidget window;
    QWidget* host = nullptr;
    QVBoxLayout* hostLayout = nullptr;
};

} // namespace

// Who may open "布局": a guest gets the login page, a member without VIP the VIP dialog
// (one "立即开通" button, VIP style, opening the payment page), a VIP the drop-down.
TEST_F(TopBarTest, LayoutMenuOpensOnlyForAVip)
{
    struct Case {
        Who who;
        int logins;
        bool dialog;
        bool open;
    };
    for (const Case& c : {Case{Who::guest, 1, false, false}, Case{Who::member, 0, true, false}, Case{Who::vip, 0, false, true}}) {
        ScopedUser user(c.who);
        const int loginsBefore = rec.logins;
        int picks = 0;
        auto* menu = place(new ChartLayoutMenu(ChartGridLayoutType::four, [&](ChartGridLayoutType) { ++picks; }));
        menu->tapTrigger();
        QTest::qWait(20);
        const int who = int(c.who);
        EXPECT_EQ(rec.logins - loginsBefore, c.logins) << who;
        EXPECT_EQ(menu->isOpen(), c.open) << who;
        const auto dialogs = openDialogs(&window);
        ASSERT_EQ(dialogs.size(), c.dialog ? 1 : 0) << who;
        if (c.dialog) {
            CenterDialogPage* page = dialogs[0]->page();
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("centerTipsContent"))->text(), QStringLiteral("此为VIP专属功能"));
            EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("centerTipsNegative")), nullptr);
            auto* positive = static_cast<ChartTextButton*>(page->findChild<QWidget*>(QStringLiteral("centerTipsPositive")));
            ASSERT_NE(positive, nullptr);
            EXPECT_EQ(positive->text(), QStringLiteral("立即开通"));
            positive->tap();
            ASSERT_EQ(rec.opened.size(), 1);
            EXPECT_TRUE(rec.opened[0].endsWith(QStringLiteral("/vip_payment/index.html#/pc?p=desktop"))) << rec.opened[0].toStdString();
            ASSERT_TRUE(QTest::qWaitFor([&] { return openDialogs(&window).isEmpty(); }, 2000));
        }
        if (c.open) {
            ChartLayoutSelectorPanel* panel = menu->panel();
            ASSERT_NE(panel, nullptr);
            ASSERT_EQ(panel->tiles().size(), 4);
            QStringList labels;
            for (auto* t : panel->tiles())
                labels << t->label() + (t->isCurrent() ? "*" : "");
            EXPECT_EQ(labels, (QStringList{"单列", "双列", "四宫格*", "六宫格"}));
        }
        EXPECT_EQ(picks, 0);
        delete menu;
    }
    // The dialog's own options, as the gate builds them.
    CenterTipsDialog* d = ChartLayoutSelector::showVipRequiredDialog(&window);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->options().vipStyle);
    EXPECT_TRUE(d->options().hideNegativeButton);
    d->dismiss();
}

// A VIP on the four-cell grid picks "六宫格": the drop-down closes at once, the callback has
// `multi` one frame later, and the mark moves only when the controller has switched.
TEST_F(TopBarTest, APickReachesTheOwnerNextFrameAndTheMarkFollowsTheController)
{
    ScopedUser user(Who::vip);
    ChartLayoutController controller(false);
    controller.setLayoutType(ChartGridLayoutType::four);
    MultiChartVisualSettingsHost visual;
    QList<ChartGridLayoutType> picked;
    auto* bar = place(new MultiChartLayoutTopBar(&controller, [&](ChartGridLayoutType t) { picked << t; }, &visual));
    MultiTopBarLayoutMenu* layout = bar->actions()->layoutMenu();
    ChartLayoutMenu* menu = layout->menu();
    menu->tapTrigger();
    ASSERT_NE(menu->panel(), nullptr);
    menu->panel()->tile(ChartGridLayoutType::multi)->tap();
    EXPECT_FALSE(menu->isOpen());
    EXPECT_TRUE(picked.isEmpty()) << "the pick waits for the next frame";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picked.isEmpty(); }, 1000));
    EXPECT_EQ(picked, QList<ChartGridLayoutType>{ChartGridLayoutType::multi});

    // The owner did not switch: the mark stays on the four-cell grid.
    EXPECT_EQ(layout->selected(), ChartGridLayoutType::four);
    menu->tapTrigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->panel() != nullptr; }, 1000));
    EXPECT_TRUE(menu->panel()->tile(ChartGridLayoutType::four)->isCurrent());
    // The controller switches (while the drop-down is open): the mark goes with it.
    controller.setLayoutType(ChartGridLayoutType::multi);
    EXPECT_EQ(layout->selected(), ChartGridLayoutType::multi);
    EXPECT_TRUE(menu->panel()->tile(ChartGridLayoutType::multi)->isCurrent());
    EXPECT_FALSE(menu->panel()->tile(ChartGridLayoutType::four)->isCurrent());

    // A pick while the menu is off screen is dropped.
    menu->panel()->tile(ChartGridLayoutType::double_)->tap();
    bar->hide();
    QTest::qWait(30);
    EXPECT_EQ(picked.size(), 1);
}

// "加自选" ↔ "删自选": the tap toggles, and a change made elsewhere (another button,
// the quote list) reaches every button through the favourites event.
TEST_F(TopBarTest, FavoriteButtonsFollowTheFavourites)
{
    const MarketCategoryMo silver = topBarSymbolOf(QStringLiteral("现货白银"), QStringLiteral("XAGUSD"), QStringLiteral("GOODS"));
    ChartBoard::install(std::make_shared<testsupport::MemoryChartBoard>());
    auto* a = place(new ChartTopBarFavoriteButton(silver));
    auto* b = place(new ChartTopBarFavoriteButton(silver));
    EXPECT_EQ(a->text(), QStringLiteral("加自选"));
    EXPECT_EQ(a->icon(), QStringLiteral("assets/mono_svg/add_01.svg"));
    QTest::mouseClick(a, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->text() == QStringLiteral("删自选"); }, 1000));
    EXPECT_TRUE(ChartBoard::current().isFavorite(QStringLiteral("XAGUSD.GOODS")));
    EXPECT_EQ(a->icon(), QStringLiteral("assets/mono_svg/remove_01.svg"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->text() == QStringLiteral("删自选"); }, 1000));

    // Removed elsewhere.
    ChartBoard::current().removeFavorite(QStringLiteral("XAGUSD.GOODS"), nullptr, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->text() == QStringLiteral("加自选") && b->text() == QStringLiteral("加自选"); }, 1000));

    // A favourite's button removes it.
    ChartBoard::current().addFavorite(silver, nullptr, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->text() == QStringLiteral("删自选"); }, 1000));
    b->tap();
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->text() == QStringLiteral("加自选"); }, 1000));
    EXPECT_FALSE(ChartBoard::current().isFavorite(QStringLiteral("XAGUSD.GOODS")));
}

// "全屏" ↔ "退出全屏": one flag for the head and the bar; each tap fires one toggle event,
// and a button made later (after a switch to a grid) shows the flag as it stands.
TEST_F(TopBarTest, FullscreenButtonsShareOneFlag)
{
    ChartBoard::install(std::make_shared<testsupport::MemoryChartBoard>());
    int toggles = 0;
    corekit::Lifetime life;
    corekit::EventBusManager::on<QuotationFullscreenToggleEvent>(life, [&](const QuotationFullscreenToggleEvent&) { ++toggles; });
    ChartHeadActions::Options o;
    o.isMiniWindow = [] { return false; };
    auto* head =
        place(new ChartHeadActions(topBarSymbolOf(QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS")), o));
    auto* headButton = qobject_cast<ChartTopBarFullscreenButton*>(head->fullscreenButton());
    ASSERT_NE(headButton, nullptr) << "the head uses the same control";
    EXPECT_EQ(headButton->text(), QStringLiteral("全屏"));
    auto* barButton = place(new ChartTopBarFullscreenButton);

    QTest::mouseClick(headButton, Qt::LeftButton);
    EXPECT_TRUE(ChartBoard::current().isFullscreen());
    EXPECT_EQ(headButton->text(), QStringLiteral("退出全屏"));
    EXPECT_EQ(headButton->icon(), QStringLiteral("assets/mono_svg/unFull_01.svg"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return barButton->text() == QStringLiteral("退出全屏"); }, 1000));
    EXPECT_EQ(toggles, 1);
    auto* later = place(new ChartTopBarFullscreenButton);
    EXPECT_EQ(later->text(), QStringLiteral("退出全屏"));

    later->tap();
    ASSERT_TRUE(QTest::qWaitFor([&] { return headButton->text() == QStringLiteral("全屏") && barButton->text() == QStringLiteral("全屏"); }, 1000));
    EXPECT_EQ(toggles, 2);
}

// The search panel is 414 wide in the mini window and 514 otherwise; opening any side panel
// closes the one open, of whatever kind, so one is stacked at most.
TEST_F(TopBarTest, OneSidePanelAtATime)
{
    for (bool mini : {false, true}) {
        WindowUtil::instance().setMiniWindows(mini);
        RightSlidePopupPanel* p = MultiChartSearchSidePanel::show(host);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->panelWidth(), mini ? 414 : 514);
        EXPECT_EQ(p->objectName(), QStringLiteral("multi_search_side_panel"));
        EXPECT_FALSE(p->showLine());
    }
    WindowUtil::instance().setMiniWindows(false);
    const MarketCategoryMo gold = topBarSymbolOf(QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS"));
    const std::vector<std::function<RightSlidePopupPanel*()>> opens = {
        [&] { return MultiChartFavoriteSidePanel::show(host); },
        [&] { return MultiChartWarnSidePanel::show(host, gold); },
        [&] { return MultiChartSearchSidePanel::show(host); },
        [&] { return MultiChartFavoriteSidePanel::show(host); },
        [&] { return MultiChartFavoriteSidePanel::show(host); },
    };
    const QStringList names = {"multi_favorite_side_panel", "multi_warn_side_panel", "multi_search_side_panel",
                               "multi_favorite_side_panel", "multi_favorite_side_panel"};
    for (size_t i = 0; i < opens.size(); ++i) {
        RightSlidePopupPanel* p = opens[i]();
        const auto open = MultiChartSidePanelRoutes::openPanels(&window);
        ASSERT_EQ(open.size(), 1) << i;
        EXPECT_EQ(open[0], p) << i;
        EXPECT_EQ(p->objectName(), names[int(i)]) << i;
        EXPECT_EQ(p->panelWidth(), names[int(i)].contains("search") ? 514 : 414) << i;
    }
    // Closed ones leave the window once they have slid out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChildren<RightSlidePopupPanel*>().size() == 1; }, 2000));
    EXPECT_TRUE(MultiChartSidePanelRoutes::isSidePanel(QStringLiteral("multi_warn_side_panel")));
    EXPECT_FALSE(MultiChartSidePanelRoutes::isSidePanel(QStringLiteral("bookmarks")));
    MultiChartSidePanelRoutes::closeIfOpen(host);
    EXPECT_TRUE(MultiChartSidePanelRoutes::openPanels(&window).isEmpty());
}

// A pick in the favourites panel closes the panel first and then goes to the given callback.
TEST_F(TopBarTest, FavoritePanelPickClosesAndReachesTheCallback)
{
    struct PickingBoard : testsupport::MemoryChartBoard {
        QWidget* favoriteList(const FavoriteListOptions& o, QWidget* parent) override
        {
            options = o;
            return new QLabel(QStringLiteral("list"), parent);
        }
        FavoriteListOptions options;
    };
    auto board = std::make_shared<PickingBoard>();
    ChartBoard::install(board);
    QStringList picked;
    RightSlidePopupPanel* p = MultiChartFavoriteSidePanel::show(host, [&](const MarketCategoryMo& m) {
        picked << m.fullCode();
        EXPECT_TRUE(MultiChartSidePanelRoutes::openPanels(&window).isEmpty()) << "closed before the callback";
    });
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(board->options.onPanelClose && board->options.onItemSelected);
    board->options.onPanelClose();
    board->options.onItemSelected(topBarSymbolOf(QStringLiteral("现货白银"), QStringLiteral("XAGUSD"), QStringLiteral("GOODS")));
    EXPECT_EQ(picked, QStringList{"XAGUSD.GOODS"});
}

// The bar follows the focus: name, code and the symbol's buttons switch with it; an unknown
// symbol shows "—" without symbol buttons while the layout and settings menus stay; the
// alert button of a guest opens the login page; no full-screen button in the mini window.
TEST_F(TopBarTest, BarFollowsTheFocusedCell)
{
    ChartBoard::install(std::make_shared<testsupport::MemoryChartBoard>());
    ChartLayoutController controller(false);
    controller.setLayoutType(ChartGridLayoutType::four); // gold, silver, crude oil, gold
    MultiChartVisualSettingsHost visual;
    auto* bar = place(new MultiChartLayoutTopBar(&controller, {}, &visual));
    EXPECT_EQ(bar->height(), 44);
    MultiTopBarFocusSymbol* focus = bar->focusSymbol();
    MultiTopBarSymbolActions* actions = bar->actions()->symbolActions();
    EXPECT_EQ(focus->nameText(), QStringLiteral("现货黄金"));
    EXPECT_EQ(focus->codeText(), QStringLiteral("XAUUSD"));
    EXPECT_EQ(focus->quoteStrip()->quoteController()->holderKey(), QStringLiteral("multi_top_bar"));
    EXPECT_EQ(focus->quoteStrip()->quoteController()->primaryCode(), QStringLiteral("XAUUSD.GOODS"));
    ASSERT_NE(actions->favoriteButton(), nullptr);
    EXPECT_EQ(actions->favoriteButton()->symbol().fullCode(), QStringLiteral("XAUUSD.GOODS"));
    EXPECT_EQ(actions->alertButton()->toolTip(), QStringLiteral("预警"));
    EXPECT_EQ(actions->searchButton()->toolTip(), QStringLiteral("搜索"));
    ChartBoard::current().addFavorite(topBarSymbolOf(QStringLiteral("现货白银"), QStringLiteral("XAGUSD"), QStringLiteral("GOODS")),
                                      nullptr, {});

    controller.setFocusColumnIndex(1);
    EXPECT_EQ(focus->nameText(), QStringLiteral("现货白银"));
    EXPECT_EQ(focus->codeText(), QStringLiteral("XAGUSD"));
    EXPECT_EQ(focus->quoteStrip()->quoteController()->primaryCode(), QStringLiteral("XAGUSD.GOODS"));
    ASSERT_NE(actions->favoriteButton(), nullptr);
    EXPECT_EQ(actions->favoriteButton()->symbol().fullCode(), QStringLiteral("XAGUSD.GOODS"));
    EXPECT_EQ(actions->favoriteButton()->text(), QStringLiteral("删自选"));

    // Crude oil is not in the symbol list.
    controller.setFocusColumnIndex(2);
    EXPECT_TRUE(focus->isPlaceholder());
    EXPECT_EQ(focus->nameText(), QStringLiteral("—"));
    EXPECT_FALSE(focus->quoteStrip()->isVisible());
    EXPECT_FALSE(focus->quoteStrip()->quoteController()->hasSubscription());
    EXPECT_EQ(actions->favoriteButton(), nullptr);
    EXPECT_EQ(actions->alertButton(), nullptr);
    EXPECT_TRUE(bar->actions()->layoutMenu()->isVisible());
    EXPECT_TRUE(bar->actions()->settingsMenu()->isVisible());

    // A guest's alert tap asks for the login page and opens no panel.
    controller.setFocusColumnIndex(0);
    ASSERT_NE(actions->alertButton(), nullptr);
    actions->alertButton()->tap();
    EXPECT_EQ(rec.logins, 1);
    EXPECT_TRUE(MultiChartSidePanelRoutes::openPanels(&window).isEmpty());
    {
        ScopedUser user(Who::member);
        actions->alertButton()->tap();
        const auto open = MultiChartSidePanelRoutes::openPanels(&window);
        ASSERT_EQ(open.size(), 1);
        EXPECT_EQ(open[0]->objectName(), QStringLiteral("multi_warn_side_panel"));
    }
    // The name opens the favourites.
    focus->tap();
    ASSERT_EQ(MultiChartSidePanelRoutes::openPanels(&window).size(), 1);
    EXPECT_EQ(MultiChartSidePanelRoutes::openPanels(&window)[0]->objectName(), QStringLiteral("multi_favorite_side_panel"));

    EXPECT_NE(bar->actions()->fullscreenButton(), nullptr);
    WindowUtil::instance().setMiniWindows(true);
    MultiChartLayoutTopBar mini(&controller, {}, &visual);
    EXPECT_EQ(mini.actions()->fullscreenButton(), nullptr);
}

// The bar over the grid in the chart area of a 900, 1000, 1280 and 1600 px window: every button
// at its own size inside the bar (布局 and 设置 among them), the focused symbol's time and badge
// drawn whole or left out; the buttons drop their texts only where room is short.
TEST_F(TopBarTest, TheBarFitsTheChartAreaOfEachWindow)
{
    ChartBoard::install(std::make_shared<testsupport::MemoryChartBoard>());
    ChartLayoutController controller(false);
    controller.setLayoutType(ChartGridLayoutType::multi);
    MultiChartVisualSettingsHost visual;
    auto* bar = place(new MultiChartLayoutTopBar(&controller, {}, &visual));
    charttest::deliverQuote(QStringLiteral("XAUUSD.GOODS"), 2345.67, 2330);
    charttest::deliverTradeState(QStringLiteral("XAUUSD.GOODS"), 0);
    MultiTopBarQuoteStrip* strip = bar->focusSymbol()->quoteStrip();
    QTRY_VERIFY(!strip->timeText().isEmpty() && !strip->badgeText().isEmpty());
    for (const int area : {364, 448, 464, 728, 1048}) {
        SCOPED_TRACE(testing::Message() << area << " px");
        window.resize(area, 700);
        QTRY_COMPARE(bar->width(), area);
        // The bar folds over the layout passes after the resize: wait until they have run.
        QTRY_COMPARE(bar->actions()->isCompact(), area < 728);
        QTRY_COMPARE(strip->showsTime(), area >= 728);
        const QRect inside = bar->contentsRect().marginsRemoved(bar->layout()->contentsMargins());
        QList<QWidget*> pieces{bar->actions()->settingsMenu(), bar->actions()->layoutMenu()};
        for (QWidget* w : bar->actions()->symbolActions()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            pieces << w;
        if (bar->actions()->fullscreenButton())
            pieces << bar->actions()->fullscreenButton();
        // The folds settle over a few layout passes: each piece ends at its own size.
        QTRY_VERIFY(std::all_of(pieces.cbegin(), pieces.cend(), [](QWidget* w) { return w->width() == std::max(w->sizeHint().width(), w->minimumWidth()); }));
        for (QWidget* w : pieces) {
            const QRect r(w->mapTo(bar, QPoint(0, 0)), w->size());
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
            EXPECT_GE(r.width(), w->sizeHint().width()) << w->objectName().toStdString();
            EXPECT_TRUE(inside.contains(r)) << w->objectName().toStdString() << " at " << r.x() << ".." << r.right();
        }
        // The menus drop their texts too before the name gives way; then the name is cut short
        // with an ellipsis, never to nothing, and the code stays whole.
        EXPECT_EQ(bar->actions()->areMenusCompact(), area <= 448);
        QWidget* name = bar->focusSymbol()->findChild<QWidget*>(QStringLiteral("multiTopBarName"));
        ASSERT_NE(name, nullptr);
        const QString shown = bar->focusSymbol()->shownNameText();
        EXPECT_EQ(shown == QStringLiteral("现货黄金"), area >= 448) << shown.toStdString();
        EXPECT_TRUE(shown.size() >= 2 && shown.startsWith(QStringLiteral("现"))) << shown.toStdString();
        EXPECT_GE(name->width(), bar->focusSymbol()->minimumSizeHint().width()) << "the code and the arrow are whole";
        EXPECT_TRUE(inside.contains(QRect(name->mapTo(bar, QPoint(0, 0)), name->size())));
        const QRect firstAction(bar->actions()->settingsMenu()->mapTo(bar, QPoint(0, 0)), bar->actions()->settingsMenu()->size());
        EXPECT_LE(name->mapTo(bar, QPoint(0, 0)).x() + name->width(), firstAction.x()) << "the name runs into the buttons";
        const QRect stripRect(strip->mapTo(bar, QPoint(0, 0)), strip->size());
        EXPECT_LE(stripRect.right(), bar->actions()->mapTo(bar, QPoint(0, 0)).x() + bar->actions()->width());
        if (strip->showsTime()) {
            EXPECT_GE(strip->width(), strip->sizeHint().width());
        }
        EXPECT_EQ(strip->showsTime(), area >= 728);
        EXPECT_EQ(bar->actions()->isCompact(), area < 728);
    }
}

// The quote time: empty for no quote or a time below 1, else "MM/dd HH:mm:ss" of the feed's
// clock (the Beijing wall clock counted as UTC seconds), the same on a machine in any zone.
TEST(MultiTopBarQuoteStripTest, FormatsTheQuoteTime)
{
    for (const char* tz : {"Asia/Shanghai", "UTC", "America/New_York"}) {
        testkit::ScopedTimeZone zone(tz);
        EXPECT_EQ(MultiTopBarQuoteStrip::_formatQuoteTime(0), QString()) << tz;
        EXPECT_EQ(MultiTopBarQuoteStrip::_formatQuoteTime(-5), QString()) << tz;
        EXPECT_EQ(MultiTopBarQuoteStrip::_formatQuoteTime(1700000000), QStringLiteral("11/14 22:13:20")) << tz;
    }
}

// The settings menu of the bar recolours through the shared host (every cell at once) and
// offers no cross-hair switch.
TEST_F(TopBarTest, SettingsMenuAppliesTheSchemeThroughTheHost)
{
    corekit::SpUtil::resetForTests();
    ChartLayoutController controller(false);
    controller.setLayoutType(ChartGridLayoutType::double_);
    MultiChartVisualSettingsHost visual;
    auto* bar = place(new MultiChartLayoutTopBar(&controller, {}, &visual));
    ChartSettingsMenu* settings = bar->actions()->settingsMenu();
    const int before = MultiChartVisualSettingsHost::loadGlobalConfig().riseFallColorType;
    settings->menu()->tapTitle();
    ASSERT_NE(settings->panel(), nullptr);
    EXPECT_EQ(settings->panel()->colorType(), before);
    EXPECT_EQ(settings->panel()->switchRow(), nullptr);
    const int other = before == 0 ? 1 : 0;
    settings->panel()->tapCard(other);
    EXPECT_EQ(MultiChartVisualSettingsHost::loadGlobalConfig().riseFallColorType, other);
    visual.applyColorType(before);
}

namespace {

class TopBarSnapshot : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        installTopBarSymbols();
        SkinMgr::setSkinIndex(GetParam());
    }
    void TearDown() override
    {
        SkinMgr::setSkinIndex(0);
        ChartBoard::install(nullptr);
    }
    QString name(const QString& what) const { return what + (GetParam() ? "_dark" : "_light"); }
    markettest::ScopedMarketState market; // first made, last gone
    testkit::ScopedTestDirs dirs;
};

} // namespace

// The bar over a four-cell grid with gold in focus, a quote and the trading badge; and the
// open layout menu of a VIP.
TEST_P(TopBarSnapshot, BarAndOpenLayoutMenu)
{
    ScopedUser user(Who::vip);
    ChartBoard::install(std::make_shared<testsupport::MemoryChartBoard>());
    ChartLayoutController controller(false);
    controller.setLayoutType(ChartGridLayoutType::four);
    MultiChartVisualSettingsHost visual;
    QWidget window;
    window.resize(1100, 260);
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, SkinMgr::background());
    window.setPalette(pal);
    auto* col = new QVBoxLayout(&window);
    col->setContentsMargins(0, 0, 0, 0);
    auto* bar = new MultiChartLayoutTopBar(&controller, {}, &visual);
    col->addWidget(bar);
    col->addStretch(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SocketFactory::instance().manager().receiveMsgPacket(markettest::packet(10005, [](corekit::ByteBuffer& w) {
        markettest::writeQuote(w, QStringLiteral("XAUUSD.GOODS"), 2350.5, 2340.0);
    }));
    SocketFactory::instance().manager().receiveMsgPacket(markettest::packet(714, [](corekit::ByteBuffer& w) {
        w.writeString(QStringLiteral("XAUUSD.GOODS")).writeInt8(0).writeUint32(0);
    }));
    QTest::qWait(100);
    EXPECT_EQ(bar->focusSymbol()->quoteStrip()->badgeText(), QStringLiteral("交易中"));
    EXPECT_TRUE(QFile::exists(testkit::saveSnapshot(&window, name(QStringLiteral("multi_top_bar")))));

    ChartLayoutMenu* menu = bar->actions()->layoutMenu()->menu();
    menu->tapTrigger();
    QTRY_VERIFY(menu->panel() != nullptr);
    const QString unmarked = menu->panel()->tile(ChartGridLayoutType::single)->markAsset();
    EXPECT_EQ(unmarked, GetParam() ? QStringLiteral("assets/dark/dark_rcel.svg") : QStringLiteral("assets/svg/checkbox01.svg"));
    EXPECT_EQ(menu->panel()->tile(ChartGridLayoutType::four)->markAsset(), QStringLiteral("assets/svg/checkbox03.svg"));
    EXPECT_TRUE(QFile::exists(testkit::saveSnapshot(&window, name(QStringLiteral("multi_top_bar_layout_menu")))));
}

// The bar over the chart area of a 900 px window: the menus and buttons as icons, each whole;
// the name cut short but never to nothing, the code whole, both reading on the skin's surface.
TEST_P(TopBarSnapshot, TheBarOfA900PxWindowKeepsTheSymbolAndEveryButton)
{
    ScopedUser user(Who::vip);
    ChartBoard::install(std::make_shared<testsupport::MemoryChartBoard>());
    ChartLayoutController controller(false);
    controller.setLayoutType(ChartGridLayoutType::four);
    MultiChartVisualSettingsHost visual;
    QWidget window;
    window.resize(364, 300);
    auto* col = new QVBoxLayout(&window);
    col->setContentsMargins(0, 0, 0, 0);
    auto* bar = new MultiChartLayoutTopBar(&controller, {}, &visual);
    col->addWidget(bar);
    col->addStretch(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    charttest::deliverQuote(QStringLiteral("XAUUSD.GOODS"), 2345.67, 2330);
    charttest::deliverTradeState(QStringLiteral("XAUUSD.GOODS"), 0);
    QTRY_COMPARE(bar->width(), 364);
    MultiTopBarActions* a = bar->actions();
    QList<QWidget*> pieces{a->settingsMenu(), a->layoutMenu()};
    for (QWidget* w : a->symbolActions()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        pieces << w;
    if (a->fullscreenButton())
        pieces << a->fullscreenButton();
    QTRY_VERIFY(std::all_of(pieces.cbegin(), pieces.cend(), [](QWidget* w) { return w->width() == std::max(w->sizeHint().width(), w->minimumWidth()); }));
    EXPECT_TRUE(a->isCompact() && a->areMenusCompact());
    const QImage shot = testkit::grabSnapshot(&window, name(QStringLiteral("multi_top_bar_364")));
    ASSERT_FALSE(shot.isNull());
    QWidget* button = bar->focusSymbol()->nameButton();
    const QRect symbol = testkit::areaOf(&window, button);
    const QString shown = bar->focusSymbol()->shownNameText();
    EXPECT_TRUE(shown.size() >= 2 && shown.startsWith(QStringLiteral("现"))) << shown.toStdString();
    EXPECT_GE(button->width(), bar->focusSymbol()->minimumSizeHint().width()) << "the code and the arrow are whole";
    EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface(), symbol));
    EXPECT_TRUE(testkit::readsOn(shot, symbol.adjusted(0, 0, -symbol.width() / 2, 0), 4.5)) << "the name";
    EXPECT_TRUE(testkit::readsOn(shot, symbol.adjusted(symbol.width() / 2, 0, 0, 0), 2.0)) << "the code, in the secondary colour";
    const QRect inside = testkit::areaOf(&window, bar).marginsRemoved(bar->layout()->contentsMargins());
    for (int i = 0; i < pieces.size(); ++i) {
        const QRect r = testkit::areaOf(&window, pieces[i]);
        EXPECT_TRUE(inside.contains(r)) << pieces[i]->objectName().toStdString();
        EXPECT_FALSE(r.intersects(symbol)) << pieces[i]->objectName().toStdString();
        for (int j = i + 1; j < pieces.size(); ++j)
            EXPECT_FALSE(r.intersects(testkit::areaOf(&window, pieces[j]))) << pieces[i]->objectName().toStdString();
        // Thin icons in the secondary colour: drawn, not merely present.
        EXPECT_TRUE(testkit::readsOn(shot, r, 1.5)) << pieces[i]->objectName().toStdString();
    }
    // The narrower trigger moves its drop-down along: it opens inside the window.
    ChartLayoutMenu* menu = a->layoutMenu()->menu();
    menu->tapTrigger();
    QTRY_VERIFY(menu->panel() != nullptr);
    const QRect dropDown = testkit::areaOf(&window, menu->panel());
    EXPECT_GE(dropDown.left(), 0);
    EXPECT_LT(dropDown.right(), window.width()) << "the drop-down runs past the window's right edge";
    EXPECT_TRUE(QFile::exists(testkit::saveSnapshot(&window, name(QStringLiteral("multi_top_bar_364_layout_menu")))));
}

INSTANTIATE_TEST_SUITE_P(Skins, TopBarSnapshot, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

// The chart screens' board seam, installed with the quotes board behind it.
#include "app/alerts/assetheaderwidget.h"
#include "app/alerts/indicatoralertview.h"
#include "app/alerts/pricealertview.h"
#include "app/alerts/warnalertpanel.h"
#include "app/alerts/warnlistwidget.h"
#include "app/alerts/warntabs.h"
#include "app/chart/chartboard.h"
#include "app/market/symbolutil.h"
#include "app/quotes/favoritemag.h"
#include "app/quotes/favoritestockswidget.h"
#include "app/quotes/quotationtabmag.h"
#include "app/quotes/recentmag.h"
#include "app/quotes/searchstockswidget.h"
#include "app/root/quoteschartboard.h"
#include "corekit/localstorageutil.h"
#include "testenv.h"
#include "uikit/myglobal.h"
#include "uikit/toast.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace app;

namespace {

// Checks that calls made on the abstract chart board end in the quotes and alert code behind it.
// SetUp installs a QuotesChartBoard as the current board, the tests reach it only through
// ChartBoard::current(), and the results are then read from the managers and widgets themselves.
// Storage is initialised in a temporary directory before the board is installed, and TearDown
// takes the board out again. The managers are singletons, so what one test stores in them is not
// undone by the fixture.
struct QuotesChartBoardTest : ::testing::Test {
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(dirs.supportDir());
        chart::ChartBoard::install(std::make_shared<QuotesChartBoard>());
    }
    void TearDown() override { chart::ChartBoard::install(nullptr); }
    testkit::ScopedTestDirs dirs;
};

MarketCategoryMo gold()
{
    // The second and third entries form the full code AU.SHFE, under which the tests look the
    // symbol up.
    MarketCategoryMo s({QStringLiteral("黄金"), QStringLiteral("AU"), QStringLiteral("SHFE")});
    s.decimal = 1;
    return s;
}

} // namespace

TEST_F(QuotesChartBoardTest, FavouritesFlagAndRecentReachTheBoardsManagers)
{
    chart::ChartBoard& board = chart::ChartBoard::current();
    QObject context;
    int done = 0;
    board.addFavorite(gold(), &context, [&] { ++done; });
    // The change is visible as soon as the call returns, while the callback may come later and is
    // therefore waited for.
    EXPECT_TRUE(FavoriteMag::instance().isFavorite(QStringLiteral("AU.SHFE")));
    EXPECT_TRUE(board.isFavorite(QStringLiteral("AU.SHFE")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }, 2000));
    board.removeFavorite(QStringLiteral("AU.SHFE"), &context, [&] { ++done; });
    EXPECT_FALSE(FavoriteMag::instance().isFavorite(QStringLiteral("AU.SHFE")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 2; }, 2000));

    // A done bound to a context that went away never runs.
    {
        QObject gone;
        board.removeFavorite(QStringLiteral("AU.SHFE"), &gone, [&] { ++done; });
    }
    // Runs the event loop long enough for a queued callback to arrive; the count must stay at 2,
    // because its context was destroyed at the closing brace.
    QTest::qWait(20);
    EXPECT_EQ(done, 2);

    board.setFullscreen(true);
    EXPECT_TRUE(MarketQuMag::instance().isToggleFullscreen);
    // Written in the manager and read through the board, which shows that the board passes the
    // flag through and keeps no copy of it.
    MarketQuMag::instance().isToggleFullscreen = false;
    EXPECT_FALSE(board.isFullscreen());

    board.addRecentBrowse(gold());
    const MineChooseList recent = RecentMag::instance().recentBrowse();
    ASSERT_FALSE(recent.isEmpty());
    EXPECT_EQ(recent.first()->codeWithEx(), QStringLiteral("AU.SHFE"));
    // The single decimal set in gold() has to survive the way through the recent list.
    EXPECT_EQ(recent.first()->d(), 1);
}

TEST_F(QuotesChartBoardTest, PanelsAreTheBoardsOwnAndHandThePickOver)
{
    chart::ChartBoard& board = chart::ChartBoard::current();
    QWidget parent;
    QList<MarketCategoryMo> picked;
    int closes = 0;
    chart::ChartBoard::FavoriteListOptions fo;
    fo.showHeader = false;
    // The padding applies to the left and right only, so 6 becomes margins of 6, 0, 6, 0.
    fo.listPadding = 6;
    fo.onItemSelected = [&](const MarketCategoryMo& s) { picked << s; };
    fo.onPanelClose = [&] { ++closes; };
    auto* list = qobject_cast<FavoriteStocksWidget*>(board.favoriteList(fo, &parent));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->parentWidget(), &parent);
    EXPECT_EQ(list->header(), nullptr);
    EXPECT_EQ(list->effectiveListPadding(), QMargins(6, 0, 6, 0));
    // Remembered because a pick in this list must go to the callback alone and leave the
    // application's current symbol as it was.
    const QString before = SymbolUtil::symbolUtil().currentSymbol();
    // Calls the row's tap handler directly, so the list needs neither to be shown nor filled.
    list->_onChooseItemTap(rowOf(gold()));
    EXPECT_EQ(closes, 1);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].fullCode(), QStringLiteral("AU.SHFE"));
    EXPECT_EQ(SymbolUtil::symbolUtil().currentSymbol(), before);

    int searchCloses = 0;
    chart::ChartBoard::SearchOptions so;
    so.onSymbolSelected = [&](const MarketCategoryMo& s) { picked << s; };
    so.closePanel = [&] { ++searchCloses; };
    auto* search = qobject_cast<SearchStocksWidget*>(board.symbolSearch(so, &parent));
    ASSERT_NE(search, nullptr);
    search->_onItemTap(rowOf(gold()));
    // Both panels append to the same list, so the search's pick is the second entry, while its
    // close callback has a counter of its own.
    EXPECT_EQ(picked.size(), 2);
    EXPECT_EQ(searchCloses, 1);

    // The alert list is ours, and its tab is what the clean-up asks for; any other widget
    // counts as the price tab.
    auto* alerts = qobject_cast<WarnListWidget*>(board.warnList(&parent));
    ASSERT_NE(alerts, nullptr);
    EXPECT_LE(alerts->maximumHeight(), 500);
    EXPECT_EQ(board.warnListTabIndex(alerts), 0);
    alerts->tabs()->setCurrentIndex(1);
    EXPECT_EQ(board.warnListTabIndex(alerts), 1);
    QWidget other;
    EXPECT_EQ(board.warnListTabIndex(&other), 0);
}

// The alert popup is the symbol's asset header over the price and indicator tabs, and the
// list's clean-up reaches the manager of its tab.
TEST_F(QuotesChartBoardTest, TheAlertPanelAndTheCleanUpReachTheAlertManagers)
{
    QWidget window;
    // Toasts appear in the root window, so it is set before the clean-up is called and their texts
    // can be read from it.
    MyGlobal::setRootWindow(&window);
    QWidget* panel = chart::ChartBoard::current().warnAlertPanel(gold(), false, &window);
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->findChild<AssetHeaderWidget*>(), nullptr);
    EXPECT_NE(qobject_cast<WarnAlertPanel*>(panel), nullptr);
    EXPECT_NE(panel->findChild<PriceAlertView*>(), nullptr);
    EXPECT_NE(panel->findChild<IndicatorAlertView*>(), nullptr);
    EXPECT_LE(panel->maximumHeight(), 500);

    // Nothing has fired: each tab's manager says so in its own words.
    chart::ChartBoard::current().deleteInvalidWarns(0);
    // The argument is the tab index, as warnListTabIndex gives it: 0 cleans up the price alerts
    // and 1 the indicator alerts. The toasts are compared in this order.
    chart::ChartBoard::current().deleteInvalidWarns(1);
    QStringList texts;
    for (Toast* t : Toast::toastsIn(&window))
        texts << t->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("没有已触发的预警需要删除"), QStringLiteral("没有已触发的指标预警需要删除")}));
    // The toasts are removed and the root pointer is cleared while the window still exists, since
    // it is a local that dies at the end of the test.
    MyGlobal::removeAllToasts();
    MyGlobal::setRootWindow(nullptr);
}

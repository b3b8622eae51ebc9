// The market page: the quote list beside the chart area, list picks into the focused cell,
// a cell's detail, sign-out back to one chart, the stored grid at a restart, mini-window
// and full-screen modes, quick layout choices; snapshots of the page.
#include "quotesfixture.h"

#include "app/account/userinfomag.h"
#include "app/chart/chartboard.h"
#include "app/chart/layout/charthost.h"
#include "app/chart/layoutmodel/chartlayoutcontroller.h"
#include "app/chart/layoutmodel/chartlayoutstore.h"
#include "app/core/windowutil.h"
#include "app/market/initializetask.h"
#include "app/market/marketevents.h"
#include "app/market/quotehub.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/quotes/favoritemag.h"
#include "app/quotes/favoritestockswidget.h"
#include "app/quotes/quotationhome.h"
#include "app/quotes/quotationpage.h"
#include "app/quotes/quotationtabmag.h"
#include "app/quotes/quotesevents.h"
#include "corekit/eventbus.h"
#include "corekit/sputil.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/statusviews.h"
#include "support/memorychartboard.h"

#include <QDir>
#include <QFile>
#include <QTimer>

using namespace app;
using namespace quotestest;
using T = chart::ChartGridLayoutType;

namespace {

// A token stands for being signed in and also for having a user record; VIP access is set apart
// from it, so a signed-in user without VIP can be tried.
class FakeLayoutUser : public chart::ChartLayoutUser {
public:
    FakeLayoutUser(bool token, bool vip) : token(token), vip(vip) {}
    bool hasToken() const override { return token; }
    bool hasUserRecord() const override { return token; }
    bool hasLayoutVipAccess() const override { return vip; }
    bool token, vip;
};

// Keeps the encoded text rather than the objects, so a save followed by a load goes through the
// real encoder and decoder. As a fixture member it outlives a QuotationHome, which lets a test
// play a restart.
class MemoryStorage : public chart::ChartLayoutStorage {
public:
    void save(const chart::ChartColumnPool& pool, int focus, T type) override
    {
        text = chart::ChartMultiLayoutStore::encode(pool, focus, type);
    }
    std::optional<chart::ChartMultiLayoutSnapshot> load() override { return chart::ChartMultiLayoutStore::decode(text); }
    // Text made of blanks alone counts as nothing saved.
    bool hasSavedLayout() const override { return !text.trimmed().isEmpty(); }
    QString text;
};

// Favourites for new grid cells; holds its answers when asked to.
class FakeSymbols : public chart::ChartLayoutSymbolSource {
public:
    // Without hold the answer still comes from the event loop and not inside the call, so callers
    // have to wait for a layout change. Qt drops the timer's call if the context object is
    // destroyed first.
    void ensureLoaded(QObject* context, Loaded done) override
    {
        if (hold) {
            // Held answers are kept without their context, so the test must release them while the
            // home is still alive.
            pending << std::move(done);
            return;
        }
        QTimer::singleShot(0, context, [done = std::move(done)] { done({}); });
    }
    QList<chart::ChartLayoutSeedRow> userFavorites() const override { return favorites; }
    QList<chart::ChartLayoutSeedRow> hotStocks() const override { return {}; }
    bool isExcludedCnyAStock(const QString&) const override { return false; }

    // None of the five is XAUUSD.GOODS, the symbol the fixture makes current. Together with it
    // they make six, the number of cells in the multi layout.
    QList<chart::ChartLayoutSeedRow> favorites{{QStringLiteral("现货白银"), QStringLiteral("XAGUSD.GOODS")},
                                               {QStringLiteral("美原油"), QStringLiteral("USOIL.GOODS")},
                                               {QStringLiteral("黄金"), QStringLiteral("AU.SHFE")},
                                               {QStringLiteral("沪深300"), QStringLiteral("IF.CFFEX")},
                                               {QStringLiteral("浦发银行"), QStringLiteral("600000.SH")}};
    bool hold = false;
    QList<Loaded> pending;
};

// Stands for the chart area: keeps what the home handed it.
class HostProbe : public QWidget {
public:
    // The options are kept whole so that a test can call their callbacks, as the layout menu
    // would, without building real charts.
    HostProbe(chart::ChartHostLayoutWidget::Options o, QWidget* parent) : QWidget(parent), options(std::move(o)) {}
    chart::ChartHostLayoutWidget::Options options;
};

// A small market with one category, its two groups, and four symbols spread over them.
MarketDataMo boardData()
{
    MarketDataMo d;
    d.allStock = QList<MarketCategoryMo>{
        symbol(QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS"), QStringLiteral("GOODS")),
        symbol(QStringLiteral("现货白银"), QStringLiteral("XAGUSD"), QStringLiteral("GOODS"), QStringLiteral("GOODS")),
        symbol(QStringLiteral("美原油"), QStringLiteral("USOIL"), QStringLiteral("GOODS"), QStringLiteral("GOODS")),
        symbol(QStringLiteral("欧元美元"), QStringLiteral("EURUSD"), QStringLiteral("FX"), QStringLiteral("FX")),
    };
    MarketTypeChildMo metals;
    metals.showname = QStringLiteral("贵金属");
    // Exchange, dash, type: this has to match the exchange and type given to the symbols above, or
    // the group would find none of them.
    metals.exchange = QStringList{QStringLiteral("GOODS-GOODS")};
    MarketTypeChildMo fx;
    fx.showname = QStringLiteral("外汇");
    fx.exchange = QStringList{QStringLiteral("FX-FX")};
    MarketTypeMo global;
    global.name = QStringLiteral("环球");
    global.list = QList<MarketTypeChildMo>{metals, fx};
    d.allType = QList<MarketTypeMo>{global};
    return d;
}

// Everything a QuotationHome is given lives in this fixture, so a test can destroy the home and
// open another on the same storage, favourites and user.
class QuotationHomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(dirs.supportDir());
        // Both flags sit in singletons and are read by the home, so they are set to a known state
        // before one is opened.
        WindowUtil::instance().setMiniWindows(false);
        MarketQuMag::instance().isToggleFullscreen = false;
        installSharedSymbols();
        SymbolUtil::symbolUtil().setCurrentSymbol(QStringLiteral("XAUUSD.GOODS"));
        // Fills the fixture's own store, which the tabs read. It is separate from the shared
        // SymbolUtil, which holds the current symbol.
        store.saveMarketData(boardData());
        UserInfoMag::instance().setToken(QStringLiteral("token-1"));
        chart::ChartBoard::install(std::make_shared<testsupport::MemoryChartBoard>());
    }
    void TearDown() override
    {
        // The home goes first. It reacts to a sign-out, so clearing the token below while it was
        // alive would start a layout change during the teardown.
        home.reset();
        WindowUtil::instance().setMiniWindows(false);
        MarketQuMag::instance().isToggleFullscreen = false;
        UserInfoMag::instance().setToken(QString());
        chart::ChartBoard::install(nullptr);
        SkinMgr::setSkinIndex(0);
    }

    // Reads user, symbols and favorites at the time of the call. A test that replaces one of them
    // must do so before calling this, or the home gets the old one.
    QuotationHome::Options options(bool realHost = false)
    {
        QuotationHome::Options o;
        o.page.tabs = &tabs;
        o.page.updateHolder = [](const QStringList&) {};
        o.page.removeHolder = [] {};
        o.page.usage = [](const QString&, const QString&, const UsageEventArgs&) {};
        o.page.listDeps.hub = &hub;
        o.page.listDeps.subscriptions = &subs;
        // The panel factory keeps these pointers and not the fixture, so it goes on using the
        // manager that was current when the options were made.
        FavoriteMag* fav = favorites.get();
        QuoteHub* h = &hub;
        QuoteSubscriptionManager* s = &subs;
        o.page.favoritesPanel = [fav, h, s](QWidget* parent) {
            FavoriteStocksWidget::Options fo;
            fo.favorites = fav;
            fo.listDeps.hub = h;
            fo.listDeps.subscriptions = s;
            return new FavoriteStocksWidget(fo, parent);
        };
        // The chart area the page itself opens in a narrow window. It is the real widget whatever
        // realHost says; that flag concerns the area beside the list.
        o.page.chartHost = [](chart::ChartLayoutController& c, QWidget* parent) -> QWidget* {
            chart::ChartHostLayoutWidget::Options ho;
            ho.controller = &c;
            return new chart::ChartHostLayoutWidget(ho, parent);
        };
        o.layoutDeps.storage = &storage;
        o.layoutDeps.user = user;
        o.layoutDeps.symbols = symbols;
        // Left unset, the home builds its own ChartHostLayoutWidget, which the detail and snapshot
        // tests need.
        if (!realHost)
            o.chartHost = [](const chart::ChartHostLayoutWidget::Options& ho, QWidget* parent) { return new HostProbe(ho, parent); };
        return o;
    }
    QuotationHome& open(QuotationHome::Options o, QSize size = QSize(1400, 800))
    {
        // The new home is built before the assignment destroys an old one. Tests that play a
        // restart therefore reset home first, so that two never run on the same storage.
        home = std::make_unique<QuotationHome>(std::move(o));
        home->resize(size);
        home->show();
        pump();
        return *home;
    }
    QuotationHome& open(bool realHost = false) { return open(options(realHost)); }
    // Null when the home has a real chart area or, in a narrow window, none at all. HostProbe
    // declares no Q_OBJECT, so qobject_cast would not do here.
    HostProbe* probe() const { return dynamic_cast<HostProbe*>(home->chartHost()); }
    chart::ChartLayoutController& controller() const { return home->layoutController(); }
    // Needs the probe, so it works with open() in its default form. The grid comes up only after
    // the symbol source has answered, hence the wait.
    void enterGrid(T type)
    {
        probe()->options.onLayoutGridSelected(type);
        WAIT_UNTIL(controller().layoutType() == type);
    }
    static QStringList symbolsOf(const chart::ChartLayoutController& c)
    {
        QStringList out;
        for (const auto& col : c.columns())
            out << col.symbol;
        return out;
    }

    testkit::ScopedTestDirs dirs;
    testkit::ScopedOfflineServices offline;
    testsupport::FakeSession session;
    MemoryStorage storage;
    std::shared_ptr<FakeLayoutUser> user = std::make_shared<FakeLayoutUser>(true, true);
    std::shared_ptr<FakeSymbols> symbols = std::make_shared<FakeSymbols>();
    SymbolUtil store;
    // Points at store, which is declared before it and so is destroyed after it.
    QuotationTabMag tabs{&store};
    QuoteHub hub{0};
    QuoteSubscriptionManager subs{[](const QStringList&) {}};
    // Three hot stocks, which become the favourites of a manager that has nothing stored.
    std::shared_ptr<FakeDao> dao = [] {
        auto d = std::make_shared<FakeDao>();
        ordered_json items = ordered_json::array();
        for (const char* c : {"XAUUSD", "XAGUSD", "USOIL"})
            items.push_back({{"code", c}, {"exchange", "GOODS"}, {"name", c}, {"d", 2}});
        d->hotReply = ordered_json{{"data", items}};
        return d;
    }();
    std::unique_ptr<FavoriteMag> favorites = std::make_unique<FavoriteMag>(dao);
    // Declared last, so it is destroyed before the storage, hub and tabs it points to, even where
    // a test leaves it open.
    std::unique_ptr<QuotationHome> home;
};

// The code is used twice, for the first two fields; "EURUSD" and "FX" give the full code
// EURUSD.FX.
MarketCategoryMo pick(const char* code, const char* exchange)
{
    return MarketCategoryMo({QString::fromLatin1(code), QString::fromLatin1(code), QString::fromLatin1(exchange)});
}

} // namespace

TEST_F(QuotationHomeTest, AListPickGoesToCellZeroOnOneChartAndOnlyToTheFocusedCellOfAGrid)
{
    open();
    // After the first frame cell 0 holds the current symbol.
    WAIT_UNTIL(!controller().columns().isEmpty() && controller().columns()[0].symbol == QStringLiteral("XAUUSD.GOODS"));

    corekit::EventBusManager::fire(SwitchMarketCategoryEvent{pick("EURUSD", "FX")});
    pump();
    EXPECT_EQ(symbolsOf(controller()), QStringList{QStringLiteral("EURUSD.FX")});
    EXPECT_EQ(SymbolUtil::symbolUtil().currentSymbol(), QStringLiteral("EURUSD.FX"));

    enterGrid(T::four);
    // Neither the first nor the last of the four cells, so a pick that went to either end would be
    // noticed.
    controller().setFocusColumnIndex(2);
    const QStringList before = symbolsOf(controller());
    ASSERT_EQ(before.size(), 4);
    corekit::EventBusManager::fire(SwitchMarketCategoryEvent{pick("USOIL", "GOODS")});
    pump();
    // A copy of all four symbols with one replaced, so the comparison also fails if another cell
    // moves.
    QStringList want = before;
    want[2] = QStringLiteral("USOIL.GOODS");
    EXPECT_EQ(symbolsOf(controller()), want);
    EXPECT_EQ(SymbolUtil::symbolUtil().currentSymbol(), QStringLiteral("USOIL.GOODS"));
}

TEST_F(QuotationHomeTest, EnteringTheFocusedCellsDetailShowsThatCellAsTheSingleChart)
{
    open(true);
    auto* host = dynamic_cast<chart::ChartHostLayoutWidget*>(home->chartHost());
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->singleBody()) << "one chart at first";
    // Asks the controller directly, because with the real chart area there is no probe whose
    // callback could be called.
    controller().enterMultiLayoutAsync(T::four, QString());
    WAIT_UNTIL(controller().layoutType() == T::four);
    controller().setFocusColumnIndex(2);
    // A copy, since leaving the grid replaces the columns it is read from.
    const chart::ChartColumnConfig focused = controller().columns()[2];
    ASSERT_FALSE(focused.symbol.isEmpty());
    // If both cells showed the same symbol, falling back to cell 0 by mistake would go unnoticed.
    ASSERT_NE(focused.symbol, controller().columns()[0].symbol);
    WAIT_UNTIL(host->grid());

    home->_onFocusColumnEnterDetail();
    EXPECT_EQ(controller().layoutType(), T::single);
    ASSERT_EQ(controller().columns().size(), 1);
    // The whole column is compared and not just its symbol, so a cell rebuilt under a new id
    // fails.
    EXPECT_EQ(controller().columns()[0], focused) << "the cell's symbol and its id";
    EXPECT_EQ(SymbolUtil::symbolUtil().currentSymbol(), focused.symbol);
    WAIT_UNTIL(host->singleBody());
}

TEST_F(QuotationHomeTest, SigningOutInAGridFallsBackToOneChartAndSigningInKeepsIt)
{
    open();
    enterGrid(T::multi);
    UserInfoMag::instance().setToken(QString());
    // Read without a pump: the fall back to one chart happens inside setToken.
    EXPECT_EQ(controller().layoutType(), T::single) << "at once";
    // Signing in again must not bring the grid back, so events are run before the second look.
    UserInfoMag::instance().setToken(QStringLiteral("token-2"));
    pump();
    EXPECT_EQ(controller().layoutType(), T::single);
}

TEST_F(QuotationHomeTest, ARestartShowsTheStoredGridOnlyToAVip)
{
    open();
    enterGrid(T::four);
    // The end of the first run. What it stored stays in the fixture's storage for the starts
    // below.
    home.reset();

    struct Case {
        const char* who;
        bool token, vip;
        T want;
    };
    // The VIP comes first and keeps the grid; the two lowered starts each show a single chart in
    // place of the stored four.
    for (const Case& c : {Case{"VIP", true, true, T::four}, Case{"guest", false, false, T::single},
                          Case{"signed-in non-VIP", true, false, T::single}}) {
        SCOPED_TRACE(c.who);
        // Each start reads what the VIP's run stored.
        user = std::make_shared<FakeLayoutUser>(c.token, c.vip);
        open();
        EXPECT_EQ(controller().layoutType(), c.want);
        // The number of columns has to follow the layout, so a lowered start may not keep the
        // other cells behind its one chart.
        EXPECT_EQ(controller().columns().size(), chart::ChartGridLayoutTypeX::count(c.want));
        home.reset();
        if (c.want == T::single) {
            // The lowered start rewrote the store; put the VIP's grid back for the next case.
            user = std::make_shared<FakeLayoutUser>(true, true);
            open();
            enterGrid(T::four);
            home.reset();
        }
    }
}

// A signed-out session added five favourites and looked at 白银连续 last; the next start is a
// fresh process reading what that session stored.
TEST_F(QuotationHomeTest, AGuestsRestartBringsBackTheFavouritesAndTheLastViewedSymbol)
{
    const QString from = testkit::fixturePath(QStringLiteral("app/quotes/fixtures/guest_restart/"));
    QDir().mkpath(dirs.supportDir());
    for (const char* name : {"local_storage.json", "shared_preferences.json"}) {
        const QString file = QString::fromLatin1(name);
        // QFile::copy does not overwrite an existing file, so a file left by SetUp would make the
        // copy fail.
        QFile::remove(dirs.supportDir() + QLatin1Char('/') + file);
        ASSERT_TRUE(QFile::copy(from + file, dirs.supportDir() + QLatin1Char('/') + file)) << name;
    }
    // Run again after the copy, because SetUp had already opened the storage before the files were
    // there.
    corekit::LocalStorageUtil::init(dirs.supportDir());
    corekit::SpUtil::resetForTests(); // the layout store opens the copied file
    UserInfoMag::instance().setToken(QString());
    user = std::make_shared<FakeLayoutUser>(false, false);
    // Made after the storage is read again and before options() is called, since the options take
    // the pointer of the current manager.
    favorites = std::make_unique<FavoriteMag>(dao);
    SymbolUtil fresh; // nothing picked yet in this run

    QuotationHome::Options o = options();
    // With no storage given, the home uses the shared ChartMultiLayoutStore, the one read back
    // further down.
    o.layoutDeps.storage = nullptr;
    o.symbols = &fresh;
    open(std::move(o));
    favorites->ensureLoaded();
    pump();

    // The fake source offers three other rows in another order, so this list can only be the
    // stored one.
    EXPECT_EQ(codes(favorites->userFavorites()),
              (QStringList{"AG.SHFE", "EURUSD.FX", "USOIL.GOODS", "IF.CFFEX", "XAUUSD.GOODS"}));
    EXPECT_EQ(symbolsOf(controller()), QStringList{QStringLiteral("AG.SHFE")});
    EXPECT_EQ(fresh.currentSymbol(), QStringLiteral("AG.SHFE"));
    const std::optional<chart::ChartMultiLayoutSnapshot> stored = chart::ChartMultiLayoutStore::instance().load();
    // Stops here if nothing is stored, because the value is dereferenced next.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->columnPool.value(0).symbol, QStringLiteral("AG.SHFE")) << "the start keeps the stored layout";

    // The home points to fresh, a local, so it must go before this function returns; TearDown
    // would be too late.
    home.reset();
    // Lets go of the copied preferences, so that later tests do not read this guest's layout.
    corekit::SpUtil::resetForTests();
}

TEST_F(QuotationHomeTest, MiniWindowShowsNoChartAreaWhilePicksStillReachTheController)
{
    WindowUtil::instance().setMiniWindows(true);
    open(options(), QSize(414, 800));
    // In a narrow window the home has neither a chart area nor a row to put it in; the page fills
    // it completely.
    EXPECT_EQ(home->chartHost(), nullptr);
    EXPECT_EQ(home->panelRow(), nullptr);
    EXPECT_TRUE(home->quotationPage()->isVisible());
    EXPECT_EQ(home->quotationPage()->geometry(), home->rect());
    // The controller exists without a chart area and must still follow picks, so that a chart
    // opened later shows the right symbol.
    corekit::EventBusManager::fire(SwitchMarketCategoryEvent{pick("XAGUSD", "GOODS")});
    pump();
    EXPECT_EQ(symbolsOf(controller()), QStringList{QStringLiteral("XAGUSD.GOODS")});

    // Back to the wide window: the chart area comes back on the same controller.
    QuotationPage* page = home->quotationPage();
    // Setting the flag and telling the listeners together stand for a window being widened; the
    // home rebuilds its parts on the notice.
    WindowUtil::instance().setMiniWindows(false);
    WindowUtil::instance().notifyListeners();
    ASSERT_NE(probe(), nullptr);
    EXPECT_EQ(probe()->options.controller.data(), &controller());
    // The same page object, moved into the new row rather than made again, so it keeps its state.
    EXPECT_EQ(home->quotationPage(), page);
    EXPECT_EQ(page->parentWidget(), home->panelRow());
}

// A chart opened over the list in the narrow window goes when the window widens: the list
// is back where it belongs beside the chart area, and the title bar drops its back control.
TEST_F(QuotationHomeTest, WideningTheWindowPutsTheListBackInPlaceOfTheNarrowChart)
{
    WindowUtil::instance().setMiniWindows(true);
    open(options(), QSize(414, 800));
    // Follows the page's state through the home, so its text shows whether the way back to the
    // list is offered.
    QuotationBarView bar(home.get());
    QuotationPage* page = home->quotationPage();
    corekit::EventBusManager::fire(QuotationWindowEvent{QStringLiteral("showChartHost")});
    // The overlay opens in answer to an event, so it is polled for and not read at once.
    QTRY_VERIFY(page->chartHostShown());
    ASSERT_NE(page->chartHost(), nullptr);
    QTRY_VERIFY(!bar.trailingText().isEmpty());

    WindowUtil::instance().setMiniWindows(false);
    WindowUtil::instance().notifyListeners();
    ASSERT_NE(home->panelRow(), nullptr);
    QTRY_VERIFY(!page->chartHostShown());
    // The page keeps its chart widget and hides it, so the pointer is still good here.
    EXPECT_TRUE(page->chartHost()->isHidden());
    QTRY_VERIFY(bar.trailingText().isEmpty());
    EXPECT_TRUE(bar.trailingText().isEmpty()) << "no \"‹ 行情\" left to press";
}

TEST_F(QuotationHomeTest, FullScreenHidesTheListAndItsLineKeepingItsStateAndWidth)
{
    open();
    ResizablePanelRow* row = home->panelRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->leftWidth(), QuotationHome::kMinLeft);
    // Starts from the minimum, so a drag of 70 ending at 510 means a minimum of 440. If kMinLeft
    // changes, both 510s in this test change with it.
    row->dragBy(70);
    EXPECT_EQ(row->leftWidth(), 510);
    QuotationPage* page = home->quotationPage();
    QWidget* host = home->chartHost();
    ASSERT_TRUE(home->dividerLine()->isVisible());
    EXPECT_EQ(home->dividerLine()->width(), 1);

    // The flag is set before the event because the event carries no value: those who receive it
    // read the flag.
    MarketQuMag::instance().isToggleFullscreen = true;
    corekit::EventBusManager::fire(QuotationFullscreenToggleEvent{});
    pump();
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(home->quotationPage(), page) << "the list is kept";
    EXPECT_EQ(home->chartHost(), host) << "and so is the chart area";
    EXPECT_FALSE(home->dividerLine()->isVisible());
    // The list and its 1-pixel line give up all their room, so the chart area is as wide as the
    // home.
    EXPECT_EQ(host->width(), home->width());

    MarketQuMag::instance().isToggleFullscreen = false;
    corekit::EventBusManager::fire(QuotationFullscreenToggleEvent{});
    pump();
    EXPECT_TRUE(page->isVisible());
    // The dragged width has to come back, not the minimum the row started with.
    EXPECT_EQ(page->width(), 510);
    EXPECT_TRUE(home->dividerLine()->isVisible());
}

TEST_F(QuotationHomeTest, TwoQuickLayoutChoicesEndOnTheSecond)
{
    open();
    // Set after opening, so that the two choices below are the requests that wait.
    symbols->hold = true;
    probe()->options.onLayoutGridSelected(T::four);
    probe()->options.onLayoutGridSelected(T::multi);
    // The second choice does not remove the first request, so both answers will come and the
    // controller has to tell them apart.
    ASSERT_EQ(symbols->pending.size(), 2);
    // The second answer comes first; the first choice, answered late, changes nothing.
    symbols->pending.takeAt(1)({});
    WAIT_UNTIL(controller().layoutType() == T::multi);
    // The second answer has been taken out, so index 0 is the first choice, now out of date.
    symbols->pending.takeAt(0)({});
    pump();
    EXPECT_EQ(controller().layoutType(), T::multi);
    // Six cells belong to multi; four here would mean the late answer had rebuilt the columns.
    EXPECT_EQ(controller().columns().size(), 6);
}

TEST_F(QuotationHomeTest, TheChartAreaIsOfferedEveryLayoutWithTheMenuOnTheSingleChart)
{
    open();
    ASSERT_NE(probe(), nullptr);
    const auto& o = probe()->options;
    EXPECT_TRUE(o.showLayoutMenuInSingle);
    ASSERT_TRUE(o.layoutGridOptions);
    EXPECT_EQ(*o.layoutGridOptions, (QList<T>{T::single, T::double_, T::four, T::multi}));
    EXPECT_TRUE(o.onFocusColumnEnterDetail);
    // Choosing the layout already in use must leave it as it is, with no symbol request to wait
    // for.
    probe()->options.onLayoutGridSelected(T::single);
    EXPECT_EQ(controller().layoutType(), T::single);
}

TEST_F(QuotationHomeTest, SnapshotsInBothSkins)
{
    // Replaces the tabs' waiting by a zero timer, whatever delay was asked for, so the pages load
    // without real pauses.
    tabs.setWaiter([](int, std::function<void()> fn) { QTimer::singleShot(0, fn); });
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString suffix = skin == 0 ? QStringLiteral("light") : QStringLiteral("dark");
        open(options(true), QSize(1400, 820));
        WAIT_UNTIL(!home->quotationPage()->isLoading());
        // Time for layout and painting to settle before the picture is taken.
        QTest::qWait(100);
        EXPECT_FALSE(testkit::saveSnapshot(home.get(), QStringLiteral("quotation_home_single_") + suffix).isEmpty());

        controller().enterMultiLayoutAsync(T::four, QString());
        WAIT_UNTIL(controller().layoutType() == T::four);
        QTest::qWait(100);
        EXPECT_FALSE(testkit::saveSnapshot(home.get(), QStringLiteral("quotation_home_four_") + suffix).isEmpty());

        MarketQuMag::instance().isToggleFullscreen = true;
        corekit::EventBusManager::fire(QuotationFullscreenToggleEvent{});
        QTest::qWait(80);
        EXPECT_FALSE(testkit::saveSnapshot(home.get(), QStringLiteral("quotation_home_fullscreen_") + suffix).isEmpty());
        // Lowered without an event, as this home is about to go; the next one reads the flag when
        // it opens.
        MarketQuMag::instance().isToggleFullscreen = false;
        // The storage outlives the home and the user is a VIP, so a stored grid of four would come
        // back in the narrow window below.
        controller().setLayoutType(T::single);
        home.reset();

        WindowUtil::instance().setMiniWindows(true);
        // A new home and not a resized one, so the narrow pictures show a start in mini mode.
        open(options(true), QSize(414, 820));
        WAIT_UNTIL(!home->quotationPage()->isLoading());
        QTest::qWait(100);
        EXPECT_FALSE(testkit::saveSnapshot(home.get(), QStringLiteral("quotation_home_mini_") + suffix).isEmpty());
        corekit::EventBusManager::fire(QuotationWindowEvent{QStringLiteral("showChartHost")});
        QTest::qWait(100);
        EXPECT_FALSE(testkit::saveSnapshot(home.get(), QStringLiteral("quotation_home_mini_chart_") + suffix).isEmpty());
        home.reset();
        // Put back inside the loop, because the next skin begins with the wide window.
        WindowUtil::instance().setMiniWindows(false);
    }
}

// The symbol list the app ships with keys its categories as the board reads them
// (exchange "-" type), so every category tab of a first start has symbols to show.
TEST(BundledSymbolList, EveryCategoryTabHasSymbols)
{
    QFile f(QString::fromUtf8(InitializeTask::kSymbolAsset));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = InitializeTask::symbolListFromZip(f.readAll());
    ASSERT_FALSE(text.isEmpty());
    SymbolUtil store;
    // Saving reports whether the list could be used; tabs built on a store without symbols would
    // tell nothing.
    ASSERT_TRUE(store.saveMarketData(MarketDataMo::fromJson(ordered_json::parse(text.toStdString()))));
    QuotationTabMag tabs(&store);
    bool loaded = false;
    tabs.loadTabModelListData([&] { loaded = true; });
    WAIT_UNTIL(loaded);
    // Without a second tab the loop below would have nothing to check and the test would pass for
    // no reason.
    ASSERT_GT(tabs.tabModelList().size(), 1);
    // The first tab is left out, since the check is about the category tabs that follow it.
    for (const TabLabelRef& tab : tabs.tabModelList().mid(1)) {
        // The name is optional, so a tab without one is traced with an empty text.
        SCOPED_TRACE(tab->name.value_or(QString()).toStdString());
        EXPECT_FALSE(tab->sections.isEmpty());
        EXPECT_FALSE(tab->visibleCodes.isEmpty());
    }
}

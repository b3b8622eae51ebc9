/*
 * Exercises the favourites, recent and search panels on a fake data source, checking what they
 * display and what a tap leads to. A test builds a FavoriteMag, whose rows come from the fake's
 * hot-stocks reply, and hands it to a panel together with the fixture's hub and subscriptions.
 * Taps are made by calling the panels' handlers directly, and the outcome is read from callbacks
 * or from the switch and window events the fixture records. The mini-window flag, the current
 * symbol and the skin are shared by the whole process, so tests set them before use and put back
 * the flag and the skin. Events and subscriptions may arrive late, hence the pumps and waits
 * before results are read.
 */
#include "quotesfixture.h"
#include "snapshotcheck.h"

#include "app/core/windowutil.h"
#include "app/market/marketcolorutil.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/quotes/favoritemag.h"
#include "app/quotes/favoriteorderwidget.h"
#include "app/quotes/favoritestockswidget.h"
#include "app/quotes/quotesevents.h"
#include "app/quotes/recentmag.h"
#include "app/quotes/searchstockswidget.h"
#include "corekit/console.h"
#include "corekit/eventbus.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"

#include <QLabel>
#include <QMainWindow>

using namespace app;
using namespace quotestest;

namespace {

// Hot stocks answered when the test says so.
class HeldHotDao : public FakeDao {
public:
    // Unanswered requests, oldest first. Its size tells a test how many loads are waiting.
    std::deque<Reply> held;
    // The context object is ignored, so nothing here drops a reply when the requester goes. A test
    // has to keep the manager alive until it has answered.
    void getHotStocks(QObject*, Reply done) override
    {
        ++hotCalls;
        held.push_back(std::move(done));
    }
    // Answers the oldest request before returning. There must be one waiting, because front() on
    // an empty deque is undefined; the tests assert held.size() first.
    void answer(const std::optional<ordered_json>& reply)
    {
        // Taken out of the queue before it runs, since a reply may start another load, which would
        // push onto the same deque during the call.
        Reply r = std::move(held.front());
        held.pop_front();
        r(reply);
    }
};

// The current symbol is set to a marker in SetUp, and the two event logs start empty for each test
// because gtest makes a new fixture object every time.
struct PanelsTest : ::testing::Test {
    void SetUp() override
    {
        // Storage is pointed at the test's own directory before any manager is made, so a manager
        // reads what this test stored and not an earlier one's favourites.
        corekit::LocalStorageUtil::init(dirs.supportDir());
        installSharedSymbols();
        corekit::EventBusManager::on<SwitchMarketCategoryEvent>(life, [this](const SwitchMarketCategoryEvent& e) {
            switches << e.marketCategoryMo.fullCode();
        });
        corekit::EventBusManager::on<QuotationWindowEvent>(life, [this](const QuotationWindowEvent& e) { windowActions << e.action; });
        // A marker no test picks: if it is still the current symbol after a tap, the tap did not
        // change it.
        SymbolUtil::symbolUtil().setCurrentSymbol(QStringLiteral("BEFORE.X"));
    }
    // The flag sits in a singleton, so a test that stops at a failed ASSERT would otherwise leave
    // mini mode on for the next one.
    void TearDown() override { WindowUtil::instance().setMiniWindows(false); }
    // The options carry bare pointers to the manager and to fixture members. The manager must
    // outlive the panel, so tests declare it first.
    FavoriteStocksWidget::Options options(FavoriteMag& m)
    {
        FavoriteStocksWidget::Options o;
        o.favorites = &m;
        o.listDeps.hub = &hub;
        o.listDeps.subscriptions = &subs;
        return o;
    }
    // A manager whose favourites are these rows (a signed-out session, stored nothing).
    std::unique_ptr<FavoriteMag> managerWith(const QStringList& full)
    {
        // Rows are fed in as hot stocks because a manager with nothing stored takes those as its
        // favourites. "A1.X" becomes code A1, exchange X, name nA1.X and two decimals; an empty
        // list gives an empty data array, which is a good reply with no rows.
        auto d = std::make_shared<FakeDao>();
        ordered_json items = ordered_json::array();
        for (const QString& f : full)
            items.push_back({{"code", codeOf(f).toStdString()}, {"exchange", exchangeOf(f).toStdString()},
                             {"name", ("n" + f).toStdString()}, {"d", 2}});
        d->hotReply = ordered_json{{"data", items}};
        auto m = std::make_unique<FavoriteMag>(d);
        m->ensureLoaded();
        // A second reference, so the fake lives until the fixture goes, whatever happens to the
        // manager handed to the test.
        daos.push_back(d);
        return m;
    }
    testkit::ScopedTestDirs dirs;
    corekit::Lifetime life;
    QStringList switches, windowActions;
    QuoteHub hub{0};
    // The callback does nothing, so subscriptions are counted by the list widgets without leading
    // to any traffic.
    QuoteSubscriptionManager subs{[](const QStringList&) {}};
    std::vector<std::shared_ptr<FakeDao>> daos;
};

} // namespace

TEST_F(PanelsTest, FirstOpeningShowsLoadingThenTheListOrNoFavourites)
{
    // An empty want stands for no message at all, which goes with a filled list.
    struct Case { const char* what; ordered_json reply; QString want; int rows; };
    const QList<Case> cases{
        {"hot stocks fill the list", ordered_json{{"data", hotItems(3)}}, QString(), 3},
        {"nothing at all", ordered_json{{"data", ordered_json::array()}}, QStringLiteral("暂无自选"), 0},
    };
    // Fresh objects for each case, so the second panel starts from a manager that has not loaded
    // yet.
    for (const Case& c : cases) {
        auto dao = std::make_shared<HeldHotDao>();
        FavoriteMag mag(dao);
        FavoriteStocksWidget panel(options(mag));
        panel.resize(440, 600);
        panel.show();
        EXPECT_EQ(panel.emptyText(), QStringLiteral("加载中...")) << c.what;
        EXPECT_TRUE(panel.isLoading());
        EXPECT_EQ(panel.itemList(), nullptr);
        // One request for one opening. This also guards answer(), which needs a waiting reply.
        ASSERT_EQ(dao->held.size(), 1u);
        // The reply runs inside this call, so the checks below need no pump or wait.
        dao->answer(c.reply);
        EXPECT_FALSE(panel.isLoading()) << c.what;
        EXPECT_EQ(panel.emptyText(), c.want) << c.what;
        EXPECT_EQ(panel.shownFavorites()->size(), c.rows) << c.what;
        // With no rows the panel makes no list widget: 3 rows expect a widget, 0 rows expect null.
        EXPECT_EQ(panel.itemList() != nullptr, c.rows > 0) << c.what;
    }
}

// The hot stocks cannot be read and nothing else is there: the favourites panel and the order
// editor each write why on the console and leave their loading state.
TEST_F(PanelsTest, AFailedLoadIsWrittenByThePanelAndTheEditor)
{
    auto dao = std::make_shared<HeldHotDao>();
    FavoriteMag mag(dao);
    // Made before the panel, so that lines written during the load are captured.
    corekit::ConsoleRecorder console;
    // The lines naming `part`, one a line, so a failure prints them readably.
    const auto linesWith = [&](const QString& part) {
        QStringList out;
        for (const QString& l : console.lines())
            if (l.contains(part))
                out << l;
        return out.join(QLatin1Char('\n')).toStdString();
    };
    // The call path as the panel prints it. The text is compared whole, so a changed path in the
    // message has to be changed here too.
    const QString stack = QStringLiteral("FavoriteMag::ensureLoaded > FavoriteMag::loadHotStocks");

    FavoriteStocksWidget panel(options(mag));
    panel.resize(440, 600);
    panel.show();
    EXPECT_EQ(panel.emptyText(), QStringLiteral("加载中..."));
    ASSERT_EQ(dao->held.size(), 1u);
    // No value means the request failed, unlike the empty array in the test above, which is a
    // valid answer. Both end on the same empty text, but this one must also write to the console.
    dao->answer(std::nullopt);
    // Compared as one joined string, so a missing, additional or reordered line with this tag
    // fails. The reason comes first, then the path.
    EXPECT_EQ(linesWith(QStringLiteral("[FavoriteStocksWidget]")),
              (QStringList{QStringLiteral(" [FavoriteStocksWidget] 加载自选股票失败: 响应格式错误: Null"),
                           QStringLiteral(" [FavoriteStocksWidget] 堆栈: ") + stack})
                  .join(QLatin1Char('\n'))
                  .toStdString());
    EXPECT_FALSE(panel.isLoading());
    EXPECT_EQ(panel.emptyText(), QStringLiteral("暂无自选"));

    // Opened on the same manager after its failed load. The failure must not count as loaded, or
    // the editor would show an empty list without asking again.
    FavoriteOrderWidget editor(&mag);
    EXPECT_EQ(editor.bodyState(), QStringLiteral("loading"));
    // The panel's request was removed when it was answered, so the one found here is the editor's.
    ASSERT_EQ(dao->held.size(), 1u) << "the next load asks again";
    dao->answer(std::nullopt);
    // The editor logs under a tag that differs from its class name, and writes the reason without
    // a path line.
    EXPECT_EQ(linesWith(QStringLiteral("[FavoriteManageWidget]")),
              QStringLiteral(" [FavoriteManageWidget] 加载自选失败: 响应格式错误: Null").toStdString());
    EXPECT_FALSE(editor.isLoading());
    EXPECT_EQ(editor.bodyState(), QStringLiteral("empty"));
}

TEST_F(PanelsTest, SameCodesKeepTheListObjectAReorderReplacesIt)
{
    auto mag = managerWith({"A1.X", "B1.X", "C1.X"});
    FavoriteStocksWidget panel(options(*mag));
    panel.resize(440, 600);
    panel.show();
    // The list registers its codes some time after being shown. Waiting for the first registration
    // gives the later counts a fixed start of 1.
    WAIT_UNTIL(panel.itemList() && panel.itemList()->registrations() == 1);
    // A shared pointer, kept to compare identity: equal pointers mean the panel did not swap its
    // rows, which equal contents alone would not prove.
    const auto shown = panel.shownFavorites();
    StocksItemList* list = panel.itemList();

    corekit::EventBusManager::fire(FavoriteStocksChangedEvent{});
    pump();
    // Time for a late registration to turn up; without it the count of 1 could pass simply because
    // it was read too early.
    QTest::qWait(50);
    EXPECT_EQ(panel.shownFavorites(), shown) << "same codes, same order";
    EXPECT_EQ(panel.itemList(), list);
    EXPECT_EQ(list->registrations(), 1) << "no new subscription";

    // Indexes 2, 0, 1 of A1, B1, C1 give C1, A1, B1: the same codes in another order, which has to
    // count as a change.
    ASSERT_TRUE(mag->updateFavoritesOrder({mag->userFavorites()[2], mag->userFavorites()[0], mag->userFavorites()[1]}));
    WAIT_UNTIL(panel.shownFavorites() != shown);
    EXPECT_EQ(codes(*panel.shownFavorites()), (QStringList{"C1.X", "A1.X", "B1.X"}));
    // Read through the pointer taken before the reorder, so the list widget itself is expected to
    // stay and register a second time with the new order.
    WAIT_UNTIL(list->registrations() == 2);
    EXPECT_EQ(list->lastRegistered(), (QStringList{"C1.X", "A1.X", "B1.X"}));
}

TEST_F(PanelsTest, ChoosingARowOpensItOnTheBoardOrHandsItOver)
{
    // The first row is in the shared symbol store and the second is not. The taps below use the
    // first; the store's miss is tried at the end with hand-made rows.
    auto mag = managerWith({"XAUUSD.GOODS", "ZZ9.NOWHERE"});
    struct Case { const char* what; bool mini; bool handOver; };
    const QList<Case> cases{{"wide window", false, false}, {"mini window", true, false}, {"side panel", false, true}};
    for (const Case& c : cases) {
        switches.clear();
        windowActions.clear();
        SymbolUtil::symbolUtil().setCurrentSymbol(QStringLiteral("BEFORE.X"));
        WindowUtil::instance().setMiniWindows(c.mini);
        // One log for both callbacks, so it shows their order as well as the fact that they ran.
        QStringList steps;
        QList<MarketCategoryMo> handed;
        FavoriteStocksWidget::Options o = options(*mag);
        // Records the current symbol at the moment of closing. "close:BEFORE.X" therefore proves
        // the panel closed before the tapped symbol was made current.
        o.onPanelClose = [&] { steps << QStringLiteral("close:") + SymbolUtil::symbolUtil().currentSymbol(); };
        if (c.handOver)
            o.onItemSelected = [&](const MarketCategoryMo& s) { steps << QStringLiteral("handed"); handed << s; };
        FavoriteStocksWidget panel(o);
        panel._onChooseItemTap(mag->userFavorites()[0]);
        // Delivers queued events first; otherwise the checks that no switch or window event came
        // would prove little.
        pump();
        if (c.handOver) {
            EXPECT_EQ(steps, (QStringList{"close:BEFORE.X", "handed"})) << c.what;
            ASSERT_EQ(handed.size(), 1);
            // The row itself is named nXAUUSD.GOODS, so this name can only have come from looking
            // the code up in the store.
            EXPECT_EQ(handed[0].cn, QStringLiteral("现货黄金")) << "the store's symbol";
            EXPECT_EQ(SymbolUtil::symbolUtil().currentSymbol(), QStringLiteral("BEFORE.X")) << "current symbol unchanged";
            EXPECT_TRUE(switches.isEmpty());
            EXPECT_TRUE(windowActions.isEmpty());
        } else if (c.mini) {
            // In mini mode the symbol is made current directly and the window is asked to show the
            // chart.
            EXPECT_EQ(windowActions, QStringList{"showChartHost"});
            EXPECT_TRUE(switches.isEmpty()) << "no switch event in mini-window mode";
            EXPECT_EQ(SymbolUtil::symbolUtil().currentSymbol(), QStringLiteral("XAUUSD.GOODS"));
        } else {
            EXPECT_EQ(steps, QStringList{"close:BEFORE.X"}) << "closed before the symbol opens";
            EXPECT_EQ(switches, QStringList{"XAUUSD.GOODS"});
            EXPECT_TRUE(windowActions.isEmpty());
        }
    }
    WindowUtil::instance().setMiniWindows(false);

    // Rows the store lacks open with a symbol made from the row.
    struct Made { QString full; QString code, exchange; };
    // "NODOT." ends in its dot, so the exchange comes out empty while the code stays whole. The
    // row's 3 decimals must carry over in both cases.
    for (const Made& m : QList<Made>{{"ZZ9.NOWHERE", "ZZ9", "NOWHERE"}, {"NODOT.", "NODOT", ""}}) {
        const MarketCategoryMo s = FavoriteStocksWidget::_categoryFromChoose(*row(QStringLiteral("x"), m.full, 3));
        EXPECT_EQ(s.code, m.code);
        EXPECT_EQ(s.exchange, m.exchange);
        EXPECT_EQ(s.decimal, 3);
    }
}

TEST_F(PanelsTest, SearchFromTheSidePanelsAddRowClosesBothAndHandsTheSymbolOver)
{
    auto mag = managerWith({"A1.X"});
    QMainWindow window;
    window.resize(1000, 800);
    window.show();
    int closes = 0;
    QList<MarketCategoryMo> handed;
    FavoriteStocksWidget::Options o = options(*mag);
    o.showHeader = false;
    o.listPadding = QMargins(6, 0, 6, 0);
    o.onPanelClose = [&] { ++closes; };
    o.onItemSelected = [&](const MarketCategoryMo& s) { handed << s; };
    // The window owns the panel, as its parent and through setCentralWidget, so the test does not
    // delete it.
    auto* panel = new FavoriteStocksWidget(o, &window);
    window.setCentralWidget(panel);
    EXPECT_EQ(panel->header(), nullptr);
    panel->_onAddQuotationTap();
    auto* popup = window.findChild<CommonPopupPanel*>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->options().title, QStringLiteral("搜索"));
    EXPECT_EQ(popup->options().fWidth, 514);
    auto* search = popup->findChild<SearchStocksWidget*>();
    ASSERT_NE(search, nullptr);
    // The tap passes from the search widget to the side panel's onItemSelected, closing both on
    // the way.
    search->_onItemTap(row(QStringLiteral("平安银行"), QStringLiteral("000001.SZ")));
    // These checks come before pump(), so the popup pointer is not read again once events have
    // run.
    EXPECT_FALSE(popup->isInserted()) << "the search panel closed";
    EXPECT_EQ(closes, 1) << "the side panel closed";
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].fullCode(), QStringLiteral("000001.SZ"));
    pump();
    // Handing the symbol over takes the place of the switch event; sending both would open it
    // twice.
    EXPECT_TRUE(switches.isEmpty());
}

TEST_F(PanelsTest, RecentTapClosesItsPopupFirstAndMiniWindowUsesTheOverlay)
{
    auto mag = managerWith({});
    RecentMag recent(mag.get());
    // The latest visit is listed first, so adding AU.SHFE and then 000001.SZ shows 000001.SZ at
    // index 0 and AU.SHFE at index 1.
    recent.addRecentBrowse(row(QStringLiteral("黄金"), QStringLiteral("AU.SHFE")));
    recent.addRecentBrowse(row(QStringLiteral("平安银行"), QStringLiteral("000001.SZ")));
    QMainWindow window;
    window.resize(1000, 800);
    window.show();
    CommonPopupPanel* popup = RecentBrowseWidget::openPanel(&window, &recent);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->options().title, QStringLiteral("最近浏览"));
    EXPECT_EQ(popup->options().fWidth, 474);
    auto* panel = popup->findChild<RecentBrowseWidget*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(codes(panel->recentSymbols()), (QStringList{"000001.SZ", "AU.SHFE"}));
    ASSERT_NE(panel->itemList(), nullptr);
    // Becomes null if the popup is deleted. Deleted and merely taken out both count as closed
    // here.
    QPointer<CommonPopupPanel> guard(popup);
    // Starts false, so the test also fails if no switch event arrives.
    bool closedBeforeSwitch = false;
    // A lifetime of its own, because the handler refers to locals of this test. Declared after
    // them, it is destroyed before them.
    corekit::Lifetime watch;
    corekit::EventBusManager::on<SwitchMarketCategoryEvent>(watch, [&](const SwitchMarketCategoryEvent&) {
        closedBeforeSwitch = !guard || !guard->isInserted();
    });
    panel->_onItemTap(panel->recentSymbols()[1]);
    EXPECT_TRUE(!guard || !guard->isInserted());
    WAIT_UNTIL(!switches.isEmpty());
    EXPECT_EQ(switches, QStringList{"AU.SHFE"});
    EXPECT_TRUE(closedBeforeSwitch);
    EXPECT_EQ(SymbolUtil::symbolUtil().currentSymbol(), QStringLiteral("AU.SHFE"));

    // Mini window: the overlay, no switch; the popup is narrower.
    switches.clear();
    // The flag is read when the popup opens, which is why the width goes from 474 to 414 only for
    // the second one.
    WindowUtil::instance().setMiniWindows(true);
    CommonPopupPanel* narrow = RecentBrowseWidget::openPanel(&window, &recent);
    EXPECT_EQ(narrow->options().fWidth, 414);
    narrow->findChild<RecentBrowseWidget*>()->_onItemTap(row(QStringLiteral("平安银行"), QStringLiteral("000001.SZ")));
    pump();
    EXPECT_EQ(windowActions, QStringList{"showChartHost"});
    EXPECT_TRUE(switches.isEmpty());
    WindowUtil::instance().setMiniWindows(false);

}

TEST_F(PanelsTest, AnEmptyHistoryShowsItsTextAndNoList)
{
    auto none = managerWith({});
    RecentMag empty(none.get());
    RecentBrowseWidget::Options ro;
    ro.recent = &empty;
    ro.onPanelClose = [] {};
    RecentBrowseWidget blank(ro);
    // An assertion that stops the test, since the label is dereferenced next.
    ASSERT_NE(blank.emptyLabel(), nullptr);
    EXPECT_EQ(blank.emptyLabel()->text(), QStringLiteral("暂无最近浏览"));
    EXPECT_EQ(blank.itemList(), nullptr);
}

TEST_F(PanelsTest, TrendOffDropsPreviewAndSparklines)
{
    auto mag = managerWith({"A1.X", "B1.X"});
    FavoriteStocksWidget panel(options(*mag));
    panel.resize(440, 600);
    panel.show();
    // Waits until sparkline keys exist, so that their absence after the toggle means something.
    WAIT_UNTIL(panel.itemList() && !panel.itemList()->trendKeys().isEmpty());
    EXPECT_EQ(panel.columnTitles(), (QStringList{"预览", "价格", "涨跌"}));
    panel.toggleTrend();
    EXPECT_FALSE(panel.trendOn());
    EXPECT_EQ(panel.columnTitles(), (QStringList{"价格", "涨跌"}));
    // The column titles change at once, but the list is given a moment to drop its keys.
    QTest::qWait(20);
    EXPECT_TRUE(panel.itemList()->trendKeys().isEmpty());

    RecentMag recent(mag.get());
    recent.addRecentBrowse(row(QStringLiteral("x"), QStringLiteral("A1.X")));
    RecentBrowseWidget::Options ro;
    ro.recent = &recent;
    ro.onPanelClose = [] {};
    ro.listDeps.hub = &hub;
    ro.listDeps.subscriptions = &subs;
    RecentBrowseWidget r(ro);
    EXPECT_EQ(r.columnTitles(), (QStringList{"预览", "价格", "涨跌"}));
    r.toggleTrend();
    EXPECT_EQ(r.columnTitles(), (QStringList{"价格", "涨跌"}));
    // A new panel starts with trend on again.
    FavoriteStocksWidget again(options(*mag));
    // The switch belongs to one panel: the first panel's choice must not reach a new one on the
    // same manager.
    EXPECT_TRUE(again.trendOn());
}

TEST_F(PanelsTest, SnapshotsInBothSkins)
{
    auto mag = managerWith({"IF.CFFEX", "XAUUSD.GOODS", "AU.SHFE", "EURUSD.FX", "GC.COMEX"});
    RecentMag recent(mag.get());
    for (const auto& r : mag->userFavorites())
        recent.addRecentBrowse(r);
    QuoteMo q;
    // One quote object is refilled for both rows. The figures agree with each other: 0.12 on a
    // previous 10.40 is 1.15 percent, and -0.2 on 12.21 is -1.64 percent.
    q.fullCode = QStringLiteral("IF.CFFEX");
    q.price = 10.52;
    q.change = 0.12;
    q.changePercent = 1.15;
    mag->userFavorites()[0]->updateFromQuote(q);
    q.fullCode = QStringLiteral("XAUUSD.GOODS");
    q.price = 12.01;
    q.change = -0.2;
    q.changePercent = -1.64;
    mag->userFavorites()[1]->updateFromQuote(q);
    const QColor rise = MarketColorUtil::marketColorUtil().getRiseColor();
    const QColor fall = MarketColorUtil::marketColorUtil().getFallColor();
    // The rows of a list in a picture of window: each row's name (left third) reads, and the
    // first two rows' prices are in the rising and the falling colour.
    auto checkRows = [&](const QImage& shot, QWidget* window, StocksItemList* list, const QStringList& codes) {
        // Returns from the lambda alone, so the rest of the test still runs after a missing list.
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < codes.size(); ++i) {
            // Rows are found by arithmetic: row i starts i row heights below the list's top edge,
            // in window coordinates. This holds while the list is not scrolled.
            const QRect row(list->mapTo(window, QPoint(0, i * StocksItemList::kRowHeight)),
                            QSize(list->width(), StocksItemList::kRowHeight));
            // Moving the right edge in by two thirds leaves the name: a row 300 wide is cut by 200
            // to its first 100.
            EXPECT_TRUE(testkit::readsOn(shot, row.adjusted(0, 0, -row.width() * 2 / 3, 0), 4.5)) << codes[i].toStdString();
            const QRect right = row.adjusted(row.width() / 2, 0, 0, 0);
            if (codes[i] == QLatin1String("IF.CFFEX")) {
                EXPECT_GT(testkit::pixelsNear(shot, rise, 12, right), 100);
            } else if (codes[i] == QLatin1String("XAUUSD.GOODS")) {
                EXPECT_GT(testkit::pixelsNear(shot, fall, 12, right), 100);
            }
        }
    };
    // Moves the popup's visible box from its own coordinates to the window's, which are those of
    // the picture.
    auto boxOf = [](QWidget* window, CommonPopupPanel* panel) {
        return panel->panelRect().translated(panel->mapTo(window, QPoint()));
    };
    const QStringList favourites{"IF.CFFEX", "XAUUSD.GOODS", "AU.SHFE", "EURUSD.FX", "GC.COMEX"};
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString s = SkinMgr::isDark() ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(s.toStdString());
        // A new window for each skin, so no popup or colour from the previous round gets into the
        // pictures.
        QMainWindow window;
        window.resize(1000, 760);
        groundInSkin(window);
        auto* fav = new FavoriteStocksWidget(options(*mag));
        window.setCentralWidget(fav);
        window.show();
        QTest::qWait(30);
        QImage shot = testkit::grabSnapshot(&window, QStringLiteral("quotes_favorites_panel_") + s);
        EXPECT_EQ(fav->columnTitles(), (QStringList{"预览", "价格", "涨跌"}));
        ASSERT_TRUE(fav->shownFavorites());
        EXPECT_EQ(fav->shownFavorites()->size(), 5);
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::background()));
        checkRows(shot, &window, fav->itemList(), favourites);
        CommonPopupPanel::Options o;
        o.title = QStringLiteral("自选");
        o.fWidth = 414;
        FavoriteStocksWidget::Options po = options(*mag);
        po.showHeader = false;
        po.listPadding = QMargins(6, 0, 6, 0);
        auto* content = new FavoriteStocksWidget(po);
        // Takes the title's height off, so that content and title together come to 500.
        content->setFixedHeight(500 - CommonPopupPanel::kTitleHeight);
        CommonPopupPanel* favPopup = CommonPopupPanel::push(&window, content, o);
        QTest::qWait(30);
        shot = testkit::grabSnapshot(&window, QStringLiteral("quotes_favorites_popup_") + s);
        EXPECT_EQ(content->header(), nullptr);
        EXPECT_EQ(content->effectiveListPadding(), QMargins(6, 0, 6, 0));
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), boxOf(&window, favPopup)));
        checkRows(shot, &window, content->itemList(), favourites);
        // Closed before the recent popup opens, or it would still be in the next picture.
        favPopup->hidePanel();
        QTest::qWait(10);
        CommonPopupPanel* recentPopup = RecentBrowseWidget::openPanel(&window, &recent);
        QTest::qWait(30);
        shot = testkit::grabSnapshot(&window, QStringLiteral("quotes_recent_popup_") + s);
        ASSERT_NE(recentPopup, nullptr);
        auto* recentList = recentPopup->findChild<RecentBrowseWidget*>();
        ASSERT_NE(recentList, nullptr);
        EXPECT_EQ(recentList->recentSymbols().size(), 5);
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), boxOf(&window, recentPopup)));
        // The favourites were visited in order and the latest comes first, so this is that list
        // reversed.
        checkRows(shot, &window, recentList->itemList(), {"GC.COMEX", "EURUSD.FX", "AU.SHFE", "XAUUSD.GOODS", "IF.CFFEX"});
    }
    // The skin is shared by the process, so later tests would inherit the last one of the loop.
    SkinMgr::setSkinIndex(0);
}

/*
 * Checks the recent-browse list and the quote tabs against local storage in a scoped test
 * directory, which each fixture opens in SetUp before a test body builds a manager. The recent
 * tests put a RecentMag on a FavoriteMag whose DAO answers from canned replies, then compare the
 * list in memory with what was stored. The tab tests fill a SymbolUtil first, because tab models
 * and the tab manager take their types and symbols from it. Waiting for late market data runs on a
 * hand-driven queue, so no real time passes.
 */
#include "quotesfixture.h"

#include "app/quotes/favoritemag.h"
#include "app/quotes/quotationtabmag.h"
#include "app/quotes/recentmag.h"

using namespace app;
using namespace quotestest;

namespace {

struct RecentTest : ::testing::Test {
    void SetUp() override { corekit::LocalStorageUtil::init(dirs.supportDir()); }
    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession session;
    // Shared with the FavoriteMag, so a test can still set a reply after construction. FakeDao
    // answers inside the call, so no event loop has to run.
    std::shared_ptr<FakeDao> dao = std::make_shared<FakeDao>();
};

// Rows run from 0.X to (n-1).X. The optional blank row has no codeWithEx and comes first, so a
// loader that counted it towards the limit of 50 would end at 48.X instead of 49.X.
ordered_json storedRows(int n, bool withBlank = false)
{
    ordered_json list = ordered_json::array();
    if (withBlank)
        list.push_back({{"name", "blank"}, {"code", "B"}});
    for (int i = 0; i < n; ++i)
        list.push_back({{"name", "s"}, {"code", std::to_string(i)}, {"codeWithEx", std::to_string(i) + ".X"}, {"d", 2}, {"dn", ""}});
    return list;
}

} // namespace

TEST_F(RecentTest, NewestFirstOnceAndAtMostFifty)
{
    FavoriteMag fav(dao);
    RecentMag recent(&fav);
    recent.addRecentBrowse(row(QStringLiteral("A"), QStringLiteral("A.X")));
    recent.addRecentBrowse(row(QStringLiteral("B"), QStringLiteral("B.X")));
    // Adding A again moves it to the front instead of listing it twice. The next row has an empty
    // full code and must leave the list unchanged.
    recent.addRecentBrowse(row(QStringLiteral("A"), QStringLiteral("A.X")));
    recent.addRecentBrowse(row(QStringLiteral("none"), QString()));
    EXPECT_EQ(codes(recent.recentBrowse()), (QStringList{"A.X", "B.X"}));
    // Two rows plus 48 make exactly 50, so nothing is dropped yet: N47.X is first, and A.X and B.X
    // are the last two. The next add pushes out B.X and leaves A.X at the end.
    for (int i = 0; i < 48; ++i)
        recent.addRecentBrowse(row(QStringLiteral("n"), QStringLiteral("N%1.X").arg(i)));
    ASSERT_EQ(recent.recentBrowse().size(), 50);
    EXPECT_EQ(recent.recentBrowse().last()->codeWithEx(), QStringLiteral("B.X"));
    recent.addRecentBrowse(row(QStringLiteral("n"), QStringLiteral("LAST.X")));
    EXPECT_EQ(recent.recentBrowse().size(), 50);
    EXPECT_EQ(recent.recentBrowse().last()->codeWithEx(), QStringLiteral("A.X")) << "the oldest went";
    // The limit holds for the stored list too, not just the one in memory.
    EXPECT_EQ(corekit::LocalStorageUtil::getList(QString::fromLatin1(RecentMag::kStoreKey))->size(), 50u);
}

TEST_F(RecentTest, StoredSixtyLoadFiftyNotCountingBlankRows)
{
    corekit::LocalStorageUtil::setData(QString::fromLatin1(RecentMag::kStoreKey), storedRows(60, true));
    FavoriteMag fav(dao);
    RecentMag recent(&fav);
    const auto rows = recent.recentBrowse();
    ASSERT_EQ(rows.size(), 50);
    EXPECT_EQ(rows.first()->codeWithEx(), QStringLiteral("0.X"));
    EXPECT_EQ(rows.last()->codeWithEx(), QStringLiteral("49.X"));
}

TEST_F(RecentTest, HotStocksStandInUntilTheFirstAdd)
{
    FavoriteMag fav(dao);
    RecentMag recent(&fav);
    EXPECT_TRUE(recent.recentBrowse().isEmpty()) << "no hot stocks yet";
    // FakeDao reads hotReply at the moment of the request, so it must be set before ensureLoaded.
    dao->hotReply = ordered_json{{"data", hotItems(30)}};
    fav.ensureLoaded();
    const auto rows = recent.recentBrowse();
    EXPECT_EQ(rows.size(), 30);
    EXPECT_NE(rows.first(), fav.hotStocks().first()) << "copies, not the hot rows";
    EXPECT_FALSE(corekit::LocalStorageUtil::getList(QString::fromLatin1(RecentMag::kStoreKey)).has_value());
    recent.addRecentBrowse(row(QStringLiteral("A"), QStringLiteral("A.X")));
    EXPECT_EQ(corekit::LocalStorageUtil::getList(QString::fromLatin1(RecentMag::kStoreKey))->size(), 31u);
}

// ---- tabs ----

namespace {

// Each key joins an exchange and an ntype with a hyphen, as in X-FUTURES, and selects the symbols
// that match both.
MarketTypeChildMo child(const QString& name, QStringList keys)
{
    MarketTypeChildMo c;
    c.showname = name;
    c.exchange = std::move(keys);
    return c;
}

MarketTypeMo type(const QString& name, QList<MarketTypeChildMo> children)
{
    MarketTypeMo t;
    t.name = name;
    t.list = std::move(children);
    return t;
}

// s4 is on an exchange no section names, and s5 is on X but has an empty ntype, so neither may
// reach a tab. The twelve G symbols exceed the nine rows of a grid section, which makes the cut
// visible.
MarketDataMo fixtureData()
{
    MarketDataMo d;
    d.allStock = QList<MarketCategoryMo>{
        symbol("s1", "s1", "X", "FUTURES"), symbol("s2", "s2", "X", "FUTURES"), symbol("s3", "s3", "Y", "ST_OTHER"),
        symbol("s4", "s4", "Z", "FUTURES"), symbol("s5", "s5", "X", ""),
    };
    for (int i = 0; i < 12; ++i)
        d.allStock->push_back(symbol(QStringLiteral("g%1").arg(i), QStringLiteral("g%1").arg(i), QStringLiteral("G"), QStringLiteral("FX")));
    d.allType = QList<MarketTypeMo>{
        type(QStringLiteral("其它"), {child(QStringLiteral("期货"), {"X-FUTURES"}), child(QStringLiteral("加密数字货币"), {"Y-ST_OTHER"})}),
        type(QStringLiteral("环球"), {child(QStringLiteral("外汇"), {"G-FX"})}),
    };
    return d;
}

// Gives the bare code, s1, whereas visibleCodes holds the form with the exchange, s1.X.
QStringList fullCodes(const QList<MarketCategoryMo>& list)
{
    QStringList out;
    for (const auto& s : list)
        out << s.code;
    return out;
}

} // namespace

TEST(Tabs, SectionsHighlightsAndVisibleCodes)
{
    SymbolUtil store;
    store.saveMarketData(fixtureData());
    TabLabelModel other({std::nullopt, store.marketData()->allType->at(0)});
    other.initData(store);
    EXPECT_EQ(other.name, QStringLiteral("其它"));
    EXPECT_EQ(fullCodes(other.allStocks), (QStringList{"s1", "s2", "s3"}));
    EXPECT_EQ(fullCodes(other.highlightStocks), (QStringList{"s1", "s2"}));
    ASSERT_EQ(other.sections.size(), 2);
    // True even though just two symbols match this section, so the flag does not by itself mean
    // that rows were cut off.
    EXPECT_TRUE(other.sections[0].hasMore);
    // The crypto section starts hidden with no shown rows, and s3 is left out of the highlights.
    // It still counts in allStocks and visibleCodes.
    const SectionsModel& crypto = other.sections[1];
    EXPECT_TRUE(crypto.isCrypto);
    EXPECT_FALSE(crypto.isVisible);
    EXPECT_TRUE(crypto.shownStocks.isEmpty());
    EXPECT_FALSE(crypto.hasMore);
    EXPECT_EQ(other.visibleCodes, (QStringList{"s1.X", "s2.X", "s3.Y"}));

    TabLabelModel global({std::nullopt, store.marketData()->allType->at(1)});
    global.initData(store);
    EXPECT_TRUE(global.isGrid);
    EXPECT_EQ(global.rowsPerSection, 9);
    EXPECT_TRUE(global.highlightStocks.isEmpty());
    ASSERT_EQ(global.sections.size(), 1);
    EXPECT_EQ(global.sections[0].shownStocks.size(), 9);
    EXPECT_EQ(global.visibleCodes.size(), 9);
}

namespace {

struct TabsTest : ::testing::Test {
    void SetUp() override { corekit::LocalStorageUtil::init(dirs.supportDir()); }
    QStringList names(const QuotationTabMag& mag)
    {
        QStringList out;
        for (const auto& t : mag.tabModelList())
            out << t->name.value_or(QString());
        return out;
    }
    // The types have no sections, since these tests look at tab names and order alone.
    static MarketDataMo abc(bool withA = false)
    {
        MarketDataMo d;
        d.allStock = QList<MarketCategoryMo>{};
        d.allType = QList<MarketTypeMo>{type("A", {}), type("B", {}), type("C", {})};
        if (withA)
            d.allType->push_back(type(QStringLiteral("沪深股市"), {}));
        return d;
    }
    testkit::ScopedTestDirs dirs;
};

} // namespace

TEST_F(TabsTest, StoredOrderThenServerOrder)
{
    SymbolUtil store;
    store.saveMarketData(abc());
    struct Case { const char* what; std::optional<ordered_json> stored; QStringList want; };
    // In the first case X matches no type and is skipped, while C is missing from the stored order
    // and follows at the end. A value that is not a list, or an empty list, gives the server
    // order. The favourites tab stays first throughout.
    const QList<Case> cases{
        {"ordered", ordered_json::array({"B", "X", "A"}), {"自选", "B", "A", "C"}},
        {"not a list", ordered_json("B"), {"自选", "A", "B", "C"}},
        {"empty", ordered_json::array(), {"自选", "A", "B", "C"}},
    };
    for (const Case& c : cases) {
        corekit::LocalStorageUtil::setData(QString::fromLatin1(QuotationTabMag::kOrderKey), *c.stored);
        QuotationTabMag mag(&store);
        mag.setShowA([] { return std::nullopt; });
        mag.loadTabModelListData();
        EXPECT_EQ(names(mag), c.want) << c.what;
    }
    // A new order moves the tabs at once and is stored without the favourites tab.
    QuotationTabMag mag(&store);
    mag.setShowA([] { return std::nullopt; });
    // The last case left an empty order in storage, so the tabs are 自选, A, B, C, and indexes 3 and
    // 1 below are C and A.
    mag.loadTabModelListData();
    auto tabs = mag.tabModelList();
    // B is not in the new order, so its tab goes away.
    mag.updateTabOrder({tabs[3], tabs[1]});
    EXPECT_EQ(names(mag), (QStringList{"自选", "C", "A"}));
    EXPECT_EQ(corekit::LocalStorageUtil::getData(QString::fromLatin1(QuotationTabMag::kOrderKey)), ordered_json::array({"C", "A"}));
    // An empty order is ignored rather than removing the tabs.
    mag.updateTabOrder({});
    EXPECT_EQ(names(mag), (QStringList{"自选", "C", "A"}));
}

TEST_F(TabsTest, AShareTabFollowsTheVersionRecord)
{
    SymbolUtil store;
    store.saveMarketData(abc(true));
    struct Case { std::optional<bool> showA; bool present; };
    // Only an explicit false hides the tab; no value counts as shown.
    for (const Case& c : QList<Case>{{std::nullopt, true}, {true, true}, {false, false}}) {
        QuotationTabMag mag(&store);
        mag.setShowA([c] { return c.showA; });
        mag.loadTabModelListData();
        EXPECT_EQ(names(mag).contains(QStringLiteral("沪深股市")), c.present);
    }
}

TEST_F(TabsTest, WaitsFiveTimesAHundredMillisecondsForTheMarketData)
{
    // With waits of 100 ms, data due at 300 arrives on the third and gives four tabs: favourites,
    // A, B and C. Data due at 600 would need a sixth wait, so loading gives up with no tabs, not
    // even favourites.
    for (int arrivesMs : {300, 600}) {
        SymbolUtil store;
        int elapsed = 0;
        std::deque<std::function<void()>> due;
        QuotationTabMag mag(&store);
        mag.setShowA([] { return std::nullopt; });
        // The step is queued, not run here, so the load is still in progress when isLoading is
        // checked. The store is filled before the step is queued, so that step already finds the
        // data.
        mag.setWaiter([&](int ms, std::function<void()> fn) {
            elapsed += ms;
            if (elapsed >= arrivesMs && !store.marketData())
                store.saveMarketData(abc());
            due.push_back(std::move(fn));
        });
        bool done = false;
        mag.loadTabModelListData([&] { done = true; });
        EXPECT_TRUE(mag.isLoading());
        mag.loadTabModelListData(); // returns at once while a build runs
        // A step may queue the next wait, so the loop runs until the queue stays empty.
        while (!due.empty()) {
            auto fn = std::move(due.front());
            due.pop_front();
            fn();
        }
        // The callback runs and loading ends in both cases, including when the data never came.
        EXPECT_TRUE(done);
        EXPECT_FALSE(mag.isLoading());
        EXPECT_EQ(mag.tabModelList().size(), arrivesMs <= 500 ? 4 : 0) << arrivesMs;
    }
}

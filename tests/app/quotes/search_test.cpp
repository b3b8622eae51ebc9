/*
 * Checks the quotes search from the bottom up: how one symbol is ranked against a query, how
 * ranked symbols become a capped list, how matches are split into highlighted runs, and how the
 * widget drives it all. The ranking and highlight tests call plain functions, so their tables need
 * no fixture. The widget tests share a fixture that fills a symbol store and fakes the hot-stock
 * reply before a widget is built. Text then passes through a debounce, and the tests wait for the
 * search to end before they read results. Skin, current symbol and quote cache are process-wide,
 * so tests that depend on them save, clear or reset them.
 */
#include "quotesfixture.h"
#include "waituntil.h"
#include "support/skincontrast.h"

#include "app/core/searchwidget.h"
#include "app/quotes/favoritemag.h"
#include "app/quotes/quotesevents.h"
#include "app/quotes/searchengine.h"
#include "app/quotes/searchstockswidget.h"
#include "corekit/eventbus.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QLineEdit>

using namespace app;
using namespace quotestest;

namespace {

// Passes the query both as typed and lower-cased, because the ranking function takes the two forms
// as separate arguments. An empty result means no match, and a smaller number is a better rank.
std::optional<int> priority(const MarketCategoryMo& s, const QString& q, bool popular = false)
{
    return search::calculateMatchPriority(s.code, s._displayCode(), s.DN, s.fullCode(), s.cn, popular, q, q.toLower());
}

} // namespace

TEST(SearchRanking, RulesInOrder)
{
    struct Case { const char* what; MarketCategoryMo s; QString q; std::optional<int> want; };
    // Exact matches score 1 to 3, prefixes 10 and 20, substrings 100 to 300, and scattered Chinese
    // characters 400. A symbol can meet several rules, and the best one counts: "au" against
    // AU2406 is both a prefix and a substring, and gives 10. A one-letter query stops at the
    // prefix rules, so "a" does not find XAUUSD. "黄油" matches 黄金原油 because both characters occur,
    // though apart.
    const QList<Case> cases{
        {"code equals", symbol("Gold", "AU", "SHFE", "FUTURES"), "au", 1},
        {"display code equals", symbol("x", "AU2406", "SHFE", "FUTURES", "USD", "AUM.沪金"), "aum", 1},
        {"name equals", symbol("Gold Spot", "G1", "E", "F"), "gold spot", 2},
        {"compact name equals", symbol("Gold Spot", "G1", "E", "F"), "goldspot", 2},
        {"full code equals", symbol("n", "G1", "E", "F"), "g1.e", 3},
        {"code starts", symbol("n", "AU2406", "SHFE", "F"), "au", 10},
        {"name starts", symbol("Gold", "X1", "E", "F"), "go", 20},
        {"one letter only prefixes", symbol("n", "XAUUSD", "GOODS", "F"), "a", std::nullopt},
        {"code contains", symbol("n", "XAUUSD", "GOODS", "F"), "au", 100},
        {"name contains", symbol("Spot Gold", "X1", "E", "F"), "gold", 200},
        {"full code contains", symbol("n", "X1", "GOODS", "F"), "oods", 300},
        {"chinese apart", symbol("黄金原油", "X1", "E", "F"), "黄油", 400},
        {"chinese missing", symbol("黄金", "X1", "E", "F"), "黄油", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(priority(c.s, c.q), c.want) << c.what;
    // Being popular takes 1000 off the rank: the substring match worth 100 becomes -900, ahead of
    // even an exact match at 1.
    EXPECT_EQ(priority(symbol("n", "XAUUSD", "GOODS", "F"), "au", true), -900);
}

TEST(SearchRanking, PopularFirstCnyAndCryptoNeverListedCapsAndCount)
{
    const MineChooseList popular{makeRow({QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("XAUUSD.GOODS"), {}, 2})};
    // All four codes contain "au", so a symbol missing from the result was filtered out and not
    // merely unmatched. AU2406 and AU600 are both in CNY, yet only the STOCK one is dropped, so
    // currency alone does not exclude a symbol.
    QList<MarketCategoryMo> store{
        symbol("沪金", "AU2406", "SHFE", "FUTURES", "CNY"),
        symbol("现货黄金", "XAUUSD", "GOODS", "GOODS"),         // also popular: listed once
        symbol("A股", "AU600", "SH", "STOCK", "CNY"),           // CNY share
        symbol("币", "AUC", "CRY", "ST_OTHER"),                 // crypto
    };
    // A crypto key is the exchange and the category joined by a hyphen, here matching the AUC
    // symbol.
    const QSet<QString> crypto{QStringLiteral("CRY-ST_OTHER")};
    // Finds the stored symbol by full code and gives an empty result when there is none. It reads
    // the store by reference, so the store must outlive the searches.
    auto lookup = [&](const QString& full) -> std::optional<MarketCategoryMo> {
        for (const auto& s : store)
            if (s.fullCode() == full)
                return s;
        return std::nullopt;
    };
    auto out = search::performSearch(QStringLiteral("au"), popular, store, crypto, lookup);
    // XAUUSD only contains "au" (100) but is popular, so its -900 puts it before AU2406, whose
    // prefix match scores 10.
    EXPECT_EQ(codes(out.rows), (QStringList{"XAUUSD.GOODS", "AU2406.SHFE"}));
    EXPECT_EQ(out.rows[0], popular[0]) << "the popular row itself";
    // With an empty crypto set the crypto symbol is listed.
    out = search::performSearch(QStringLiteral("au"), popular, store, {}, lookup);
    EXPECT_TRUE(codes(out.rows).contains(QStringLiteral("AUC.CRY")));

    // Totals: the count text and the cut to 100 rows; store matches stop at 150.
    QList<MarketCategoryMo> many;
    // Q0 to Q100 all start with "q" and rank equally, one symbol more than the row limit.
    for (int i = 0; i < 101; ++i)
        many << symbol("n", QStringLiteral("Q%1").arg(i), "E", "F");
    out = search::performSearch(QStringLiteral("q"), {}, many, {}, {});
    // The total is taken before the cut to 100 rows, which lets the count text tell "exactly 100"
    // from "more than 100".
    EXPECT_EQ(out.total, 101);
    EXPECT_EQ(out.rows.size(), 100);
    EXPECT_EQ(search::countText(101), QStringLiteral("   100+条"));
    EXPECT_EQ(search::countText(100), QStringLiteral("   100条"));
    EXPECT_EQ(search::countText(0), QString());
    for (int i = 101; i < 1000; ++i)
        many << symbol("n", QStringLiteral("Q%1").arg(i), "E", "F");
    // With 1000 matching symbols the total is still 150, so it is a capped figure and not a true
    // count of matches.
    EXPECT_EQ(search::performSearch(QStringLiteral("q"), {}, many, {}, {}).total, 150);

    // The rows are still the 100 from the earlier search, as the 150-match result was not kept.
    // The payload takes the total as given but lists only the first 20 rows, each as name, colon
    // and full code. Q0 coming first also shows that equal ranks keep store order.
    const ordered_json payload = search::trackPayload(101, out.rows);
    EXPECT_EQ(payload["total"], 101);
    EXPECT_EQ(payload["codes"].size(), 20u);
    EXPECT_EQ(payload["codes"][0], "n: Q0.E");
}

TEST(SearchHighlight, RunsKeepTheTextsLettersAndStayInside)
{
    using R = search::Run;
    // The query is trimmed and compared without case, while each run keeps the letters of the
    // text: "AB" and "Ab" both match " ab " and stay as written.
    EXPECT_EQ(search::highlightRuns(QStringLiteral("xABzAb"), QStringLiteral(" ab ")),
              (QList<R>{{"x", false}, {"AB", true}, {"z", false}, {"Ab", true}}));
    // A blank query must give the whole text as one plain run, since an empty needle would match
    // everywhere.
    EXPECT_EQ(search::highlightRuns(QStringLiteral("abc"), QStringLiteral("  ")), (QList<R>{{"abc", false}}));
    // Matches do not overlap and neighbours are not merged: "aaaa" gives two runs of "aa", not
    // three and not one.
    EXPECT_EQ(search::highlightRuns(QStringLiteral("aaaa"), QStringLiteral("aa")), (QList<R>{{"aa", true}, {"aa", true}}));
    // "İ" lower-cases to two units: no run reaches past the text.
    for (const QString& t : {QStringLiteral("İİa"), QStringLiteral("aİ"), QStringLiteral("ßSS")}) {
        // In "İİa" the "a" is at index 2, but at index 4 once lower-cased, beyond the three units
        // of the text. Summing the run lengths catches both lost and repeated letters.
        qsizetype total = 0;
        for (const R& r : search::highlightRuns(t, QStringLiteral("a")))
            total += r.text.size();
        EXPECT_EQ(total, t.size());
    }
}

namespace {

// Gives each test its own storage folder, favourites, symbol store and quote hub. Members are
// destroyed in reverse order, so the folder and session outlive the objects declared after them.
struct SearchWidgetTest : ::testing::Test {
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(dirs.supportDir());
        MarketDataMo d;
        d.allStock = QList<MarketCategoryMo>{symbol("沪金", "AU2406", "SHFE", "FUTURES", "CNY"), symbol("Gold", "GC", "COMEX", "FUTURES"),
                                             symbol("美元指数", "DXY", "ICE", "INDEX")};
        d.allType = QList<MarketTypeMo>{};
        store.saveMarketData(d);
        // Has to be in place before a widget is built, because the popular list is expected to be
        // filled right after construction. A test may replace the reply first to get other popular
        // rows.
        dao->hotReply = ordered_json{{"data", ordered_json::parse(R"([{"code":"XAUUSD","exchange":"GOODS","name":"现货黄金","d":2}])")}};
    }
    // The widget gets bare pointers to fixture members and callbacks that capture the fixture, so
    // it must not outlive the test body. Each call returns a fresh set that a test can change
    // before use.
    SearchStocksWidget::Options options()
    {
        SearchStocksWidget::Options o;
        o.favorites = &fav;
        o.symbols = &store;
        o.hub = &hub;
        // Records the page name and a copy of the payload side by side, so equal indexes in the
        // two lists belong to one report.
        o.usage = [this](const QString&, const QString& pn, const UsageEventArgs& a) {
            pages << pn;
            payloads << *a.opp;
        };
        o.closePanel = [this] { ++closes; };
        return o;
    }
    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession session;
    std::shared_ptr<FakeDao> dao = std::make_shared<FakeDao>();
    FavoriteMag fav{dao};
    SymbolUtil store;
    QuoteHub hub{0};
    QStringList pages;
    QList<ordered_json> payloads;
    int closes = 0;
};

} // namespace

TEST_F(SearchWidgetTest, DebouncedGenerationDropsSupersededAndClearing)
{
    SearchStocksWidget w(options());
    EXPECT_EQ(codes(w.popular()), QStringList{"XAUUSD.GOODS"});
    w._onSearchChanged(QStringLiteral("  go "));
    EXPECT_TRUE(w.isSearching());
    EXPECT_EQ(w.areaState(), QStringLiteral("searching"));
    // Empty text takes effect at once, without the debounce, and goes back to the popular list.
    w._onSearchChanged(QString());
    EXPECT_FALSE(w.searchPending()) << "clearing cancels the pending search";
    EXPECT_EQ(w.areaState(), QStringLiteral("popular"));
    // Waits out the whole debounce. Had the first search survived, "go" would have found Gold by
    // its name and filled the results.
    PASS_TIMERS_OF(SearchStocksWidget::kDebounceMs);
    EXPECT_TRUE(w.results().isEmpty());

    w._onSearchChanged(QStringLiteral("gol"));
    WAIT_UNTIL(!w.isSearching());
    EXPECT_EQ(codes(w.results()), QStringList{"GC.COMEX"});
    EXPECT_EQ(w.countText(), QStringLiteral("   1条"));
    // One report for two typed queries: the cancelled search sent none. The assertion also guards
    // the payload index below.
    ASSERT_EQ(pages, QStringList{"行情搜索页"});
    EXPECT_EQ(payloads[0], ordered_json(R"({"total":1,"codes":["Gold: GC.COMEX"]})"));
}

TEST_F(SearchWidgetTest, SelectedSymbolGoesToTheCallerNotTheBoard)
{
    corekit::Lifetime life;
    int switches = 0;
    corekit::EventBusManager::on<SwitchMarketCategoryEvent>(life, [&](const auto&) { ++switches; });
    const QString before = SymbolUtil::symbolUtil().currentSymbol();
    auto o = options();
    std::optional<MarketCategoryMo> picked;
    // With this callback set, a tap is handed to the caller, and neither the switch event nor the
    // current symbol may change.
    o.onSymbolSelected = [&](const MarketCategoryMo& s) { picked = s; };
    SearchStocksWidget w(o);
    // The store does not hold this code, so the symbol has to be built from the row. The exchange
    // is the second dotted part, EXCH, and the extra part is not joined to it.
    w._onItemTap(row(QStringLiteral("none"), QStringLiteral("NOPE.EXCH.MORE")));
    pump();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->exchange, QStringLiteral("EXCH"));
    EXPECT_EQ(switches, 0);
    EXPECT_EQ(SymbolUtil::symbolUtil().currentSymbol(), before);
    EXPECT_EQ(closes, 1);

    // Without the callback the same tap switches the board: the event fires once and the shared
    // current symbol changes.
    SearchStocksWidget board(options());
    board._onItemTap(row(QStringLiteral("Gold"), QStringLiteral("GC.COMEX")));
    pump();
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(SymbolUtil::symbolUtil().currentSymbol(), QStringLiteral("GC.COMEX"));
}

TEST_F(SearchWidgetTest, SnapshotsOfResultsInBothSkins)
{
    // Makes the Gold row start as a favourite, so its button is first seen in the remove state.
    fav.addFavorite(row(QStringLiteral("Gold"), QStringLiteral("GC.COMEX")));
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        SearchStocksWidget w(options());
        w.resize(514, 500);
        w.field()->field()->setText(QStringLiteral("g"));
        w._onSearchChanged(QStringLiteral("g"));
        WAIT_UNTIL(!w.isSearching() && !w.results().isEmpty());
        w.show();
        pump();
        testkit::saveSnapshot(&w, QStringLiteral("quotes_search_results_%1").arg(SkinMgr::isDark() ? "dark" : "light"));
        // The first result's name after its highlighted "G", as the snapshot shows it: the
        // main text colour on the skin's ground, readable.
        auto* list = w.findChild<SearchResultsWidget*>();
        ASSERT_NE(list, nullptr);
        QFont strong = FontTable::uiFont(14);
        strong.setWeight(QFont::DemiBold);
        // Starts one pixel past the highlighted "G", measured in the bold font from the 16-pixel
        // left margin, so that the accent colour does not enter the reading.
        const int plain = 16 + QFontMetrics(strong).horizontalAdvance(QStringLiteral("G")) + 1;
        const testsupport::AreaReading name =
            testsupport::readArea(w.grab().toImage(), QRect(list->mapTo(&w, QPoint(plain, 12)), QSize(list->width() / 2, 20)));
        EXPECT_EQ(name.darkGround(), SkinMgr::isDark()) << "ground " << name.ground.name().toStdString();
        EXPECT_GE(name.contrast, 4.5) << name.ink.name().toStdString() << " on " << name.ground.name().toStdString();
        // The row's button reads on the skin's ground whether it removes or adds.
        for (const bool added : {true, false}) {
            // The first pass keeps the favourite and the second removes it, so one open widget
            // shows both button states.
            if (!added)
                fav.removeFavorite(QStringLiteral("GC.COMEX"));
            pump();
            const testsupport::AreaReading button =
                testsupport::readArea(w.grab().toImage(), QRect(list->mapTo(&w, list->toggleRect(0).topLeft()), list->toggleRect(0).size()));
            EXPECT_GE(button.contrast, 3.0) << (added ? "remove" : "add") << " button: " << button.ink.name().toStdString()
                                            << " on " << button.ground.name().toStdString();
        }
        // Restores the favourite, or the next skin would start with the add button and never show
        // the remove one.
        fav.addFavorite(row(QStringLiteral("Gold"), QStringLiteral("GC.COMEX")));
        w._onSearchChanged(QString());
        testkit::saveSnapshot(&w, QStringLiteral("quotes_search_popular_%1").arg(SkinMgr::isDark() ? "dark" : "light"));
    }
    SkinMgr::setSkinIndex(0);
}

// A new user's favourites are the hot stocks, so the popular codes are already subscribed
// for the board and no first quote comes for them when the search opens: the rows take the
// last known quote at once, and later pushes still reach them.
TEST_F(SearchWidgetTest, PopularRowsShowTheLastKnownQuoteAtOnce)
{
    dao->hotReply = ordered_json{{"data", ordered_json::parse(R"([{"code":"XAUUSD","exchange":"GOODS","name":"现货黄金","d":2},
        {"code":"EURUSD","exchange":"FXCM","name":"欧元美元","d":5}])")}};
    // The quote cache is shared by the whole process. Clearing it first guarantees that EURUSD has
    // no earlier quote, and clearing it at the end keeps these prices from later tests.
    QuoteCacheManager::instance().clear();
    QuoteMo gold;
    gold.fullCode = QStringLiteral("XAUUSD.GOODS");
    gold.price = 2345.67;
    gold.change = 23.45;
    gold.changePercent = 1.01;
    QuoteCacheManager::instance().updateCache(gold.fullCode, gold);

    SearchStocksWidget w(options());
    ASSERT_EQ(codes(w.popular()), (QStringList{"XAUUSD.GOODS", "EURUSD.FXCM"}));
    const struct {
        const char* code;
        const char* price;
        bool hasPercent;
    } cases[] = {
        {"XAUUSD.GOODS", "2345.67", true}, // cached: shown before any push
        {"EURUSD.FXCM", "--", false},      // never quoted: stays empty
    };
    for (const auto& c : cases) {
        // The row index comes from the case's position in the array, so the cases must stay in the
        // order of the popular list.
        const MineChooseRef& r = w.popular()[int(&c - cases)];
        EXPECT_EQ(r->codeWithEx(), QString::fromLatin1(c.code));
        EXPECT_EQ(r->priceText(), QString::fromLatin1(c.price)) << c.code;
        EXPECT_EQ(r->risePercentText() != QStringLiteral("--"), c.hasPercent) << c.code;
    }

    QuoteMo euro;
    euro.fullCode = QStringLiteral("EURUSD.FXCM");
    euro.price = 1.0501;
    hub.publish(euro);
    // The row shows five decimals, from the "d" of 5 in the hot reply, so 1.0501 reads "1.05010".
    WAIT_UNTIL(w.popular()[1]->priceText() == QStringLiteral("1.05010"));
    QuoteCacheManager::instance().clear();
}

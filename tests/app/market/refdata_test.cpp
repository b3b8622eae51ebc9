// The symbol list and store, the quote-list rows and their colours, the remote
// configuration's reading rules and the chart configuration record.
#include "app/market/appconfigmo.h"
#include "app/market/chartconfigmo.h"
#include "app/market/configutil.h"
#include "corekit/jsonfields.h"
#include "app/market/marketcolorutil.h"
#include "app/market/minechoosemo.h"
#include "app/market/symbolutil.h"
#include "candlegraph/core/klineglobal.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace app;

namespace {

// The arguments do not follow the key order: code and exchange come first, while display code and
// name default to empty text. Both keys are thus present in each symbol, with "" where the caller
// gave nothing.
ordered_json symbol(const char* code, const char* exchange, const char* dn = "", const char* cn = "")
{
    return {{"cn", cn}, {"code", code}, {"exchange", exchange}, {"DN", dn}};
}

// The lists built here all carry version "1", so a different version read back from the store can
// only come from a list made some other way.
MarketDataMo listOf(ordered_json stocks)
{
    return MarketDataMo::fromJson({{"all_stock", std::move(stocks)}, {"version", "1"}});
}

} // namespace

TEST(SymbolStore, LookupsByFullCodeDisplayCodeAndTheUpperCaseScan)
{
    SymbolUtil store;
    // The four symbols are picked to collide: two share the full code XAUUSD.GOODS, 600519 has a
    // display code equal to its full code, and abc has lower-case texts that an upper-case key can
    // reach only by the scan.
    ASSERT_TRUE(store.saveMarketData(listOf({symbol("XAUUSD", "GOODS", "", "first"), symbol("XAUUSD", "GOODS", "", "second"),
                                             symbol("600519", "SH", "600519.SH"), symbol("abc", "X", "dn.low")})));
    struct Case { const char* key; const char* expectName; bool found; };
    const Case cases[] = {
        {"XAUUSD.GOODS", "first", true}, // of two symbols with one full code, the first wins
        {"xauusd.goods", "", false},     // the key is not folded
        {"600519.SH", "", true},         // full code and display code are the same text here
        {"dn.low", "", true},            // the stored display code through the lookup
        {"DN.LOW", "", true},            // the upper-case form by the scan
        {"ABC.X", "", true},             // the full code upper-cased by the scan
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        const auto found = store.findMarketCategory(QString::fromLatin1(c.key));
        EXPECT_EQ(found.has_value(), c.found) << c.key;
        // An expectName of "" skips the name check, since its first character is the terminating
        // zero. Only the XAUUSD.GOODS row compares names, to tell the first duplicate from the
        // second.
        if (found && *c.expectName) {
            EXPECT_EQ(found->cn, QString::fromLatin1(c.expectName)) << c.key;
        }
    }
    // A later save adds keys and takes none away.
    ASSERT_TRUE(store.saveMarketData(listOf({symbol("GC", "FFE")})));
    // The second save listed GC alone, so finding 600519.SH shows that keys from the first save
    // are still there.
    EXPECT_TRUE(store.findMarketCategory(QStringLiteral("600519.SH")));
    EXPECT_TRUE(store.findMarketCategory(QStringLiteral("GC.FFE")));
    // A list without symbols is refused and changes nothing.
    EXPECT_FALSE(store.saveMarketData(MarketDataMo::fromJson({{"version", "2"}})));
    // The refused list carried version "2" and no all_stock key. Reading "1" here shows that the
    // stored record was not replaced before the refusal.
    EXPECT_EQ(store.marketData()->version, QStringLiteral("1"));

    // Nothing in this test has set a symbol yet. An empty text leaves the current one as it is
    // instead of clearing it, while GC.FFE replaces it.
    EXPECT_EQ(store.currentSymbol(), QStringLiteral("XAUUSD.GOODS"));
    store.setCurrentSymbol({});
    EXPECT_EQ(store.currentSymbol(), QStringLiteral("XAUUSD.GOODS"));
    store.setCurrentSymbol(QStringLiteral("GC.FFE"));
    EXPECT_EQ(store.currentSymbol(), QStringLiteral("GC.FFE"));
}

TEST(SymbolRecords, ReadingRulesOfOneSymbol)
{
    // Each value breaks or bends its expected kind. A numeric cn becomes empty text, not "5"; 4.0
    // reads as 4; 1.9 is cut to 1, not rounded to 2; the text inside subclass is dropped and its
    // numbers keep their order; and the number 1 does not count as true for isA.
    const MarketCategoryMo s = MarketCategoryMo::fromJson(
        {{"cn", 5}, {"code", "rb2501"}, {"decimal", 4.0}, {"exchange", "DCE"}, {"is_trade", 1.9},
         {"subclass", {1, "x", 3}}, {"isA", 1}, {"DN", "RB.2501"}});
    EXPECT_EQ(s.cn, QString());
    EXPECT_EQ(s.decimal, 4);
    EXPECT_EQ(s.isTrade, 1);
    EXPECT_EQ(s.subclass, (QList<int>{1, 3}));
    EXPECT_FALSE(s.isA);
    EXPECT_EQ(s.fullCode(), QStringLiteral("rb2501.DCE"));
    // The display code is the part of DN before its dot, so "RB.2501" gives "RB". The code rb2501
    // is not used, because DN could be split.
    EXPECT_EQ(s._displayCode(), QStringLiteral("RB"));
    // A number written as text is not converted: "4" gives the default of 2 decimals, unlike 4.0
    // above.
    EXPECT_EQ(MarketCategoryMo::fromJson({{"decimal", "4"}}).decimal, 2);
    // With two dots, or with nothing but spaces, there is no usable display code and the second
    // argument is returned instead.
    EXPECT_EQ(MarketCategoryMo::displayCodeOf(QStringLiteral("A.B.C"), QStringLiteral("code")), QStringLiteral("code"));
    EXPECT_EQ(MarketCategoryMo::displayCodeOf(QStringLiteral("  "), QStringLiteral("code")), QStringLiteral("code"));

    // Eleven keys in their stored order, and back.
    const ordered_json j = s.toJson();
    // ordered_json keeps insertion order, so comparing the collected keys as a vector checks their
    // order as well as their presence. Moving a field in toJson breaks this test.
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"cn", "code", "currency", "decimal", "exchange", "is_trade", "ntype",
                                              "subclass", "effect", "isA", "DN"}));
    // The record was already normalised by the first read, which is why it can be compared whole;
    // the odd input values themselves do not survive.
    EXPECT_EQ(MarketCategoryMo::fromJson(j), s);
}

TEST(SymbolRecords, TheListFailsAsAWholeOnItsRequiredShape)
{
    // This is the smallest type entry that reads without error. The bad variants below are copies
    // of it with one key erased, so a throw can be put down to that key.
    const ordered_json type = {{"name", "贵金属"}, {"recommand", {"XAUUSD.GOODS"}},
                               {"list", {{{"exchange", {"GOODS"}}, {"subclass", {1}}}}}};
    // The accepted list has no version key, so a missing version is allowed, while a version of
    // another kind, such as the number 2 below, fails.
    EXPECT_NO_THROW((void)MarketDataMo::fromJson({{"all_stock", ordered_json::array()}, {"all_type", {type}}}));
    ordered_json noRecommand = type;
    noRecommand.erase("recommand");
    ordered_json noExchange = type;
    noExchange["list"][0].erase("exchange");
    const ordered_json bad[] = {
        {{"all_type", {noRecommand}}},
        {{"all_type", {noExchange}}},
        {{"all_stock", {1}}},                     // an element that is not an object
        {{"all_exchange", {{{"cn", 3}}}}},        // a text key of another kind
        {{"version", 2}},
    };
    // One wrong element is enough: the reader throws FieldError instead of skipping the entry and
    // returning the rest. The dumped JSON names the failing case in the output.
    for (const ordered_json& j : bad)
        EXPECT_THROW((void)MarketDataMo::fromJson(j), corekit::jsonfield::FieldError) << j.dump();
}

TEST(QuoteRows, TextsColoursAndOneNoticePerChange)
{
    // The colour scheme lives outside the rows and outlasts this test, so type 0, where red rises,
    // is set before anything is read and set again at the end.
    MarketColorUtil& colours = MarketColorUtil::marketColorUtil();
    colours.updateColorType(0);
    const QColor red = QColor::fromRgba(MarketColorUtil::kRed), green = QColor::fromRgba(MarketColorUtil::kGreen);
    struct Case { double change, percent; const char* number; const char* pct; bool rise; };
    // No change counts as a rise, with a plus sign and the rising colour. Negative zero must look
    // the same, so "-0.00" may not appear. The percent text starts with a space and is rounded to
    // two places: 0.3456 gives " +0.35%".
    const Case cases[] = {
        {0, 0, "+0.00", " +0.00%", true},
        {-0.5, -1.2, "-0.50", " -1.20%", false},
        {1.5, 0.3456, "+1.50", " +0.35%", true},
        {-0.0, -0.0, "+0.00", " +0.00%", true},
    };
    for (const Case& c : cases) {
        // The last value is the number of decimals for the price: with 2, 2650.456 shows as
        // 2650.46, and with 0 further down, 2650.6 shows as 2651. Until a quote arrives the price
        // reads "--".
        MineChooseMo row({QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("XAUUSD.GOODS"), {}, 2});
        EXPECT_EQ(row.priceText(), QStringLiteral("--"));
        QuoteMo q;
        q.price = 2650.456;
        q.change = c.change;
        q.changePercent = c.percent;
        row.updateFromQuote(q);
        EXPECT_EQ(row.priceText(), QStringLiteral("2650.46"));
        EXPECT_EQ(row.riseNumberText(), QString::fromLatin1(c.number)) << c.change;
        EXPECT_EQ(row.risePercentText(), QString::fromLatin1(c.pct)) << c.change;
        // Comparing rgba values leaves out how each QColor stores its components, which its own
        // equality would take into account.
        EXPECT_EQ(row.riseFallColor().rgba(), (c.rise ? red : green).rgba()) << c.change;
    }

    MineChooseMo row({{}, QStringLiteral("GC"), QStringLiteral("GC.FFE"), {}, 0});
    // The spy is attached before the first quote. The same quote is then applied twice, and only
    // the first, which changes the row, may emit.
    QSignalSpy spy(&row, &MineChooseMo::changed);
    QuoteMo q;
    q.price = 2650.6;
    q.change = 1;
    row.updateFromQuote(q);
    row.updateFromQuote(q);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(row.priceText(), QStringLiteral("2651"));
    // A scheme switch that swaps the colours is one notice to every list, and the row reads
    // the new colour at once, with no new quote and no notice of its own.
    QSignalSpy swaps(&MarketColorUtil::notifier(), &RiseFallColorNotifier::changed);
    // The notice follows the direction of the colours, not the type number. Going from 0 to 2
    // keeps red rising and is silent; going from 2 to 3 makes green rise and emits once.
    colours.updateColorType(2);
    EXPECT_TRUE(colours.isRedRise());
    EXPECT_EQ(swaps.count(), 0) << "red still rises";
    colours.updateColorType(3);
    EXPECT_EQ(swaps.count(), 1);
    EXPECT_EQ(row.riseFallColor().rgba(), green.rgba());
    EXPECT_EQ(colours.getFallColor().rgba(), red.rgba());
    // The row's colour has changed since the last quote, but the quote has not, so applying it
    // again still emits nothing.
    row.updateFromQuote(q);
    EXPECT_EQ(spy.count(), 1);
    // Type 7 reads as red rising. Coming from type 3 that is a swap, hence the second notice.
    colours.updateColorType(7);
    EXPECT_TRUE(colours.isRedRise());
    EXPECT_EQ(swaps.count(), 2);
    EXPECT_EQ(row.riseFallColor().rgba(), red.rgba());
    colours.updateColorType(0);
}

TEST(RemoteConfig, ReadingRulesOfTheMarketDetail)
{
    // Wraps one detail object under its key in an otherwise empty document, so each check goes
    // through the whole configuration reader and gets back an optional.
    auto detailOf = [](ordered_json detail) {
        return AppConfigMo::fromJson({{"market_detail_config", std::move(detail)}}).marketDetailConfig;
    };
    EXPECT_FALSE(AppConfigMo::fromJson(ordered_json::object()).marketDetailConfig);
    // A null money_bomb is not the same as a missing one: it makes the whole detail absent,
    // whereas the next document leaves the key out and is read.
    EXPECT_FALSE(detailOf({{"money_bomb", nullptr}}));

    // Several rules at once: the limit of 10 comes out as 50, a hide of "1" becomes 1 and "yes"
    // becomes 0, the numeric name 2 turns into text, and a pivoting_point that is an object gives
    // an empty list.
    const auto d = detailOf({{"whale_tracking", {{"limit", 10}}},
                             {"menu_configs", {{{"name", "a"}, {"hide", "1"}}, {{"name", 2}, {"hide", "yes"}}}},
                             {"pivoting_point", {{"a", 1}}},
                             {"futures_stock_dif", {{"enable_varieties", {{{"stock", "XAUUSD.GOODS"}, {"futures", "Gold.CBF"}},
                                                                         {{"stock", "XAGUSD.GOODS"}, {"futures", "Silver.CBF"}}}}}}});
    // A fatal check, because the lines below dereference the optional.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->whaleTracking.limit, 50);
    ASSERT_EQ(d->menuConfigs.size(), 2);
    EXPECT_EQ(d->menuConfigs[0].hide, 1);
    EXPECT_EQ(d->menuConfigs[1].hide, 0);
    EXPECT_EQ(d->menuConfigs[1].name, QStringLiteral("2"));
    EXPECT_TRUE(d->pivotingPoint.isEmpty());
    // Given as an array, the list keeps both elements, and the number 2 is turned into the text
    // "2" instead of being dropped.
    EXPECT_EQ(detailOf({{"pivoting_point", {"p1", 2}}})->pivotingPoint, (QStringList{"p1", "2"}));

    // Saving a configuration passes the stock side of each enabled pair, in order, to the static
    // list in KLineGlobal. Saving one without a market detail must empty that list, or the old
    // pairs would stay in force.
    ConfigUtil holder;
    AppConfigMo withSpread;
    withSpread.marketDetailConfig = d;
    holder.saveAppConfig(withSpread);
    EXPECT_EQ(candlegraph::KLineGlobal::fssConfigs(), (QStringList{"XAUUSD.GOODS", "XAGUSD.GOODS"}));
    holder.saveAppConfig(AppConfigMo{});
    EXPECT_TRUE(candlegraph::KLineGlobal::fssConfigs().isEmpty());

    // A bad top-level list fails the document.
    EXPECT_ANY_THROW((void)AppConfigMo::fromJson({{"flashMarketDefault", {1}}}));
}

// The stored form reads back as the same record: an image set, a money bomb or a spread
// image that is absent stays absent instead of coming back as a null the reader refuses.
TEST(RemoteConfig, MarketDetailStoredFormReadsBack)
{
    // One image set has no ios part and the other has both, so the optional parts inside a set are
    // covered as well as the set itself.
    ImgUrlMo androidOnly;
    androidOnly.android = ImgUrlItemMo{QStringLiteral("l.png"), QStringLiteral("d.png")};
    ImgUrlMo both = androidOnly;
    both.ios = ImgUrlItemMo{QStringLiteral("il.png"), QStringLiteral("id.png")};

    struct Case {
        const char* name;
        MarketDetailConfigMo record;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // The record m is reused, and push_back stores a copy, so later edits leave the earlier cases
    // alone. Assigning {} drops the money bomb before the spread cases start.
    MarketDetailConfigMo m;
    m.moneyBomb = MoneyBombMo{};
    cases.push_back({"money bomb without images", m});
    m.moneyBomb->imgUrl = androidOnly;
    cases.push_back({"money bomb with android images only", m});
    m = {};
    m.futuresStockDif.enableVarieties = {{QStringLiteral("XAUUSD.GOODS"), QStringLiteral("Gold.CBF")}};
    m.futuresStockDif.imgUrlHor = both;
    cases.push_back({"spread with the landscape image only", m});
    // An image set that is present but has neither platform must come back present, not absent.
    m.futuresStockDif.imgUrl = ImgUrlMo{};
    cases.push_back({"spread with an empty image set", m});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ordered_json stored = c.record.toJson();
        const auto back = AppConfigMo::fromJson({{"market_detail_config", stored}}).marketDetailConfig;
        ASSERT_TRUE(back);
        // Equal JSON is not enough: if the writer left out an empty image set, both texts would
        // match while the set was lost. The checks that follow therefore compare the presence of
        // each optional in the records.
        EXPECT_EQ(back->toJson(), stored);
        EXPECT_EQ(back->moneyBomb.has_value(), c.record.moneyBomb.has_value());
        // The expectation above does not stop the test on failure, so both sides are tested before
        // they are dereferenced.
        if (back->moneyBomb && c.record.moneyBomb) {
            EXPECT_EQ(back->moneyBomb->imgUrl.has_value(), c.record.moneyBomb->imgUrl.has_value());
        }
        EXPECT_EQ(back->futuresStockDif.enableVarieties.size(), c.record.futuresStockDif.enableVarieties.size());
        EXPECT_EQ(back->futuresStockDif.imgUrl.has_value(), c.record.futuresStockDif.imgUrl.has_value());
        EXPECT_EQ(back->futuresStockDif.imgUrlHor.has_value(), c.record.futuresStockDif.imgUrlHor.has_value());
    }
}

TEST(ChartConfigRecord, DefaultsStoredFormAndStrictReading)
{
    EXPECT_EQ(ChartConfigMo::fromJson(ordered_json::object()), ChartConfigMo{});
    const ordered_json j = ChartConfigMo{}.toJson();
    // Unset fields are written as nulls instead of being left out: of the 28 keys of a default
    // record, 16 are null. Adding a field to the record changes one or both counts.
    ASSERT_EQ(j.size(), 28u);
    int nulls = 0;
    for (const auto& v : j)
        nulls += v.is_null();
    EXPECT_EQ(nulls, 16);
    EXPECT_EQ(j.begin().key(), "mainIndicators");
    EXPECT_EQ((--j.end()).key(), "period");
    EXPECT_EQ(j["period"], 22);
    EXPECT_EQ(j["frequency"], 1000);

    // A list, a plain number and a nested record are set, one of each kind of field.
    ChartConfigMo c;
    c.mainIndicators = {QStringLiteral("MA")};
    c.riseFallColorType = 1;
    c.macdConfig = candlegraph::MacdConfigMo{};
    EXPECT_EQ(ChartConfigMo::fromJson(c.toJson()), c);
    // Guards the line above: an equality that ignored these three fields would pass there but fail
    // here.
    EXPECT_NE(ChartConfigMo::fromJson(c.toJson()), ChartConfigMo{});

    // A value of the wrong kind throws, but null reads as the default, here 22. The stored form
    // depends on that, since it writes nulls for unset fields.
    EXPECT_THROW((void)ChartConfigMo::fromJson({{"isShowDrawLine", "yes"}}), corekit::jsonfield::FieldError);
    EXPECT_THROW((void)ChartConfigMo::fromJson({{"rsiConfig", 3}}), corekit::jsonfield::FieldError);
    EXPECT_EQ(ChartConfigMo::fromJson({{"period", nullptr}}).period, 22);
}

// The chart settings in the preference store: the key rule, the never-failing reads and the
// column entries.
#include "app/chartdata/chartpreferencestore.h"
#include "app/chartdata/chartsession.h"
#include "app/market/configutil.h"
#include "app/chartdata/indicatorconfigmanager.h"
#include "candlegraph/core/klineglobal.h"
#include "app/market/showvipindicatorresolver.h"
#include "support/fakesession.h"
#include "corekit/sputil.h"
#include "testenv.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// Gives each test empty preferences and a store object of its own. Some tests write through
// ChartPreferenceStore::instance() and read through prefs, or the reverse, which works because
// both go to the same SpUtil entries.
class ChartPrefs : public ::testing::Test {
protected:
    void SetUp() override { corekit::SpUtil::resetForTests(); }
    void TearDown() override { corekit::SpUtil::resetForTests(); }
    // Writes raw text under a key, past ChartPreferenceStore, so that a test can plant content the
    // store's own save methods would not produce.
    static void store(const QString& key, const QString& text) { ASSERT_TRUE(corekit::SpUtil::init().setString(key, text)); }

    testkit::ScopedTestDirs dirs;
    ChartPreferenceStore prefs;
};

} // namespace

TEST(ChartPrefsKeys, StorageKeyRule)
{
    const QString k = QStringLiteral("spMarketChartConfig");
    EXPECT_EQ(ChartPreferenceStore::storageKey(k, PreferenceScope::global, QStringLiteral("c1")), k);
    EXPECT_EQ(ChartPreferenceStore::storageKey(k, PreferenceScope::column, QStringLiteral("c1")),
              QStringLiteral("spMarketChartConfig_col_c1"));
    // Without a column id there is no suffix to build, so the column scope shares the global entry
    // instead of getting a key that ends in nothing.
    EXPECT_EQ(ChartPreferenceStore::storageKey(k, PreferenceScope::column, QString()), k);
    EXPECT_EQ(preferenceScopeName(PreferenceScope::column), QStringLiteral("column"));
}

TEST_F(ChartPrefs, AbsentAndUnreadableTextsReadAsTheAbsentForm)
{
    // 22 is the period both scopes report while nothing is stored.
    EXPECT_EQ(prefs.loadDefaultPeriod(), 22);
    EXPECT_EQ(prefs.loadDefaultPeriod(PreferenceScope::column, QStringLiteral("c1")), 22);
    EXPECT_FALSE(prefs.loadChartConfig(PreferenceScope::global));
    EXPECT_TRUE(prefs.loadDrawLinesMap().empty());

    const QString primary = QString::fromLatin1(ChartPreferenceStore::kPrimaryIndicators);
    struct Case { const char* text; int count; };
    // count is the number of entries that survive the read. A null alias is accepted, but one bad
    // element or a wrong outer type gives an empty list, not a partial one.
    const Case cases[] = {
        {"[]", 0},
        {R"([{"name": "MA", "isSelected": true}, {"name": "BOLL", "alias": null}])", 2},
        {R"([{"name": "MA", "isVip": 1}])", 0}, // a numeric flag makes the list unreadable
        {R"({"name": "MA"})", 0},
        {"[1]", 0},
        {"not json", 0},
    };
    // Each row overwrites the same key, so a count of 0 after the two-entry row also shows that no
    // earlier list is remembered.
    for (const Case& c : cases) {
        store(primary, QString::fromUtf8(c.text));
        EXPECT_EQ(prefs.loadPrimaryIndicators(PreferenceScope::global).size(), c.count) << c.text;
    }
    // Blank text, a period of the wrong type, a list in place of an object and broken JSON all
    // read as no record, so callers need to handle just one kind of failure.
    for (const char* bad : {"", "   ", "{\"period\": \"x\"}", "[1]", "{oops"}) {
        store(QString::fromLatin1(ChartPreferenceStore::kChartConfig), QString::fromLatin1(bad));
        EXPECT_FALSE(prefs.loadChartConfig(PreferenceScope::global)) << bad;
    }
    store(QString::fromLatin1(ChartPreferenceStore::kDrawLinesMap), QString());
    EXPECT_TRUE(prefs.loadDrawLinesMap().empty());
    // Here the read is more lenient than for the indicator lists: the value 3 is no list, so x is
    // dropped, while the other key stays. That leaves a size of 1.
    store(QString::fromLatin1(ChartPreferenceStore::kDrawLinesMap), QStringLiteral(R"({"XAUUSD.GOODS-5": [{"a": 1}], "x": 3})"));
    EXPECT_EQ(prefs.loadDrawLinesMap().size(), 1u);
}

TEST_F(ChartPrefs, ColumnEntriesStandApartFromTheGlobalOnes)
{
    const QString c1 = QStringLiteral("c1");
    EXPECT_FALSE(prefs.hasChartConfig(c1));
    // The record differs from a default one in several fields, so the comparison after loading
    // covers more than the period.
    ChartConfigMo config;
    config.mainIndicators = {QStringLiteral("MA")};
    config.isShowDrawLine = false;
    config.period = 5;
    prefs.saveChartConfig(config, PreferenceScope::column, c1);
    EXPECT_TRUE(prefs.hasChartConfig(c1));
    EXPECT_EQ(prefs.loadChartConfig(PreferenceScope::column, c1), config);
    EXPECT_FALSE(prefs.loadChartConfig(PreferenceScope::global));

    // A column without an id is the global entry.
    prefs.saveDefaultPeriod(7, PreferenceScope::column, QString());
    EXPECT_EQ(prefs.loadDefaultPeriod(), 7);
    // In the global scope the id is ignored: 9 replaces the 7 in the shared entry, and c1 still
    // has no period of its own.
    prefs.saveDefaultPeriod(9, PreferenceScope::global, c1);
    EXPECT_EQ(prefs.loadDefaultPeriod(), 9);
    EXPECT_FALSE(prefs.hasDefaultPeriod(c1));

    // An empty list saved is an entry.
    EXPECT_FALSE(prefs.hasSecondaryIndicators(c1));
    prefs.saveSecondaryIndicators({}, PreferenceScope::column, c1);
    EXPECT_TRUE(prefs.hasSecondaryIndicators(c1));
    // The flags are mixed so that equality after loading depends on them as well as on the name.
    const QList<PriIndMo> list{{QStringLiteral("MACD"), {}, true, false, true, false, true}};
    prefs.savePrimaryIndicators(list, PreferenceScope::column, c1);
    EXPECT_EQ(prefs.loadPrimaryIndicators(PreferenceScope::column, c1), list);
    EXPECT_TRUE(prefs.loadPrimaryIndicators(PreferenceScope::global).isEmpty());

    // The parameter map is stored as plain JSON by key, so even a record with a made-up field such
    // as a comes back unchanged.
    ordered_json params = {{"rsiConfig", {{"a", 1}}}};
    prefs.saveKLineIndicatorConfigs(params, PreferenceScope::column, c1);
    EXPECT_EQ(prefs.loadKLineIndicatorConfigs(PreferenceScope::column, c1), params);
    EXPECT_TRUE(prefs.loadKLineIndicatorConfigs(PreferenceScope::global).empty());
}

TEST(VipIndicatorResolver, FalseWithoutExchangeOrConfigurationAndCachedPerSymbol)
{
    // The configuration is shared by the process, so the test starts from an empty one and puts an
    // empty one back at the end.
    ConfigUtil::configUtil().saveAppConfig(AppConfigMo{});
    ShowVipIndicatorResolver r;
    // This answer is cached under the symbol even though the exchange was empty. That is why the
    // same symbol is still false further down, when it is asked with GOODS and a configuration
    // that would allow it.
    EXPECT_FALSE(r.resolve(QString(), QStringLiteral("XAUUSD.GOODS")));
    EXPECT_FALSE(r.resolve(QStringLiteral("GOODS"), QStringLiteral("XAGUSD.GOODS"))) << "no configuration yet";
    // From here the exchange GOODS is enabled and one of its symbols is excluded by full code.
    ConfigUtil::configUtil().saveAppConfig(AppConfigMo::fromJson(
        {{"market_detail_config",
          {{"vip_indicator", {{"enable_varieties_exchanges", {"GOODS"}}, {"disable_varieties", {"USOIL.GOODS"}}}}}}}));
    EXPECT_FALSE(r.resolve(QStringLiteral("GOODS"), QStringLiteral("XAUUSD.GOODS"))) << "cached";
    EXPECT_FALSE(r.resolve(QStringLiteral("GOODS"), QStringLiteral("XAGUSD.GOODS"))) << "cached";
    // Symbols not asked before show the new rules: GC.GOODS passes by its exchange, USOIL.GOODS is
    // excluded by name, and CBF is not an enabled exchange.
    EXPECT_TRUE(r.resolve(QStringLiteral("GOODS"), QStringLiteral("GC.GOODS")));
    EXPECT_FALSE(r.resolve(QStringLiteral("GOODS"), QStringLiteral("USOIL.GOODS")));
    EXPECT_FALSE(r.resolve(QStringLiteral("CBF"), QStringLiteral("Gold.CBF")));
    ConfigUtil::configUtil().saveAppConfig(AppConfigMo{});
}

namespace {

// Builds a list entry for the tests below. The argument order differs from the record's, where the
// two membership flags come before the selected flag, so a change to either order must be matched
// here.
PriIndMo entry(const char* name, bool selected, bool vip = false, bool yearVip = false)
{
    return {QString::fromUtf8(name), {}, vip, yearVip, selected, false, false};
}

} // namespace

TEST_F(ChartPrefs, SessionLoadsFromThePreferencesAndSeedsAColumnFromTheGlobalEntries)
{
    EXPECT_EQ(ChartSession::preferenceScopeFor(QStringLiteral("default")), PreferenceScope::global);
    // Only the id decides the scope. An empty id counts as a column, although by the key rule its
    // entries are then the global ones.
    EXPECT_EQ(ChartSession::preferenceScopeFor(QString()), PreferenceScope::column);

    ChartConfigMo global;
    global.aiDraws = {QStringLiteral("趋势线")};
    global.period = 5;
    prefs.saveChartConfig(global);
    prefs.saveDefaultPeriod(14);
    ChartPreferenceStore::instance().savePrimaryIndicators({entry("MA", true)}, PreferenceScope::global);
    ChartPreferenceStore::instance().saveSecondaryIndicators({}, PreferenceScope::global);

    // The single chart: the stored record with the period of its own entry; drawings dropped
    // in memory while VIP indicators are hidden.
    ChartSession single = ChartSession::fromPreferences(QStringLiteral("default"), QStringLiteral("XAUUSD.GOODS"), true, false);
    // The record says 5 and the period entry says 14: the entry wins.
    EXPECT_EQ(single.config.period, 14);
    EXPECT_TRUE(single.config.aiDraws.isEmpty());
    // The stored drawings must survive, or hiding them once would lose them for good when VIP
    // indicators are shown again.
    EXPECT_EQ(prefs.loadChartConfig(PreferenceScope::global)->aiDraws, global.aiDraws);

    // A fresh column: period 22, a default record; seeding copies the non-empty global lists
    // and the drawings.
    ChartSession column = ChartSession::fromPreferences(QStringLiteral("c2"), QStringLiteral("XAUUSD.GOODS"), true, true);
    // The global period of 14 is not inherited by a column that has none of its own.
    EXPECT_EQ(column.config.period, 22);
    prefs.saveSecondaryIndicators({}, PreferenceScope::column, QStringLiteral("c3"));
    column.seedColumnIndicatorsFromGlobalIfNeeded();
    column.seedColumnDrawSettingsFromGlobalIfNeeded();
    EXPECT_EQ(prefs.loadPrimaryIndicators(PreferenceScope::column, QStringLiteral("c2")).size(), 1);
    EXPECT_FALSE(prefs.hasSecondaryIndicators(QStringLiteral("c2"))) << "an empty global list is not copied";
    EXPECT_EQ(column.config.aiDraws, global.aiDraws);
    // Seeding also writes the column's record, so from now on the column no longer depends on the
    // global drawings.
    EXPECT_TRUE(prefs.hasChartConfig(QStringLiteral("c2")));

    // A column whose own list exists, even empty, is left alone.
    ChartPreferenceStore::instance().saveSecondaryIndicators({entry("MACD", true)}, PreferenceScope::global);
    // The global secondary list now holds MACD, so nothing but c3's own empty entry, saved above,
    // can be what stops the copy.
    ChartSession c3(QStringLiteral("c3"), QStringLiteral("XAUUSD.GOODS"));
    c3.seedColumnIndicatorsFromGlobalIfNeeded();
    EXPECT_TRUE(prefs.loadSecondaryIndicators(PreferenceScope::column, QStringLiteral("c3")).isEmpty());
}

TEST_F(ChartPrefs, SelectionsAreGatedByMembershipAndSymbol)
{
    testsupport::FakeSession user;
    user.setVip(true);
    // The entries cover the separate gates: no flag, VIP, year VIP and not selected. Two of them,
    // 挂单数据 and 三维背离, are treated by name, as the rows below show.
    prefs.savePrimaryIndicators({entry("MA", true), entry("SMC", true, true), entry("AST", true, false, true),
                                 entry("挂单数据", true, true), entry("三维背离", true), entry("BOLL", false)},
                                PreferenceScope::global);
    prefs.saveSecondaryIndicators({entry("资金炸弹", true, true), entry("期现价差", true, true), entry("MACD", true)},
                                  PreferenceScope::global);
    struct Case { bool show; bool year; const char* symbol; QStringList main; QStringList sec; };
    // AST needs both show and the year membership, so it appears in the second row alone. With
    // show off, SMC and 三维背离 go too, though the latter carries no flag, while 挂单数据 stays. In the
    // secondary list 资金炸弹 follows the symbol: kept for the two GOODS rows, dropped for FXCM and
    // FFE, whatever show says. BOLL is unselected and never appears.
    const Case cases[] = {
        {true, false, "XAUUSD.GOODS", {"MA", "SMC", "挂单数据", "三维背离"}, {"资金炸弹", "期现价差", "MACD"}},
        {true, true, "XAUUSD.FXCM", {"MA", "SMC", "AST", "挂单数据", "三维背离"}, {"期现价差", "MACD"}},
        {false, true, "USOIL.GOODS", {"MA", "挂单数据"}, {"资金炸弹", "期现价差", "MACD"}},
        {false, false, "GC.FFE", {"MA", "挂单数据"}, {"期现价差", "MACD"}},
    };
    for (const Case& c : cases) {
        user.setYearVip(c.year);
        // A new session for each row keeps the lists of one row from reaching the next; the id
        // default makes it read the global lists saved above.
        ChartSession s(QStringLiteral("default"), QString::fromLatin1(c.symbol));
        s.applyPrimaryIndicators(c.show, QString::fromLatin1(c.symbol));
        s.applySecondaryIndicators(c.show, QString::fromLatin1(c.symbol));
        EXPECT_EQ(s.config.mainIndicators, c.main) << c.symbol;
        EXPECT_EQ(s.config.secondaryCharts, c.sec) << c.symbol;
    }
    // An empty stored selection leaves the lists; one with nothing selected empties them.
    ChartSession s(QStringLiteral("c9"), QStringLiteral("XAUUSD.GOODS"));
    // c9 has no stored list, while the global one selects several names. That MA alone remains
    // shows that applying does not fall back to the global list.
    s.config.mainIndicators = {QStringLiteral("MA")};
    s.applyPrimaryIndicators(true, s.symbol());
    EXPECT_EQ(s.config.mainIndicators, QStringList{QStringLiteral("MA")});
    prefs.savePrimaryIndicators({entry("MA", false)}, PreferenceScope::column, QStringLiteral("c9"));
    s.applyPrimaryIndicators(true, s.symbol());
    EXPECT_TRUE(s.config.mainIndicators.isEmpty());
}

TEST(ChartScope, LookupsWalkTheParents)
{
    QObject host;
    QObject child(&host);
    QObject grandChild(&child);
    // With no scope on the way up, the lookups give null, an empty code and a default category, so
    // callers outside a chart need no special case.
    EXPECT_EQ(ChartSessionScope::maybeOf(&grandChild), nullptr);
    EXPECT_EQ(ChartSessionScope::symbolFullCodeOf(&grandChild), QString());
    EXPECT_EQ(ChartSessionScope::marketCategoryOf(&grandChild), MarketCategoryMo{});
    auto session = std::make_shared<ChartSession>(QStringLiteral("default"), QStringLiteral("NOPE.X"));
    // The scope is a child of host, not an ancestor of grandChild, so the lookup has to examine
    // the children of each object it passes on the way up.
    auto* scope = new ChartSessionScope(session, std::nullopt, std::make_shared<ChartSessionHost>(), &host);
    EXPECT_EQ(ChartSessionScope::maybeOf(&grandChild), scope);
    EXPECT_EQ(ChartSessionScope::symbolFullCodeOf(&grandChild), QStringLiteral("NOPE.X"));
    // No category was given and the code NOPE.X is unknown, so the result is a default category
    // even though a scope was found.
    EXPECT_EQ(ChartSessionScope::marketCategoryOf(&grandChild), MarketCategoryMo{});
    // Deleting the scope takes it out of host's children, so the next answer can come only from
    // the new scope.
    delete scope;
    // The session still says NOPE.X; a category handed to the scope takes precedence over it,
    // giving GC.FFE. The scope belongs to child, which deletes it.
    new ChartSessionScope(session, MarketCategoryMo({{}, QStringLiteral("GC"), QStringLiteral("FFE")}),
                          std::make_shared<ChartSessionHost>(), &child);
    EXPECT_EQ(ChartSessionScope::symbolFullCodeOf(&grandChild), QStringLiteral("GC.FFE"));
}

namespace {

// The controller, recording what the manager asks of it.
class RecordingController : public IndicatorChartController {
public:
    void changeConfig(const candlegraph::KLineConfigMo& c) override
    {
        // The lists are copied out of the config, so later changes to the shared config cannot
        // alter what was recorded.
        ++changes;
        main = *c.mainIndicators;
        secondary = *c.secondaryIndicators;
        draws = *c.aiDraws;
    }
    void setupIndicatorConfig(const QString& key, std::shared_ptr<candlegraph::BaseConfigMo> r) override
    {
        // Kept as JSON because each key has its own record type behind the common base.
        records[key] = r->toJson();
    }
    void computeData() override { ++computes; }
    // Main and secondary toggles share one list, with + for added and - for removed, so a call to
    // the wrong method or an extra call shows up in a single comparison.
    void addMainIndicator(const candlegraph::MainIndicatorEnum* k) override { toggles << "+" + k->name; }
    void removeMainIndicator(const candlegraph::MainIndicatorEnum* k) override { toggles << "-" + k->name; }
    void addSecondaryIndicator(const candlegraph::AbsSecondaryIndicatorEnum* k) override { toggles << "+" + k->name; }
    void removeSecondaryIndicator(const candlegraph::AbsSecondaryIndicatorEnum* k) override { toggles << "-" + k->name; }

    int changes = 0, computes = 0;
    candlegraph::MainIndicatorList main;
    candlegraph::SecondaryIndicatorList secondary;
    candlegraph::AiDrawList draws;
    std::map<QString, ordered_json> records;
    QStringList toggles;
};

} // namespace

TEST_F(ChartPrefs, IndicatorManagerAppliesNamesAndKeepsParametersPerScope)
{
    RecordingController controller;
    candlegraph::KLineConfigMo kline;
    ChartConfigMo record;
    QString symbol = QStringLiteral("xauusd.goods");
    std::unique_ptr<ChartSession> session;
    // The getters capture the locals by reference, so the test can change the record, symbol or
    // session between calls without building a new manager. Those locals are declared before the
    // manager and so outlive it. While session is null, parameters belong to the global scope.
    IndicatorConfigManager manager(controller, kline,
                                   {[&]() -> ChartConfigMo& { return record; }, [&] { return symbol; },
                                    [&] { return session.get(); }, [] { return true; }, [&] { return symbol; }});
    // Decides which symbols keep 期现价差. The symbol starts in lower case and still matches
    // XAUUSD.GOODS, so the comparison ignores case.
    candlegraph::KLineGlobal::fssConfigs() = {"XAUUSD.GOODS", "Gold.CBF", "XAGUSD.GOODS", "Silver.CBF"};

    record.mainIndicators = {QStringLiteral("挂单数据"), QStringLiteral("nothing")};
    record.secondaryCharts = {QStringLiteral("期现价差")};
    record.aiDraws = {QStringLiteral("趋势线"), QStringLiteral("其他")};
    record.isShowDrawLine = false;
    manager.applyToController();
    // Neither name gives a main indicator: an unknown one is skipped without an error, and 挂单数据
    // adds nothing to this list either.
    EXPECT_TRUE(controller.main.empty());
    EXPECT_EQ(controller.secondary.size(), 1u);
    ASSERT_EQ(controller.draws.size(), 1u);
    // The unknown drawing is dropped, while the known one is sent marked as hidden, because
    // isShowDrawLine is off.
    EXPECT_TRUE(controller.draws[0].isHide);
    for (const char* other : {"Silver.CBF", "GC.FFE"}) {
        symbol = QString::fromLatin1(other);
        manager.applyToController();
        // Silver.CBF is in the list above and keeps the indicator; GC.FFE is not and loses it,
        // though the record still names it.
        EXPECT_EQ(controller.secondary.size(), symbol == QLatin1String("Silver.CBF") ? 1u : 0u) << other;
    }

    // Stored parameters replace only the stored keys.
    prefs.saveKLineIndicatorConfigs({{"rsiConfig", candlegraph::RsiConfigMo{}.toJson()}}, PreferenceScope::global);
    manager.loadIndicatorParams();
    EXPECT_EQ(controller.records.size(), 1u);
    EXPECT_TRUE(controller.records.count(QStringLiteral("rsiConfig")));

    // Saving in a column keeps the column's other keys and leaves the global map alone.
    session = std::make_unique<ChartSession>(QStringLiteral("c1"), symbol);
    prefs.saveKLineIndicatorConfigs({{"kdjConfig", {{"x", 1}}}}, PreferenceScope::column, QStringLiteral("c1"));
    manager.saveIndicatorParam(QStringLiteral("macdConfig"), candlegraph::MacdConfigMo{});
    // One recompute in total for all the applying, loading and saving so far.
    EXPECT_EQ(controller.computes, 1);
    const ordered_json column = prefs.loadKLineIndicatorConfigs(PreferenceScope::column, QStringLiteral("c1"));
    EXPECT_TRUE(column.contains("kdjConfig"));
    EXPECT_TRUE(column.contains("macdConfig"));
    EXPECT_FALSE(prefs.loadKLineIndicatorConfigs(PreferenceScope::global).contains("macdConfig"));
    // The live record is updated along with the store, through the reference the getter returns.
    EXPECT_TRUE(record.macdConfig.has_value());
    // An unknown parameter key is a caller's mistake and throws, unlike an unknown indicator name,
    // which is ignored.
    EXPECT_THROW(manager.saveIndicatorParam(QStringLiteral("fooConfig"), candlegraph::MacdConfigMo{}), std::invalid_argument);

    // The fifth field is the selected flag, so true asks for the indicator to be added. The second
    // call has a name no indicator bears and leaves no trace in toggles.
    manager.toggleIndicator({QStringLiteral("MACD"), {}, false, false, true, false, false});
    manager.toggleIndicator({QStringLiteral("nothing"), {}, false, false, true, false, false});
    EXPECT_EQ(controller.toggles, QStringList{QStringLiteral("+MACD")});
}

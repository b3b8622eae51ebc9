// The chart settings in the preference store: the key rule, the never-failing reads and the
// column entries.
#include "app/market/chartpreferencestore.h"
#include "corekit/sputil.h"
#include "testenv.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// The settings sit in a store reached through static calls, so it is reset on both sides of a test
// and no entry leaks into the next one.
class ChartPrefs : public ::testing::Test {
protected:
    void SetUp() override { corekit::SpUtil::resetForTests(); }
    void TearDown() override { corekit::SpUtil::resetForTests(); }
    // Plants raw text under a key, past the typed save methods, so a test can store content they
    // would not write. A failed ASSERT here leaves only this helper; the calling test carries on.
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
    // Without an id the column scope falls back to the bare key, so such a column shares the
    // global entry instead of getting one that ends in "_col_".
    EXPECT_EQ(ChartPreferenceStore::storageKey(k, PreferenceScope::column, QString()), k);
    EXPECT_EQ(preferenceScopeName(PreferenceScope::column), QStringLiteral("column"));
}

TEST_F(ChartPrefs, AbsentAndUnreadableTextsReadAsTheAbsentForm)
{
    EXPECT_EQ(prefs.loadDefaultPeriod(), 22);
    EXPECT_EQ(prefs.loadDefaultPeriod(PreferenceScope::column, QStringLiteral("c1")), 22);
    EXPECT_FALSE(prefs.loadChartConfig(PreferenceScope::global));
    EXPECT_TRUE(prefs.loadDrawLinesMap().empty());

    const QString primary = QString::fromLatin1(ChartPreferenceStore::kPrimaryIndicators);
    struct Case { const char* text; int count; };
    // A list is read whole or not at all: one entry of the wrong type gives 0 items, while a null
    // alias counts as absent and keeps both items.
    const Case cases[] = {
        {"[]", 0},
        {R"([{"name": "MA", "isSelected": true}, {"name": "BOLL", "alias": null}])", 2},
        {R"([{"name": "MA", "isVip": 1}])", 0}, // a numeric flag makes the list unreadable
        {R"({"name": "MA"})", 0},
        {"[1]", 0},
        {"not json", 0},
    };
    for (const Case& c : cases) {
        store(primary, QString::fromUtf8(c.text));
        EXPECT_EQ(prefs.loadPrimaryIndicators(PreferenceScope::global).size(), c.count) << c.text;
    }
    // Blank text, a wrongly typed field, a wrong top-level type and broken JSON all give an empty
    // optional, the same as no entry.
    for (const char* bad : {"", "   ", "{\"period\": \"x\"}", "[1]", "{oops"}) {
        store(QString::fromLatin1(ChartPreferenceStore::kChartConfig), QString::fromLatin1(bad));
        EXPECT_FALSE(prefs.loadChartConfig(PreferenceScope::global)) << bad;
    }
    store(QString::fromLatin1(ChartPreferenceStore::kDrawLinesMap), QString());
    EXPECT_TRUE(prefs.loadDrawLinesMap().empty());
    // Unlike the indicator lists, this map drops just the bad member: "x" is not an array and
    // goes, the XAUUSD entry stays.
    store(QString::fromLatin1(ChartPreferenceStore::kDrawLinesMap), QStringLiteral(R"({"XAUUSD.GOODS-5": [{"a": 1}], "x": 3})"));
    EXPECT_EQ(prefs.loadDrawLinesMap().size(), 1u);
}

TEST_F(ChartPrefs, ColumnEntriesStandApartFromTheGlobalOnes)
{
    const QString c1 = QStringLiteral("c1");
    EXPECT_FALSE(prefs.hasChartConfig(c1));
    ChartConfigMo config;
    config.mainIndicators = {QStringLiteral("MA")};
    config.isShowDrawLine = false;
    config.period = 5;
    prefs.saveChartConfig(config, PreferenceScope::column, c1);
    EXPECT_TRUE(prefs.hasChartConfig(c1));
    // The whole struct is compared, so fields left at their defaults must survive the round trip
    // too.
    EXPECT_EQ(prefs.loadChartConfig(PreferenceScope::column, c1), config);
    EXPECT_FALSE(prefs.loadChartConfig(PreferenceScope::global));

    // A column without an id is the global entry.
    prefs.saveDefaultPeriod(7, PreferenceScope::column, QString());
    EXPECT_EQ(prefs.loadDefaultPeriod(), 7);
    // The global scope ignores the id: 9 replaces the 7 above and c1 still has no entry.
    prefs.saveDefaultPeriod(9, PreferenceScope::global, c1);
    EXPECT_EQ(prefs.loadDefaultPeriod(), 9);
    EXPECT_FALSE(prefs.hasDefaultPeriod(c1));

    // An empty list saved is an entry.
    EXPECT_FALSE(prefs.hasSecondaryIndicators(c1));
    // The has methods ask whether an entry exists, not whether it holds anything, so a column can
    // keep a deliberately empty list.
    prefs.saveSecondaryIndicators({}, PreferenceScope::column, c1);
    EXPECT_TRUE(prefs.hasSecondaryIndicators(c1));
    const QList<PriIndMo> list{{QStringLiteral("MACD"), {}, true, false, true, false, true}};
    prefs.savePrimaryIndicators(list, PreferenceScope::column, c1);
    EXPECT_EQ(prefs.loadPrimaryIndicators(PreferenceScope::column, c1), list);
    EXPECT_TRUE(prefs.loadPrimaryIndicators(PreferenceScope::global).isEmpty());

    // The nested braces build the object {"rsiConfig": {"a": 1}}.
    ordered_json params = {{"rsiConfig", {{"a", 1}}}};
    prefs.saveKLineIndicatorConfigs(params, PreferenceScope::column, c1);
    EXPECT_EQ(prefs.loadKLineIndicatorConfigs(PreferenceScope::column, c1), params);
    EXPECT_TRUE(prefs.loadKLineIndicatorConfigs(PreferenceScope::global).empty());
}

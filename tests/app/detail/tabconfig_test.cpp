/*
 * Tests how the tabs for a market symbol are chosen, from reading the configuration to the
 * finished order. A ScopedDetailConfig puts a JSON section in place for its lifetime; the matcher
 * compares a symbol with that section, and the builder joins the matches with a fluctuation answer
 * and reports a list or an error through callbacks. The helper `built` turns those callbacks into
 * a return value, so the section must be in place before it is called. Record decoding and the PRO
 * address rules are tested without the builder.
 */
#include "detailfixture.h"

#include "app/detail/tabconfig.h"
#include "corekit/console.h"

#include <QTest>

using namespace app;
using namespace app::detail;
using detailtest::ScopedDetailConfig;
using detailtest::symbolOf;

namespace {

QStringList titlesOf(const QList<MarketTabMo>& tabs)
{
    QStringList out;
    for (const auto& t : tabs)
        out << t.title;
    return out;
}

// Builds synchronously with a fluctuation answer chosen by the test.
QList<MarketTabMo> built(const MarketCategoryMo& symbol, std::optional<FluctuationInfoMo> info, QString* error = nullptr)
{
    TabMatcher matcher;
    // The fake answers inside the call; nullopt stands for a request that got no answer.
    TabBuilder builder(matcher, [info](const QString&, QObject*, std::function<void(std::optional<FluctuationInfoMo>)> done) {
        done(info);
    });
    QObject context;
    // While this is unset neither callback has run, which differs from a finished build with an
    // empty list.
    std::optional<QList<MarketTabMo>> out;
    builder.buildTabs(symbol, &context, [&out](QList<MarketTabMo> tabs) { out = tabs; },
                      [&](const QString& e) {
                          if (error)
                              *error = e;
                          // A failure fills `out` as well, so the wait below ends at once instead
                          // of running its full second.
                          out = QList<MarketTabMo>{};
                      });
    if (!out)
        (void)QTest::qWaitFor([&] { return out.has_value(); }, 1000);
    // After a timeout this is an empty list, the same as after a failure, so a test of failures
    // has to look at `error`.
    return out.value_or(QList<MarketTabMo>{});
}

FluctuationInfoMo statusOf(int s)
{
    FluctuationInfoMo m;
    m.status = s;
    return m;
}

} // namespace

TEST(MarketTabRecords, TextEqualityAndHash)
{
    // These two differ in address and data but share title and type. Being equal, they must also
    // hash alike, or a hash container could hold both.
    const auto flash = MarketTabMo::base(QStringLiteral("快讯"), MarketTabType::flash);
    EXPECT_EQ(flash.toString(), QStringLiteral("MarketTabMo(title: 快讯, type: MarketTabType.flash)"));
    const auto withData = MarketTabMo::config(QStringLiteral("快讯"), MarketTabType::flash, QStringLiteral("http://x"),
                                              {{QStringLiteral("k"), 1}});
    EXPECT_EQ(flash, withData) << "clickUrl and extraData take no part";
    EXPECT_EQ(flash.hash(), withData.hash());
    EXPECT_FALSE(flash == MarketTabMo::base(QStringLiteral("快讯"), MarketTabType::news));
    EXPECT_EQ(marketTabTypeText(MarketTabType::capitalFlow), QStringLiteral("MarketTabType.capitalFlow"));
}

TEST(TabConfigRecord, ReadsBothOriginKeysAndRoundTrips)
{
    // Entries of the wrong shape keep their place as empty records: the bare 5 is the third
    // variety and "odd" the second watch tool. The number 7 among the pivot points is read as the
    // text "7".
    const auto a = TabConfigMo::fromJson(ordered_json::parse(R"({
        "pivoting_point": ["au", 7],
        "capital_flow_direction": {"corner": "c", "enable_varieties": [
            {"orign": "A.B", "target": "T", "target_code": "TC"}, {"origin": "C.D"}, 5]},
        "dingpan_minipm": [{"code": "X.Y", "name": null}, "odd"]})"));
    ASSERT_EQ(a.capitalFlow.enableVarieties.size(), 3);
    EXPECT_EQ(a.capitalFlow.enableVarieties[0].origin, QStringLiteral("A.B"));
    EXPECT_EQ(a.capitalFlow.enableVarieties[1].origin, QStringLiteral("C.D"));
    EXPECT_FALSE(a.capitalFlow.enableVarieties[2].origin);
    EXPECT_EQ(a.pivotPoint.points, (QStringList{QStringLiteral("au"), QStringLiteral("7")}));
    ASSERT_EQ(a.dingpanMini.size(), 2);
    EXPECT_FALSE(a.dingpanMini[1].code);

    // Writing does not copy the input: the pivot array comes out as an object, and a variety read
    // from "origin" is written with "orign". The round trip works because fromJson accepts both
    // forms.
    const ordered_json written = a.toJson();
    EXPECT_TRUE(written["pivoting_point"].is_object()) << "written as {\"points\"}";
    EXPECT_TRUE(written["capital_flow_direction"]["enable_varieties"][1].contains("orign"));
    EXPECT_EQ(TabConfigMo::fromJson(written), a);
}

TEST(TabConfigRecord, OddShapesGiveDefaultsAndAWrongKindThrows)
{
    struct Row {
        const char* name;
        const char* json;
        bool throws;
    };
    // A container of the wrong shape falls back to empty, while a number where a text field
    // belongs throws, so callers of fromJson must be ready for an exception.
    const Row rows[] = {
        {"points object without array", R"({"pivoting_point": {"x": 1}})", false},
        {"pivot null", R"({"pivoting_point": null})", false},
        {"capital flow not object", R"({"capital_flow_direction": [1]})", false},
        {"varieties not array", R"({"capital_flow_direction": {"enable_varieties": 3}})", false},
        {"number as code", R"({"dingpan_minipm": [{"code": 5}]})", true},
        {"number as origin", R"({"capital_flow_direction": {"enable_varieties": [{"orign": 5}]}})", true},
    };
    for (const Row& r : rows) {
        if (r.throws) {
            EXPECT_ANY_THROW((void)TabConfigMo::fromJson(ordered_json::parse(r.json))) << r.name;
        } else {
            TabConfigMo m;
            EXPECT_NO_THROW(m = TabConfigMo::fromJson(ordered_json::parse(r.json))) << r.name;
            EXPECT_TRUE(m.pivotPoint.points.isEmpty() && m.capitalFlow.enableVarieties.isEmpty()) << r.name;
        }
    }
}

TEST(TabMatcherTest, MatchesPivotCapitalFlowWatchToolAndFutures)
{
    ScopedDetailConfig cfg(ordered_json::parse(R"({
      "pivoting_point": ["au", ""],
      "capital_flow_direction": {"enable_varieties": [
        {"orign": "xauusd.goods", "target": "XAUUSD", "target_code": ""},
        {"origin": "XAUUSD.GOODS", "target": "XAUUSD", "target_code": "XAUUSD"}]},
      "dingpan_minipm": [{"code": "xauusd.goods", "url": "u"}],
      "qihuo": [{"name": "黄金"}, {"name": ""}]})"));
    TabMatcher m;
    // The configured "au" is found inside XAUUSD with case ignored.
    EXPECT_TRUE(m.matchPivotPoint(symbolOf("XAUUSD", "FX")));
    EXPECT_FALSE(m.matchPivotPoint(symbolOf("USOIL", "GOODS"))) << "an empty text matches nothing";

    // The first variety matches too, since case is ignored, but its empty target_code rules it out
    // and the second is taken.
    const auto flow = m.getCapitalFlowConfig(symbolOf("XAUUSD", "GOODS"));
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->targetCode, QStringLiteral("XAUUSD")) << "the variety without a target code is passed over";

    EXPECT_TRUE(m.getDingpanConfig(symbolOf("XAUUSD", "GOODS")));
    EXPECT_FALSE(m.getDingpanConfig(symbolOf("XAUUSD", "GOODSX"))) << "only the whole code";

    // Futures are matched by the symbol's name: 黄金 is part of 现货黄金, and the entry with an empty
    // name adds nothing.
    EXPECT_EQ(m.getMatchedFutures(symbolOf("XAUUSD", "GOODS", QStringLiteral("现货黄金"))).size(), 1);
    EXPECT_TRUE(m.getMatchedFutures(symbolOf("XAUUSD", "GOODS")).isEmpty());
}

TEST(TabBuilderTest, BaseConfiguredAndFluctuationTabs)
{
    ScopedDetailConfig cfg(detailtest::everyTabSection());
    const auto gold = built(symbolOf("XAUUSD", "GOODS", QStringLiteral("现货黄金")), statusOf(1));
    // With no data tab, 异动 goes right before 合约, and the configured tabs follow the contract. The
    // indexes below rely on this order: 6 is 资金流向, 7 is 盯盘 and 8 is the futures tab.
    EXPECT_EQ(titlesOf(gold), (QStringList{"快讯", "头条", "帖子", "异动", "合约", "枢轴点", "资金流向", "盯盘", "黄金期货"}));
    EXPECT_EQ(gold[6].extraData.value(QStringLiteral("target_code")).toString(), QStringLiteral("XAUUSD"));
    EXPECT_EQ(gold[7].clickUrl, QStringLiteral("http://127.0.0.1:1/dingpan"));
    EXPECT_EQ(gold[8].extraData.value(QStringLiteral("futures_name")).toString(), QStringLiteral("黄金"));

    struct Row {
        const char* name;
        std::optional<FluctuationInfoMo> info;
    };
    const Row none[] = {{"status 0", statusOf(0)}, {"no answer", std::nullopt}, {"no status", FluctuationInfoMo{}}};
    for (const Row& r : none)
        EXPECT_FALSE(titlesOf(built(symbolOf("USOIL", "GOODS"), r.info)).contains(QStringLiteral("异动"))) << r.name;
}

TEST(TabBuilderTest, NoSectionGivesOnlyBaseTabsAndANamelessWatchToolIsNamed)
{
    {
        ScopedDetailConfig none;
        EXPECT_EQ(titlesOf(built(symbolOf("XAUUSD", "GOODS"), std::nullopt)), (QStringList{"快讯", "头条", "帖子", "合约"}));
    }
    ScopedDetailConfig cfg(ordered_json::parse(R"({"dingpan_minipm": [{"code": "XAUUSD.GOODS"}]})"));
    EXPECT_TRUE(titlesOf(built(symbolOf("XAUUSD", "GOODS"), std::nullopt)).contains(QStringLiteral("盯盘神器")));
}

TEST(TabBuilderTest, FluctuationGoesBeforeDataThenContractThenLast)
{
    QList<MarketTabMo> withData{MarketTabMo::base("合约", MarketTabType::contract), MarketTabMo::base("数据", MarketTabType::data)};
    // With both present the data tab decides: the new entry goes to index 1, between contract and
    // data, and not to index 0.
    TabBuilder::insertFluctuation(withData);
    EXPECT_EQ(titlesOf(withData), (QStringList{"合约", "异动", "数据"}));
    QList<MarketTabMo> plain{MarketTabMo::base("快讯", MarketTabType::flash)};
    TabBuilder::insertFluctuation(plain);
    EXPECT_EQ(titlesOf(plain), (QStringList{"快讯", "异动"}));
}

TEST(TabBuilderTest, AMalformedCapitalFlowSectionFailsTheBuild)
{
    // The section keeps capital_flow_direction raw, so a number as origin reaches the builder.
    ScopedDetailConfig cfg(ordered_json::parse(R"({"capital_flow_direction": {"enable_varieties": [{"orign": 5}]}})"));
    QString error;
    // The list is dropped because it would be empty after a timeout too. The wrong kind of value
    // has to surface through the fail callback.
    built(symbolOf("XAUUSD", "GOODS"), std::nullopt, &error);
    EXPECT_FALSE(error.isEmpty());
}

TEST(MarketProUtilTest, AddressRules)
{
    const QString o = QStringLiteral("https://web.example.test");
    struct Row {
        const char* name;
        bool dark;
        const char* group;
        const char* type;
        std::optional<QString> url;
    };
    // Types are compared with case, so "VIP" yields no address. The light skin leaves night out
    // rather than writing night=0, and an empty group leaves out groupId.
    const Row rows[] = {
        {"upper-case type", true, "G", "VIP", std::nullopt},
        {"other type", false, "G", "mini", std::nullopt},
        {"dark vip", true, "G", "vip", o + "/vip_quote_board/index.html#/?symbol=XAUUSD&night=1&groupId=G&type=vip"},
        {"futures without group", false, "", "futures", o + "/vip_quote_board/index.html#/?symbol=XAUUSD&type=futures"},
    };
    for (const Row& r : rows) {
        const auto c = MarketProUtil::processProViewConfig(o, r.dark, QString::fromUtf8(r.group), QString::fromUtf8(r.type),
                                                           QStringLiteral("XAUUSD"));
        EXPECT_EQ(c ? std::optional<QString>(c->url) : std::nullopt, r.url) << r.name;
    }
}

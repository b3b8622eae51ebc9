/*
 * Pins down how indicator settings move between JSON and their records: which keys are taken, what
 * a missing or wrongly typed value turns into, and in which order keys are written. JSON text goes
 * through parse into a record's fromJson and the fields are compared; the way back is compared as
 * dumped text or as a key list. Two kinds of fallback have to be kept apart: a constructed record
 * carries defaults, while an item read from an object may fill its gaps with other values.
 */
#include "chartfixture.h"

#include "candlegraph/holder/configholder.h"
#include "candlegraph/model/config/indicatorconfigs.h"
#include "candlegraph/model/config/smcconfigmo.h"

#include <gtest/gtest.h>

using namespace candlegraph;
using charttest::keysOf;
using charttest::RecordedErrors;

namespace {

ordered_json parse(const char* text) { return ordered_json::parse(text); }

// Ids from a counter, so a copy's new id is visible.
class CountingIds {
public:
    // The id source is shared by all config records and the lambda keeps this object's address, so
    // the destructor has to take it out before the counter is gone. The first id handed out is 1.
    CountingIds() { BaseConfigMo::setIdSource([this] { return ++m_next; }); }
    ~CountingIds() { BaseConfigMo::setIdSource({}); }

private:
    qint64 m_next = 0;
};

} // namespace

TEST(IndicatorConfigItem, ReadingFallbacksTakeNothingFromTheDefaults)
{
    struct Case {
        const char* name;
        const char* json;
        QString label;
        double value;
        double lineSize;
        quint32 color;
        bool enable;
    };
    // Only the low 32 bits of an integer colour survive: -1 gives 0xFFFFFFFF, and 8589934593,
    // which is 2^33 + 1, gives 1. A floating number is refused even when whole, so 5.0 gives 0. An
    // unusable "enable" gives true, whereas the other fields fall to empty or zero.
    const Case cases[] = {
        {"empty object", "{}", {}, 0, 0, 0, true},
        {"only a value", R"({"value":7})", {}, 7, 0, 0, true},
        {"whole floating colour", R"({"lineColor":5.0})", {}, 0, 0, 0, true},
        {"negative colour", R"({"lineColor":-1})", {}, 0, 0, 0xFFFFFFFF, true},
        {"colour beyond 32 bits", R"({"lineColor":8589934593})", {}, 0, 0, 1, true},
        {"wrong kinds", R"({"name":3,"value":"7","lineSize":true,"enable":"no"})", {}, 0, 0, 0, true},
        {"complete", R"({"name":"x","value":2.5,"lineSize":3,"lineColor":4294967295,"enable":false})",
         QStringLiteral("x"), 2.5, 3, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        const auto item = IndicatorConfigItemMo::fromJson(parse(c.json));
        EXPECT_EQ(item.name, c.label) << c.name;
        EXPECT_EQ(item.value, c.value) << c.name;
        EXPECT_EQ(item.lineSize, c.lineSize) << c.name;
        EXPECT_EQ(item.lineColor, c.color) << c.name;
        EXPECT_EQ(item.enable, c.enable) << c.name;
    }
    // A constructed item keeps its constructor's line size.
    EXPECT_EQ(IndicatorConfigItemMo(QStringLiteral("a")).lineSize, 1);
}

TEST(IndicatorConfigItem, WritesDoublesAsFloatingAndColoursUnsigned)
{
    const IndicatorConfigItemMo item(QStringLiteral("周期均线"), 5, 1, 0xFF8F7FF8);
    // A whole double keeps its decimal, 5 as 5.0. Written as a signed 32-bit number the colour
    // would be -7372808.
    EXPECT_EQ(item.toJson().dump(),
              R"({"name":"周期均线","value":5.0,"lineSize":1.0,"lineColor":4287594488,"enable":true})");
}

TEST(IndicatorConfigRecords, ItemKeysReadOnlyFromObjects)
{
    // Four shapes under the same kind of key: an object with a value, an empty object, null and a
    // plain number. An object replaces the whole default item, so ma2 drops to 0, while null and 5
    // leave the defaults 60 and 20.
    const auto ma = MaConfigMo::fromJson(parse(R"({"ma1":{"value":7},"ma2":{},"ma4":null,"ma3":5})"));
    EXPECT_EQ(ma.ma1.value, 7);
    EXPECT_TRUE(ma.ma1.name.isEmpty());
    EXPECT_EQ(ma.ma1.lineSize, 0);
    EXPECT_EQ(ma.ma1.lineColor, 0u);
    EXPECT_TRUE(ma.ma1.enable);
    EXPECT_EQ(ma.ma2.value, 0);
    EXPECT_EQ(ma.ma3.value, 20) << "a number is no item: the default stays";
    EXPECT_EQ(ma.ma4.value, 60);
    // An item read from an object without "enable" would be on, so the false here can come only
    // from the constructed default.
    EXPECT_FALSE(ma.ma4.enable);

    const auto def = MaConfigMo::fromJson(parse("{}"));
    EXPECT_EQ(def.ma1.name, QStringLiteral("周期均线"));
    EXPECT_EQ(def.ma2.lineColor, 0xFFFF8747u);

    // The length is cut, not rounded: 20.9 becomes 20. A stored line colour is ignored and is not
    // written back either.
    const auto atr = AtrConfigMo::fromJson(parse(R"({"len":20.9,"lineColor":1})"));
    EXPECT_EQ(atr.len, 20);
    EXPECT_EQ(atr.lineColor, 0xFFFF8747u);
    EXPECT_EQ(AtrConfigMo::fromJson(parse(R"({"len":"x"})")).len, 14);
    EXPECT_EQ(atr.toJson().dump(), R"({"len":20})");

    EXPECT_TRUE(AstConfigMo::fromJson(parse(R"({"showText":0})")).showText);
    EXPECT_FALSE(AstConfigMo::fromJson(parse(R"({"showText":false})")).showText);

    const auto pin = PinBarConfigMo::fromJson(parse(R"({"short":30,"long":70.5,"previous":7})"));
    EXPECT_EQ(pin.shortValue, 30);
    EXPECT_EQ(pin.longValue, 70);
    EXPECT_EQ(pin.previous, 7) << "out of range is kept as read";
    EXPECT_EQ(PinBarConfigMo::options().size(), 3u);
    EXPECT_EQ(PglConfigMo::options()[1].name, QStringLiteral("母线"));

    // A bad element is skipped and the rest of the list kept. An empty array counts as a list with
    // no levels, while a value that is no array brings back the nine defaults.
    const auto fib = AiFibonacciConfigMo::fromJson(parse(R"({"levels":[0,50,"x",100.5]})"));
    EXPECT_EQ(*fib.levels, (std::vector<double>{0, 50, 100.5}));
    EXPECT_TRUE(AiFibonacciConfigMo::fromJson(parse(R"({"levels":[]})")).levels->empty());
    EXPECT_EQ(AiFibonacciConfigMo::fromJson(parse(R"({"levels":"x"})")).levels->size(), 9u);
    EXPECT_EQ((*AiFibonacciConfigMo().levels)[5], 88.6);
}

TEST(IndicatorConfigRecords, VolumeProfileStopsAtTheFirstNonNumber)
{
    RecordedErrors errors;
    // Reading goes field by field and ends at "num": range has already been taken as 200, while
    // worth and pocColor keep their defaults although the JSON holds usable values for them. One
    // error is recorded for the whole read.
    const auto vp = VpConfigMo::fromJson(parse(R"({"range":200,"num":"x","worth":10,"pocColor":1})"));
    EXPECT_EQ(vp.range, 200);
    EXPECT_EQ(vp.num, 24);
    EXPECT_EQ(vp.worth, 70);
    EXPECT_EQ(vp.pocColor, 0xFFFD8081u);
    EXPECT_EQ(errors.records.size(), 1u);

    errors.records.clear();
    const auto floating = VpConfigMo::fromJson(parse(R"({"pocColor":4294967295.7,"num":null})"));
    EXPECT_EQ(errors.records.size(), 1u) << "a present null is no number";
    EXPECT_EQ(floating.num, 24);
    // Unlike an item's lineColor, a floating colour is accepted here: 4294967295.7 is cut to
    // 4294967295, which is 0xFFFFFFFF.
    const auto colour = VpConfigMo::fromJson(parse(R"({"pocColor":4294967295.7})"));
    EXPECT_EQ(colour.pocColor, 0xFFFFFFFFu) << "truncated, then taken as a colour";
    EXPECT_EQ(keysOf(colour.toJson()), (std::vector<std::string>{"range", "num", "worth", "riseVolumeColor",
                                                                 "fallVolumeColor", "riseValueColor", "fallValueColor",
                                                                 "pocColor"}));
}

TEST(IndicatorConfigRecords, JsonKeyOrders)
{
    EXPECT_EQ(keysOf(MacdConfigMo().toJson()),
              (std::vector<std::string>{"fastPeriodConfig", "slowPeriodConfig", "signalPeriodConfig"}));
    EXPECT_EQ(keysOf(AiVpcConfigMo().toJson()), (std::vector<std::string>{"period", "count", "resistance", "support"}));
    EXPECT_EQ(keysOf(RsiConfigMo().toJson()), (std::vector<std::string>{"period1Config", "period2Config",
                                                                         "period3Config", "overbought", "oversold"}));
    EXPECT_EQ(keysOf(PinBarConfigMo().toJson()),
              (std::vector<std::string>{"icon0", "icon1", "n", "short", "long", "previous", "current"}));
    EXPECT_EQ(keysOf(SmcConfigMo().toJson()),
              (std::vector<std::string>{"id", "enable", "internalOb", "swingOb", "internalSb", "swingSb", "fvg", "eq"}));
    EXPECT_EQ(keysOf(FbrConfigMo().toJson()), (std::vector<std::string>{"threshold", "internalOb", "swingOb"}));
    // The gap filter writes the common item keys first and its own after them; the field isAuto is
    // stored under the key "auto", which is a C++ keyword.
    EXPECT_EQ(keysOf(SmcConfigMo().fvg.toJson()),
              (std::vector<std::string>{"name", "value", "lineSize", "lineColor", "enable", "auto", "bullColor",
                                        "bearColor", "extend"}));
    EXPECT_EQ(FbrConfigMo().toJson()["threshold"].dump(), "10.0");
}

TEST(IndicatorConfigRecords, CopiesThroughJsonAreEqualWithNewIds)
{
    // Has to exist before the first record is built, so that the ids compared below come from the
    // counter.
    CountingIds ids;
    MaConfigMo ma;
    ma.ma2.value = 13;
    const auto maCopy = copyByJson(ma);
    EXPECT_TRUE(maCopy == ma);
    // Ids differ while equality and hash agree, so the id must stay out of both.
    EXPECT_EQ(maCopy.hashCode(), ma.hashCode());
    EXPECT_NE(maCopy.id, ma.id);

    const MacdConfigMo macd;
    EXPECT_TRUE(copyByJson(macd) == macd);
    const RsiConfigMo rsi;
    EXPECT_TRUE(copyByJson(rsi) == rsi);

    SmcConfigMo smc;
    smc.swingSb.bearOption = 2;
    smc.fvg.extend = 9;
    const auto smcCopy = copyByJson(smc);
    EXPECT_TRUE(smcCopy == smc);
    EXPECT_EQ(smcCopy.hashCode(), smc.hashCode());
    EXPECT_NE(smcCopy.id, smc.id);
    EXPECT_NE(smcCopy.toJson()["id"], smc.toJson()["id"]);

    FbrConfigMo fbr;
    fbr.threshold = 12.5;
    EXPECT_TRUE(copyByJson(fbr) == fbr);

    // The Fibonacci levels compare by list identity: a copy holds a list of its own.
    const AiFibonacciConfigMo fib;
    EXPECT_FALSE(copyByJson(fib) == fib);
    EXPECT_TRUE(fib == fib);

    // Equal items in different places are equal.
    MaConfigMo dup;
    dup.ma2 = dup.ma1;
    EXPECT_TRUE(dup.ma2 == dup.ma1);

    // A fresh default has a new id and reads "enable" as true whatever was stored.
    const auto reread = SmcConfigMo::fromJson(parse(R"({"id":5,"enable":false})"));
    EXPECT_TRUE(reread.enable);
    EXPECT_NE(reread.id, 5);
}

TEST(SmartMoneyRecords, SubObjectFallbacks)
{
    // Sub-objects have fallbacks of their own. An empty order block loses its name but still gets
    // both colours, and a single bullOption leaves the other option at 0. The 7.9 is cut to 7.
    const auto smc = SmcConfigMo::fromJson(
        parse(R"({"internalOb":{},"internalSb":{"bullOption":1},"fvg":{"name":"g"},"eq":{"len":7.9},"swingOb":3})"));
    EXPECT_EQ(smc.internalOb.bullColor, 0xFFFD8081u);
    EXPECT_EQ(smc.internalOb.bearColor, 0xFF80C4A0u);
    EXPECT_TRUE(smc.internalOb.name.isEmpty());
    EXPECT_EQ(smc.internalSb.bullOption, 1);
    EXPECT_EQ(smc.internalSb.bearOption, 0);
    EXPECT_EQ(smc.internalSb.bullColor, 0xFFFD8081u);
    EXPECT_TRUE(smc.internalSb.enable);
    EXPECT_FALSE(smc.fvg.isAuto) << "a read gap filter is off unless stored";
    EXPECT_EQ(smc.fvg.extend, 5);
    EXPECT_EQ(smc.eq.len, 7);
    EXPECT_EQ(smc.swingOb.name, QStringLiteral("摆动订单")) << "not an object: the default stays";
    EXPECT_TRUE(SmcConfigMo().fvg.isAuto);

    const auto fbr = FbrConfigMo::fromJson(parse(R"({"internalOb":{},"threshold":15,"swingOb":{"bullColor":1.0}})"));
    // Read blocks of this record fall back to colours with a leading 0x33 byte, unlike the
    // constructed ones below, which start with 0xFF.
    EXPECT_EQ(fbr.internalOb.bullColor, 0x33F77C80u);
    EXPECT_EQ(fbr.internalOb.bearColor, 0x333179F5u);
    EXPECT_EQ(fbr.swingOb.bullColor, 0x33F77C80u) << "a floating colour is no colour";
    EXPECT_EQ(fbr.threshold, 15.0);
    EXPECT_EQ(FbrConfigMo::fromJson(parse(R"({"threshold":"x"})")).threshold, 10.0);
    EXPECT_EQ(FbrConfigMo().internalOb.bullColor, 0xFFFD8081u);

    // The two order-block settings never equal each other, even with equal fields.
    const smc::ObConfigMo a(QStringLiteral("内部订单"));
    const common::ObConfigMo b(QStringLiteral("内部订单"));
    EXPECT_FALSE(a.equals(b));
    EXPECT_FALSE(b.equals(a));
    EXPECT_TRUE(a.equals(smc::ObConfigMo(QStringLiteral("内部订单"))));
}

TEST(IndicatorConfigRecords, EveryReadGivesACompleteRecord)
{
    RecordedErrors errors;
    // A record of the wrong kind yields defaults and one recorded error; null yields defaults and
    // adds none.
    const auto fromArray = MaConfigMo::fromJson(parse("[1,2]"));
    EXPECT_EQ(fromArray.ma3.value, 20);
    EXPECT_EQ(errors.records.size(), 1u);
    const auto fromNull = BollConfigMo::fromJson(ordered_json());
    EXPECT_EQ(fromNull.period.value, 20);
    EXPECT_EQ(errors.records.size(), 1u) << "an absent record is no failure";

    ConfigHolder holder;
    EXPECT_EQ(holder.kdjConfig->kConfig.name, QStringLiteral("周期3"));
    EXPECT_EQ(holder.aiFibonacciConfig->depth.value, 18);
    EXPECT_EQ(holder.vpConfig->range, 150);
}

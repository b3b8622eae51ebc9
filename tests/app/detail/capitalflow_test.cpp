/*
 * Checks how capital-flow amounts become texts and colours and how an item is read from JSON, on
 * plain values with no controller, widget or server.
 */
#include "app/detail/capitalflow.h"

#include <gtest/gtest.h>

using namespace app::detail;

TEST(CapitalFlowFormat, UnitsAndTexts)
{
    struct Row {
        double value;
        const char* number;
        const char* unit;
    };
    // The unit is chosen before rounding: 99999999 is under 100000000 and so reads 10000.00 万, and
    // 9999.6 is under 10000 and reads 10000 without a unit. The sign is dropped from the number,
    // also for -0.0.
    const Row rows[] = {{99999999, "10000.00", "万"}, {100000000, "1.00", "亿"}, {10000, "1.00", "万"},
                        {12300, "1.23", "万"}, {9999.6, "10000", ""}, {-0.0, "0", ""}, {-250000000, "2.50", "亿"}};
    for (const Row& r : rows) {
        const auto a = CapitalFlowFormatter::format(r.value);
        EXPECT_EQ(a.number, QString::fromUtf8(r.number)) << r.value;
        EXPECT_EQ(a.unit, QString::fromUtf8(r.unit)) << r.value;
    }
    EXPECT_EQ(CapitalFlowFormatter::headerText(123456789), QStringLiteral("当日流入 1.23亿美元"));
    // Zero counts as an outflow, in the text here and in the colour below.
    EXPECT_EQ(CapitalFlowFormatter::headerText(0), QStringLiteral("当日流出 0 美元"));
    EXPECT_EQ(CapitalFlowFormatter::headerText(-500), QStringLiteral("当日流出 500 美元"));
    EXPECT_EQ(CapitalFlowFormatter::rowText(9999.6), QStringLiteral("当日主力资金流入 10000 美元"));
    EXPECT_EQ(CapitalFlowFormatter::colourOf(123456789), QColor::fromRgba(0xFFE14454));
    EXPECT_EQ(CapitalFlowFormatter::colourOf(0), QColor::fromRgba(0xFF49AA76));
}

TEST(CapitalFlowItem, ReadsBothKeyFormsAndKeepsTheRest)
{
    const auto a = CapitalFlowItemMo::fromJson(ordered_json::parse(R"({"moneyFlow": "12.5", "mktStatus": "open", "time": 100, "x": 1})"));
    EXPECT_DOUBLE_EQ(a.moneyFlow, 12.5);
    EXPECT_EQ(a.mktStatus, QStringLiteral("open"));
    EXPECT_EQ(a.timeMill, 100000) << "from the time when no milliseconds are given";
    EXPECT_EQ(a.toJson()["x"], 1);
    // A flow or time that isn't a number reads as 0, while a status of the wrong type makes
    // fromJson throw.
    const auto b = CapitalFlowItemMo::fromJson(ordered_json::parse(R"({"money_flow": "abc", "time_mill": "s"})"));
    EXPECT_DOUBLE_EQ(b.moneyFlow, 0);
    EXPECT_EQ(b.timeMill, 0);
    EXPECT_ANY_THROW((void)CapitalFlowItemMo::fromJson(ordered_json::parse(R"({"mkt_status": 5})")));
}

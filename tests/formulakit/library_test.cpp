/*
 * Pins exact results of the formula library: operators, window functions, argument checks, value
 * helpers, calendar arithmetic and the JSON form of a run's option. Many results are compared as
 * dumped JSON text, so the kind of a number counts as well as its value: 5 and 5.0 are different
 * outcomes. The operator tests share a fixture over six bars, which gtest builds anew for each
 * test, and this is why some scalar or absent operands give six items. Refusals come as
 * FormulaFailure from calculations and as CustomError from the ErrorHandler checks.
 */
#include "fixture.h"

#include "formulakit/customerror.h"
#include "formulakit/formulaalgorithm.h"
#include "formulakit/formulasymboldata.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace formulakit;

namespace {

Value series(std::initializer_list<Value> items) { return Value::list(List(items)); }

// Members are built in declaration order and destroyed in reverse. Keep option before symbols and
// symbols before lib, since each is handed the address of the earlier ones.
class Operators : public ::testing::Test {
protected:
    FormulaOption option = FormulaOption::fromHistoryData(test::sixBars(), 2, 5, "X", ordered_json::array());
    FormulaSymbolData symbols{&option, {}};
    ErrorHandler errors;
    FormulaAlgorithm lib{&symbols, &errors};
};

TEST_F(Operators, DifferentLengthsGiveTheShorter)
{
    List ten(10, Value(1.0)), eight(8, Value(2.0));
    const Value a = Value::list(ten), b = Value::list(eight);
    for (const Value& r : {lib.Add(a, b), lib.Subtract(a, b), lib.multiply(a, b), lib.divide(a, b), lib.GT(a, b),
                           lib.GTE(a, b), lib.LT(a, b), lib.LTE(a, b), lib.EQ(a, b), lib.NEQ(a, b), lib.And(a, b),
                           lib.Or(a, b)})
        EXPECT_EQ(r.length(), 8);
}

TEST_F(Operators, KindsAndAbsentItems)
{
    // Two integers give an integer and reals keep their ".0", but 0.0 / 0.0 gives a plain 0
    // instead of NaN. Adding a text yields an absent value, while comparing one throws.
    EXPECT_EQ(lib.Add(Value(qint64(2)), Value(qint64(3))).toJson().dump(), "5");
    EXPECT_EQ(lib.Add(Value(2.0), Value(3.0)).toJson().dump(), "5.0");
    EXPECT_EQ(lib.divide(Value(6.0), Value(3.0)).toJson().dump(), "2.0");
    EXPECT_EQ(lib.divide(Value(0.0), Value(0.0)).toJson().dump(), "0");
    EXPECT_EQ(lib.GT(Value(1.0), Value()).length(), 6); // absent operand: all-absent bar series
    EXPECT_TRUE(lib.Add(Value("a"), Value(1.0)).isAbsent());
    EXPECT_THROW((void)lib.GT(Value("a"), Value(1.0)), FormulaFailure);

    // The last item of x is absent. EQ and NEQ both give 0 there, so one is not the negation of
    // the other, while LTE, GT and And pass the gap on as null. EQ and LTE answer in reals, NEQ
    // and GT in integers.
    const Value x = series({1.0, 2.0, 3.0, Value()}), y = series({1.0, 1.0, 1.0, 1.0});
    EXPECT_EQ(lib.EQ(x, y).toJson().dump(), "[1.0,0.0,0.0,0.0]");
    EXPECT_EQ(lib.NEQ(x, y).toJson().dump(), "[0,1,1,0]");
    EXPECT_EQ(lib.LTE(x, y).toJson().dump(), "[1.0,0.0,0.0,null]");
    EXPECT_EQ(lib.GT(x, y).toJson().dump(), "[0,1,1,null]");
    EXPECT_EQ(lib.And(x, y).toJson().dump(), "[1,1,1,null]");

    // NaN counts as true in And, yet compares as in IEEE arithmetic: neither greater than nor
    // equal to anything, itself included.
    const double nan = std::nan("");
    EXPECT_EQ(lib.And(Value(nan), Value(1.0)).toJson().dump(), "1");
    EXPECT_EQ(lib.GT(Value(nan), Value(1.0)).toJson().dump(), "0");
    EXPECT_EQ(lib.EQ(Value(nan), Value(nan)).toJson().dump(), "0");
    EXPECT_EQ(lib.NEQ(Value(nan), Value(nan)).toJson().dump(), "1");
    EXPECT_EQ(lib.Subtract(Value(qint64(0)), Value(5.0)).toJson().dump(), "-5.0");
}

TEST_F(Operators, IfcAndWindowExtremes)
{
    // The last item decides, and it must be above zero: {0.0, 0.5} holds although it starts with
    // 0, {1.0, -1.0} does not. An empty list has no last item and throws.
    EXPECT_TRUE(FormulaAlgorithm::IFC(series({0.0, 0.5})));
    for (const Value& v : {series({1.0, 0.0}), series({1.0, -1.0}), series({1.0, Value()}), Value(std::nan("")), Value("x"), Value()})
        EXPECT_FALSE(FormulaAlgorithm::IFC(v));
    EXPECT_THROW((void)FormulaAlgorithm::IFC(Value::list()), FormulaFailure);

    // The second argument is the index where the window starts: from 2 only 3 and 2 are seen, so
    // the highest is 3, not 5. A count of 0 still returns the starting value, and a start of 4
    // lies past the last index and throws.
    const std::vector<double> d{1, 5, 3, 2};
    EXPECT_EQ(FormulaAlgorithm::getHighst(3, 0, d), 5);
    EXPECT_EQ(FormulaAlgorithm::getHighst(0, 2, d), 3);
    EXPECT_EQ(FormulaAlgorithm::getHighst(5, 2, d), 3); // past the end reads the last value
    EXPECT_EQ(FormulaAlgorithm::getLowest(4, 0, d), 1);
    EXPECT_EQ(FormulaAlgorithm::getHighst(qint64(1) << 60, 0, d), 5); // no walk over a huge count
    EXPECT_THROW((void)FormulaAlgorithm::getHighst(1, 4, d), FormulaFailure);
}

TEST_F(Operators, ReferencesAndExtremes)
{
    const Value x = series({1.0, 2.0, 3.0, 4.0, 5.0});
    // The shift 1.5 acts as 1. Five items over six bars are aligned to the right, giving one
    // leading null, and the shift adds the second.
    EXPECT_EQ(lib.REF(x, Value(1.5)).toJson().dump(), "[null,null,1.0,2.0,3.0,4.0]");
    // With a series of shifts each item has its own. The shift 5 at index 2 reaches before the
    // start and an absent shift has no target; both give the first value. Index 4 with shift 1
    // reads 4.0.
    EXPECT_EQ(lib.REF(x, series({0.0, 1.0, 5.0, Value(), 1.0})).toJson().dump(), "[1.0,1.0,1.0,1.0,4.0]");
    // Looks forward instead, and the last item, having no successor, repeats itself.
    EXPECT_EQ(lib.REFX(x, series({1.0, 1.0, 1.0, 1.0, 1.0})).toJson().dump(), "[2.0,3.0,4.0,5.0,5.0]");
    EXPECT_THROW((void)lib.REF(x, Value(-1.0)), FormulaFailure);
    EXPECT_THROW((void)lib.REFX(Value(1.0), Value(1.0)), FormulaFailure);
    // A single argument comes back as the same object, not a copy, so a change through one would
    // show in the other.
    EXPECT_TRUE(lib.MAX({x}).sameRef(x));
    // Scalars are spread over the six bars. Negative zero must win although it compares equal to
    // 0.0.
    EXPECT_EQ(lib.MIN({Value(0.0), Value(-0.0)}).toJson().dump(), "[-0.0,-0.0,-0.0,-0.0,-0.0,-0.0]");
    EXPECT_THROW((void)lib.MAX({x, Value::list(List(7, Value(1.0)))}), FormulaFailure);
    EXPECT_THROW((void)lib.MAX({Value("a"), Value()}), FormulaFailure);
}

TEST(Errors, ParamLengthAndChecks)
{
    const Value marker = makeMap({{"Line", qint64(3)}, {"Column", qint64(0)}, {"Index", qint64(17)}});
    try {
        // One argument where two are needed must throw, with line and index taken from the marker.
        // FAIL catches the case where nothing is thrown, which would otherwise pass unnoticed.
        ErrorHandler::paramLength("REF", 2, List{Value(1.0)}, marker);
        FAIL();
    } catch (const CustomError& e) {
        EXPECT_EQ(e.index(), 17);
        EXPECT_EQ(e.line(), 3);
        EXPECT_EQ(e.toString(), QStringLiteral("脚本编译错误:行号3。错误描述:方法REF的参数不完整"));
    }
    EXPECT_NO_THROW(ErrorHandler::paramLength("REF", 1, List{Value(1.0)}, Value()));
    EXPECT_THROW(ErrorHandler::isList("MA", Value(5.0)), CustomError);
    // The text "5" is refused even though it reads as a number, while an empty list is accepted.
    EXPECT_THROW(ErrorHandler::isListOrNum("MA", Value("5")), CustomError);
    EXPECT_NO_THROW(ErrorHandler::isListOrNum("MA", Value::list()));
}

TEST(ValueTests, TruthAndNumberTexts)
{
    // Zero of either sign and absent are false; the text "0" and empty containers are true. NaN is
    // true here, unlike in JavaScript.
    EXPECT_FALSE(FormulaUtil::jsIsTrue(Value(qint64(0))));
    EXPECT_FALSE(FormulaUtil::jsIsTrue(Value(-0.0)));
    EXPECT_FALSE(FormulaUtil::jsIsTrue(Value()));
    EXPECT_TRUE(FormulaUtil::jsIsTrue(Value(std::nan(""))));
    EXPECT_TRUE(FormulaUtil::jsIsTrue(Value("0")));
    EXPECT_TRUE(FormulaUtil::jsIsTrue(Value::list()));
    EXPECT_TRUE(FormulaUtil::jsIsTrue(Value::map()));
    EXPECT_FALSE(IFrameSplitOperator::IsNonEmptyArray(Value::list()));
    EXPECT_FALSE(IFrameSplitOperator::isNaN(Value("NaN")));
    // Whole reals keep ".0", and exponents are not padded: 1.5e-7, where printf would write
    // 1.5e-07.
    EXPECT_EQ(formatReal(255), "255.0");
    EXPECT_EQ(formatReal(0.1), "0.1");
    EXPECT_EQ(formatReal(1e21), "1e+21");
    EXPECT_EQ(formatReal(1.5e-7), "1.5e-7");
    EXPECT_EQ(formatReal(123456789012.5), "123456789012.5");
    EXPECT_EQ(formatTwoDecimals(2.5), "2.50");
}

TEST(SymbolData, DatesInUtc8)
{
    // Pins the zone before any bar is built. The timestamp is 01:30 UTC, hence 09:30 local, stored
    // as 9 * 100 + 30 = 930.
    testkit::ScopedTimeZone tz("Asia/Shanghai");
    const HistoryData bar(1, 1, 1, 1, 0, 1704418200, 1);
    EXPECT_EQ(bar.Date, 20240105);
    EXPECT_EQ(bar.iHourMinuteTime, 930);
    EXPECT_EQ(bar.toJson().dump(), R"({"iTime":1704418200,"High":1.0,"Open":1.0,"Low":1.0,"Close":1.0,"Vol":0,"Position":0,"Turnover":0,"fPercent":0.0,"iTimeShareIndex":1,"iHourMinuteTime":930,"Date":20240105})");

    auto week = [](int y, int m, int d) {
        return FormulaSymbolData::weekNumber(QDateTime(QDate(y, m, d), QTime(10, 0)));
    };
    // The number steps up on Tuesdays, and days before the year's first Tuesday are week 0. In
    // 2024 that is 2 January, and 52 weeks later 31 December gives 53.
    EXPECT_EQ(week(2024, 1, 1), 0);
    EXPECT_EQ(week(2024, 1, 2), 1);
    EXPECT_EQ(week(2024, 1, 8), 1);
    EXPECT_EQ(week(2024, 1, 9), 2);
    EXPECT_EQ(week(2021, 1, 1), 0);
    EXPECT_EQ(week(2021, 1, 4), 0);
    EXPECT_EQ(week(2021, 1, 5), 1);
    EXPECT_EQ(week(2021, 1, 12), 2);
    EXPECT_EQ(week(2024, 12, 31), 53);

    // Bars at 23:00, 23:30, 00:00, 00:30 local.
    std::vector<HistoryData> bars;
    // The position restarts at local midnight. In UTC all four bars would share one day and count
    // 1 to 4.
    for (qint64 t : {1704466800, 1704468600, 1704470400, 1704472200}) bars.emplace_back(1, 1, 1, 1, 0, t, 1);
    FormulaOption option = FormulaOption::fromHistoryData(bars, 2, 30, "X", ordered_json::array());
    FormulaSymbolData symbols(&option, {});
    EXPECT_EQ(symbols.read("DAYBARPOS").toJson().dump(), "[1,2,1,2]");

    struct P { qint64 unit, value, code; };
    for (const P& p : {P{2, 5, 2}, P{2, 1440, 7}, P{2, 480, 15}, P{4, 1, 7}, P{0, 5, 0}, P{3, 2, 11}}) {
        // Changes the option after symbols was built; PERIOD must read the current values through
        // the pointer. 1440 under unit 2 and 1 under unit 4 share code 7.
        option.chartData.iPeriodUint = p.unit;
        option.chartData.iPeriodValue = p.value;
        EXPECT_EQ(symbols.PERIOD(), p.code) << p.unit << "/" << p.value;
    }
}

TEST(RunEntry, JsonForms)
{
    FormulaOption option = FormulaOption::fromHistoryData({}, 2, 5, "600000.SH", ordered_json::parse(R"([{"Name":"N","Value":14}])"));
    EXPECT_EQ(option.toJson().dump(), R"({"vtArguments":[{"Name":"N","Value":14}],"bIsSectionMode":false,"iStatus":0,"callbackParam":null,"outNames":null,"chartData":{"strSymbol":"600000.SH","strName":"","iPeriodUint":2,"iPeriodValue":5,"data":[]}})");
    const FormulaOption back = FormulaOption::fromJson(option.toJson());
    // Reading the JSON back and writing it again must reproduce the same text, key order included.
    EXPECT_EQ(back.toJson().dump(), option.toJson().dump());
    // Members of the wrong type must not throw; the status falls back to 0.
    const FormulaOption broken = FormulaOption::fromJson(ordered_json::parse(R"({"iStatus":"x","chartData":5})"));
    EXPECT_EQ(broken.iStatus, 0);
}

} // namespace

// The named functions of the library, family by family, called the way the executor calls
// them (CallFunction, so every row's conversions apply) on series written in a compact
// notation: "1" an integer, "1.0" a real, "_" an empty item, "nan", "inf". Results are
// shown the same way, so integers and reals, NaN and empty items are compared apart.
#include "fixture.h"

#include "formulakit/customerror.h"
#include "formulakit/formulaalgorithm.h"
#include "formulakit/formulasymboldata.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

using namespace formulakit;

namespace {

// An item's spelling decides its kind: a point or an "e" makes a real, so "1.0" and "1" build
// different values and can give different results. Text that is no number becomes 0 without any
// error, so a typing slip in a series goes unnoticed here. S("") gives a series with no items,
// because empty parts are skipped.
Value S(const char* text)
{
    List items;
    for (const QString& t : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A default-built Value is the empty item, which show prints as "_".
        if (t == QLatin1String("_")) items.emplace_back();
        else if (t == QLatin1String("nan")) items.emplace_back(std::nan(""));
        else if (t == QLatin1String("inf")) items.emplace_back(std::numeric_limits<double>::infinity());
        else if (t.contains(QLatin1Char('.')) || t.contains(QLatin1Char('e'))) items.emplace_back(t.toDouble());
        else items.emplace_back(t.toLongLong());
    }
    return Value(Series::fromList(items));
}
Value I(qint64 v) { return Value(v); }
Value R(double v) { return Value(v); }
Value T(const char* s) { return Value(QString::fromUtf8(s)); }

// Lists are shown by calling this again for each item, so a gap inside a series reads the same as
// a lone empty value. Texts get quotes, which keeps the text '5' apart from the number 5, and a
// list of one item keeps its brackets, so "[0]" and "0" are different results.
QString show(const Value& v)
{
    if (v.isAbsent()) return QStringLiteral("_");
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isInt()) return formatInt(v.toInt());
    if (v.isReal()) return formatReal(v.toReal());
    if (v.isText()) return QLatin1Char('\'') + v.text() + QLatin1Char('\'');
    if (v.isList()) {
        QStringList parts;
        for (qsizetype i = 0; i < v.length(); ++i) parts << show(v.at(i));
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return QStringLiteral("<map>");
}

// expected: the shown result, "fail" for a plain failure (reported as "函数错误!"), or
// "error:<message>" for a formula error.
struct Row {
    // The label only names the row in a failure message, through SCOPED_TRACE; it plays no part in
    // the comparison.
    const char* label;
    const char* function;
    List args;
    const char* expected;
};

// The order of the members matters. symbols holds the address of option, and lib holds those of
// symbols and errors; C++ builds members from top to bottom and destroys them in reverse, so what
// is pointed to outlives its user. Each test gets a new object, but the rows of one check call
// share the same lib.
class Library : public ::testing::Test {
protected:
    // Six bars explain the six items in results made from plain numbers: RANGE of 5, 5 and 10
    // gives "[0,0,0,0,0,0]", one item for each bar.
    FormulaOption option = FormulaOption::fromHistoryData(test::sixBars(), 2, 5, "X", ordered_json::array());
    FormulaSymbolData symbols{&option, {}};
    ErrorHandler errors;
    FormulaAlgorithm lib{&symbols, &errors};

    // Runs each row through CallFunction and turns the outcome, be it a value or one of two
    // exceptions, into one string to compare. A mismatch is recorded and the loop goes on, so one
    // run reports each row that differs. An exception of another type is not caught here and ends
    // the test with the remaining rows unread.
    void check(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.label);
            QString got;
            try {
                got = show(lib.CallFunction(QString::fromLatin1(row.function), row.args, Value()));
            } catch (const FormulaFailure&) {
                got = QStringLiteral("fail");
            } catch (const CustomError& e) {
                got = QStringLiteral("error:") + e.message();
            }
            EXPECT_EQ(got.toStdString(), std::string(row.expected)) << row.function;
        }
    }
};

// The result is 1 just where the value equals zero. NaN equals nothing, so it gives 0. The text
// "ab" is taken as two characters, neither of them a number, so it yields two empty items.
TEST_F(Library, Not)
{
    check({
        {"zero is true", "NOT", {R(0)}, "1"},
        {"NaN is not zero", "NOT", {R(std::nan(""))}, "0"},
        {"per bar, empty stays empty", "NOT", {S("0 2 _ 0.0")}, "[1,0,_,1]"},
        {"a text is its characters", "NOT", {T("ab")}, "[_,_]"},
        {"no value fails", "NOT", {Value()}, "fail"},
        {"a truth value fails", "NOT", {Value(true)}, "fail"},
    });
}

// WMA weights the newest bar most: 1 2 3 over three bars gives (1*1 + 2*2 + 3*3) / 6 = 2.33. A gap
// takes the value before it, so "1 _ 3" over two bars is worked as 1 1 3 and ends in (1*1 + 3*2) /
// 3 = 2.33. With per-bar periods each window must fit: a period of 2 at bar 0 would reach before
// the series, and the whole call fails.
TEST_F(Library, WindowAverages)
{
    // XMA looks ahead and averages only the bars that exist. With a window of 5, bar 0 averages 1
    // 2 3 to 2.0; with 4 it reaches two bars back but one forward, so bar 0 averages 1 2 to 1.5.
    // TSMA extends the fitted line by one bar: 1 2 3 gives 4.0. A single bar has no slope, hence
    // NaN. HARMEAN of 1 and 2 is 2 / (1 + 1/2) = 1.33, and a window holding 0 gives an empty item.
    check({
        {"WMA weights 1..N", "WMA", {S("1 2 3"), R(3)}, "[_,_,2.3333333333333335]"},
        {"WMA of period 0 has no items", "WMA", {S("1 2 3"), R(0)}, "[]"},
        {"WMA of one bar cannot fill a gap", "WMA", {S("1 _ 3"), R(1)}, "fail"},
        {"WMA fills a gap with the value before", "WMA", {S("1 _ 3"), R(2)}, "[_,1.0,2.3333333333333335]"},
        {"WMA over reals", "WMA", {S("1.5 2.5 3.5"), R(3)}, "[_,_,2.8333333333333335]"},
        {"WMA over reals and integers", "WMA", {S("1.5 2.5 3"), R(3)}, "[_,_,2.5833333333333335]"},
        {"WMA per-bar periods", "WMA", {S("1 2 3"), S("1 2 2")}, "[1.0,1.6666666666666667,2.6666666666666665]"},
        {"WMA per-bar window before bar 0 fails", "WMA", {S("1 2 3"), S("2 2 2")}, "fail"},
        {"XMA of 1 takes the bar before", "XMA", {S("1 2 3"), R(1)}, "[_,1.0,2.0]"},
        {"XMA odd window is centred", "XMA", {S("1 2 3 4 5"), R(5)}, "[2.0,2.5,3.0,3.5,4.0]"},
        {"XMA even window reaches one less forward", "XMA", {S("1 2 3 4 5"), R(4)}, "[1.5,2.0,2.5,3.5,4.0]"},
        {"XMA needs a number", "XMA", {S("1 2 3"), S("1 1 1")}, "fail"},
        {"TSMA one bar beyond the line", "TSMA", {S("1 2 3 4"), R(3)}, "[_,_,4.0,5.0]"},
        {"TSMA of one bar has no slope", "TSMA", {S("1 2 3"), R(1)}, "[NaN,NaN,NaN]"},
        {"TSMA over the whole series", "TSMA", {S("1 2 3 4"), R(4)}, "[_,_,_,_]"},
        {"TSMA takes only a series", "TSMA", {R(5), R(2)}, "fail"},
        {"HARMEAN skips windows with 0", "HARMEAN", {S("1 2 0 4"), R(2)}, "[_,1.3333333333333333,_,_]"},
        {"HARMEAN of a number", "HARMEAN", {R(5), R(2)}, "[]"},
        {"TRMA of period 0", "TRMA", {S("1 2 3"), R(0)}, "[]"},
    });
}

// TRMA is checked against MA itself, so the pair must stay in step. An even period N is split into
// N/2 and N/2 + 1, so 4 becomes 2 then 3; an odd one uses (N + 1)/2 twice, so 5 becomes 3 then 3.
TEST_F(Library, TrmaIsTwoMovingAverages)
{
    // The longer, irregular series makes it unlikely that a wrong split gives the same averages by
    // chance.
    const Value x = S("3 1 4 1 5 9 2 6 5 3 5");
    EXPECT_EQ(show(lib.TRMA(x, R(4))), show(lib.MA(lib.MA(x, I(2)), I(3))));
    EXPECT_EQ(show(lib.TRMA(x, R(5))), show(lib.MA(lib.MA(x, I(3)), I(3))));
    EXPECT_EQ(show(FormulaAlgorithm::CalculateAverage(S("1 2 3 4"), 2)), "[_,1.5,2.5,3.5]");
    // A period longer than the series still gives a value at the newest bar: the sum of all four
    // items divided by the period, 10 / 6 = 1.67, and not by the number of items.
    EXPECT_EQ(show(FormulaAlgorithm::CalculateAverage(S("1 2 3 4"), 6)), "[_,_,_,1.6666666666666667]");
    EXPECT_THROW((void)FormulaAlgorithm::CalculateAverage(S(""), 2), FormulaFailure);
}

// The functions with V leave a gap where the bar asked for does not exist; those without it put a
// value there. With offsets "0 1 5 _ 1", bar 2 would reach before the start and bar 3 has no
// offset, so REFV leaves both empty while REF carries the 1 from bar 1.
TEST_F(Library, References)
{
    const Value x = S("1 2 3 4 5");
    // A fractional offset reaches back to the whole bar below it: at bar 2, an offset of 1.5
    // points to 0.5 and reads bar 0, so 1.5 acts as 2. The shape of the result depends on the case
    // too: REFV past the start gives a list with no items, REFX past the end a plain number, and
    // REFXV past the end one empty item for each bar.
    check({
        {"REFV back", "REFV", {x, R(1)}, "[_,1,2,3,4]"},
        {"REFV past the start has no items", "REFV", {x, R(5)}, "[]"},
        {"REFV fractional", "REFV", {x, R(1.5)}, "[_,_,1,2,3]"},
        {"REFV per-bar leaves gaps", "REFV", {x, S("0 1 5 _ 1")}, "[1,1,_,_,4]"},
        {"REF per-bar carries", "REF", {x, S("0 1 5 _ 1")}, "[1,1,1,1,4]"},
        {"REFX past the end is the newest value", "REFX", {x, R(5)}, "5"},
        {"REFXV forward", "REFXV", {x, R(1)}, "[2,3,4,5,_]"},
        {"REFXV past the end", "REFXV", {x, R(5)}, "[_,_,_,_,_]"},
        {"REFXV per-bar", "REFXV", {x, S("1 1 1 1 1")}, "[2,3,4,5,_]"},
        {"REFX per-bar", "REFX", {x, S("1 1 1 1 1")}, "[2,3,4,5,5]"},
        {"REFXV takes only a series", "REFXV", {R(5), R(1)}, "fail"},
        {"REF a negative offset fails", "REFV", {x, R(-1)}, "fail"},
    });
}

// A fixed SUM window that is not yet full gives a partial sum, while MULAR gives an empty item
// there. With a period of 5 over four bars MULAR is therefore empty throughout, though SUM of 10
// over five bars still has a value at each. MULAR with per-bar periods differs again: it cuts the
// window to the bars available, so 2 3 4 ends in 24.
TEST_F(Library, SumsAndProducts)
{
    // Gaps count as 0 in a SUM window and as 1 in a MULAR window. A period of 0 means a running
    // total or product, which is empty at a gap and starts afresh after it: "1 2 _ 4" sums to 1,
    // 3, empty, 4. The value 1099511627776 is 2 to the power 40, more than 32 bits can hold, so
    // these rows fail if a period is narrowed before it is cut to the series.
    check({
        {"SUM window, gaps as 0", "SUM", {S("1 2 _ 4"), R(3)}, "[1,3.0,3,6]"},
        {"SUM running total restarts after a gap", "SUM", {S("1 2 _ 4"), R(0)}, "[1,3.0,_,4.0]"},
        {"SUM longer than the series: partial sums", "SUM", {S("1 2 3 4 5"), R(10)}, "[1,3.0,6.0,10.0,15.0]"},
        {"SUM huge period stays partial", "SUM", {S("1 2 3"), R(1e18)}, "[1,3.0,6.0]"},
        {"SUM fractional period counts whole bars", "SUM", {S("1 2 3 4"), R(2.5)}, "[1,3,5,7]"},
        {"SUM per-bar periods", "SUM", {S("1 2 3"), S("1 1099511627776 2")}, "[1,3,5]"},
        {"SUM per-bar shorter than X fails", "SUM", {S("1 2 3"), S("1 1")}, "fail"},
        {"SUM of reals", "SUM", {S("0.5 0.25 0.125"), R(2)}, "[0.5,0.75,0.375]"},
        {"SUMBARS counts back to the threshold", "SUMBARS", {S("5 5 5"), R(10)}, "[2,2,2]"},
        {"SUMBARS reached by the bar itself", "SUMBARS", {S("12 1"), R(10)}, "[_,2]"},
        {"SUMBARS of two numbers not reached", "SUMBARS", {R(2), R(5)}, "_"},
        {"SUMBARS of two numbers reached", "SUMBARS", {R(5), R(2)}, "1"},
        {"SUMBARS number over a threshold series", "SUMBARS", {R(2), S("3 _ 10")}, "[2,_,4]"},
        {"MULAR window from its oldest item", "MULAR", {S("2 3 _ 4"), R(2)}, "[_,6,3,4.0]"},
        {"MULAR running product", "MULAR", {S("2 3 _ 4"), R(0)}, "[2,6,_,4]"},
        {"MULAR longer than the series", "MULAR", {S("1 2 3 4"), R(5)}, "[_,_,_,_]"},
        {"MULAR fractional period", "MULAR", {S("2 3 4"), R(2.5)}, "[_,6,12]"},
        {"MULAR negative period has no window", "MULAR", {S("2 3 4"), R(-1)}, "[_,_,_]"},
        {"MULAR huge period", "MULAR", {S("2 3 4"), R(1e18)}, "[_,_,_]"},
        {"MULAR per-bar", "MULAR", {S("2 3 4"), S("1 2 1099511627776")}, "[2,6,24]"},
        {"MULAR longer window over blocks", "MULAR", {S("1 2 3 4 5 6 7"), R(3)}, "[_,_,6,24,60,120,210]"},
    });
}

// Over 1 and 2 the squared deviations add up to 0.5. VARP and STDP divide by N and give 0.25 and
// 0.5; STD divides by N - 1 and gives the root of 0.5, 0.707. For a single bar this means 0 / 0
// and so NaN, while the forms that divide by N give 0.
TEST_F(Library, Statistics)
{
    const Value x = S("1.0 2.0 3.0 4.0");
    // A window as long as the series is not treated alike: VAR and VARP stay empty, while STDP and
    // DEVSQ fill the newest bar. There DEVSQ is 1.5² + 0.5² + 0.5² + 1.5² = 5, and STDP is the
    // root of 5 / 4, 1.118. Leading empties differ as well: STD reads "_ 1" as 0 and 1 and gives
    // 0.707, where STDDEV still has no value. COVAR of a flat window is empty, not 0.
    check({
        {"SLOPE", "SLOPE", {x, R(2)}, "[_,1.0,1.0,1.0]"},
        {"FORCAST is the window's fitted newest value", "FORCAST", {x, R(2)}, "[_,2.0,3.0,4.0]"},
        {"STDP", "STDP", {x, R(2)}, "[_,0.5,0.5,0.5]"},
        {"VARP", "VARP", {x, R(2)}, "[_,0.25,0.25,0.25]"},
        {"STD", "STD", {x, R(2)}, "[_,0.7071067811865476,0.7071067811865476,0.7071067811865476]"},
        {"STD of one bar", "STD", {x, R(1)}, "[NaN,NaN,NaN,NaN]"},
        {"STDDEV of one bar", "STDDEV", {x, R(1)}, "[NaN,NaN,NaN,NaN]"},
        {"VAR of one bar", "VAR", {x, R(1)}, "[NaN,NaN,NaN,NaN]"},
        {"STDP of one bar", "STDP", {x, R(1)}, "[0.0,0.0,0.0,0.0]"},
        {"VARP of one bar", "VARP", {x, R(1)}, "[0.0,0.0,0.0,0.0]"},
        {"AVEDEV of one bar", "AVEDEV", {x, R(1)}, "[0.0,0.0,0.0,0.0]"},
        {"DEVSQ of one bar", "DEVSQ", {x, R(1)}, "[0.0,0.0,0.0,0.0]"},
        {"VAR over the whole series", "VAR", {x, R(4)}, "[_,_,_,_]"},
        {"VARP over the whole series", "VARP", {x, R(4)}, "[_,_,_,_]"},
        {"STDP over the whole series", "STDP", {x, R(4)}, "[_,_,_,1.118033988749895]"},
        {"DEVSQ over the whole series", "DEVSQ", {x, R(4)}, "[_,_,_,5.0]"},
        {"STDDEV skips leading empties", "STDDEV", {S("_ 1 3"), R(2)}, "[_,_,1.0]"},
        {"STD counts them as 0", "STD", {S("_ 1 3"), R(2)}, "[_,0.7071067811865476,1.4142135623730951]"},
        {"STD per-bar periods", "STD", {S("1 2 3 5"), S("2 3 2 2")}, "[_,_,0.7071067811865476,1.4142135623730951]"},
        {"flat: STD 0", "STD", {S("5 5 5 5"), R(2)}, "[_,0.0,0.0,0.0]"},
        {"flat: SLOPE 0", "SLOPE", {S("5 5 5 5"), R(2)}, "[_,0.0,0.0,0.0]"},
        {"flat: FORCAST 5", "FORCAST", {S("5 5 5 5"), R(2)}, "[_,5.0,5.0,5.0]"},
        {"AVEDEV period cut to 2", "AVEDEV", {x, R(2.9)}, "[_,0.5,0.5,0.5]"},
        {"AVEDEV series period fails", "AVEDEV", {x, x}, "fail"},
        {"AVEDEV below one bar fails", "AVEDEV", {x, R(0)}, "fail"},
        {"DEVSQ of two numbers", "DEVSQ", {R(3), R(5)}, "[0.0]"},
        {"DEVSQ with a gap fails", "DEVSQ", {S("1 _ 3"), R(2)}, "fail"},
        {"COVAR with a number", "COVAR", {R(3), x, R(5)}, "0"},
        {"COVAR of a series with itself", "COVAR", {x, x, R(2)}, "[_,0.25,0.25,0.25]"},
        {"COVAR of a flat window is empty", "COVAR", {S("5 5 5"), S("5 5 5"), R(2)}, "[_,_,_]"},
        {"RELATE with itself", "RELATE", {x, x, R(2)}, "[NaN,1.0,1.0,1.0]"},
        {"RELATE with a number fails", "RELATE", {R(3), x, R(2)}, "fail"},
        {"BETA2 of returns", "BETA2", {S("1 2 4"), S("1 2 4"), I(2)}, "[_,1.0,_]"},
        {"BETA2 takes an integer period", "BETA2", {S("1 2 4"), S("1 2 4"), R(2)}, "fail"},
    });
}

// ZIG draws straight lines between turning points. The closes are 10 11 10.5 12 12 13; the fall
// from 11 to 10.5 is about 4.5 percent, below the 5 asked for, so the line climbs evenly from 10
// to 12 over three bars and then to 13 over two. A move equal to the limit does count: 100 to 110
// turns at 10 percent but not at 11.
TEST_F(Library, ZigzagPeaksTroughs)
{
    // In this series the peaks are bars 1 and 3 and the trough is bar 2; the first bar does not
    // count as a trough. The last argument picks how many peaks to go back: at bar 4 the second
    // one is bar 1, three bars away. Expected distances are reals for PEAKBARS and integers for
    // TROUGHBARS.
    const Value x = S("10 20 10 20 10");
    check({
        {"ZIG of a price code beyond 3", "ZIG", {R(4), R(10)}, "[]"},
        {"ZIG of no values", "ZIG", {S(""), R(10)}, "[]"},
        {"ZIG of one value", "ZIG", {S("5"), R(10)}, "[5.0]"},
        {"ZIG of two values", "ZIG", {S("5 7"), R(10)}, "[5.0,7.0]"},
        {"a move of exactly N percent counts", "ZIG", {S("100 110 100"), R(10)}, "[100.0,110.0,100.0]"},
        {"a smaller move does not", "ZIG", {S("100 110 100"), R(11)}, "[100.0,100.0,100.0]"},
        {"ZIG of the closes", "ZIG", {R(3), R(5)}, "[10.0,10.666666666666666,11.333333333333334,12.0,12.5,13.0]"},
        {"zigzag line", "ZIG", {x, R(10)}, "[10.0,20.0,10.0,20.0,10.0]"},
        {"PEAK", "PEAK", {x, R(10), R(1)}, "[_,20.0,20.0,20.0,20.0]"},
        {"PEAKBARS", "PEAKBARS", {x, R(10), R(1)}, "[_,0.0,1.0,0.0,1.0]"},
        {"second peak", "PEAK", {x, R(10), R(2)}, "[_,_,_,20.0,20.0]"},
        {"second PEAKBARS", "PEAKBARS", {x, R(10), R(2)}, "[_,_,_,2.0,3.0]"},
        {"TROUGH", "TROUGH", {x, R(10), R(1)}, "[_,_,10.0,10.0,10.0]"},
        {"TROUGHBARS are integers", "TROUGHBARS", {x, R(10), R(1)}, "[_,_,0,1,2]"},
        {"PEAK M = 0", "PEAK", {x, R(10), R(0)}, "[_,_,_,_,_]"},
        {"PEAK huge M", "PEAK", {x, R(10), R(1e18)}, "[_,_,_,_,_]"},
        {"PEAK takes only a series", "PEAK", {R(3), R(10), R(1)}, "fail"},
    });
}

// SAR takes no series and reads the highs and lows of the six fixture bars. With N = 5 the first
// level falls on bar 4 and is the lowest low so far, 9.0. SARTURN starts one bar later. N = 6 uses
// up all the bars for the start window, leaving no bar with a value.
TEST_F(Library, SarOverTheBars)
{
    // Lows 9 10 10 10.5 11 12, highs 11 12 11.5 12.5 13 14, closes 10 11 10.5 12 12 13.
    check({
        {"first level and one step", "SAR", {R(5), R(2), R(20)}, "[_,_,_,_,9.0,9.2]"},
        {"SARTURN empty up to N - 1", "SARTURN", {R(5), R(2), R(20)}, "[_,_,_,_,_,0]"},
        {"a start window of every bar", "SAR", {R(6), R(2), R(20)}, "[_,_,_,_,_,_]"},
        {"a start window below one bar", "SAR", {R(0.5), R(2), R(20)}, "fail"},
        {"N a series fails", "SAR", {S("1"), R(2), R(20)}, "fail"},
    });
}

// A fixed period of n covers n bars, but a per-bar period of n covers n + 1. At bar 4 of 1 5 2 4
// 3, HHV with 3 looks at 2 4 3 and gives 4, whereas a per-bar 3 also sees the 5. Leading empties
// are passed over by HHV, but a gap after the first value makes the call fail.
TEST_F(Library, WindowExtremes)
{
    // The position functions below share this series. HHVBARS with a period of 3 stays empty up to
    // bar 3, while LLVBARS has a value from bar 0, so the two are not mirror images of each other.
    const Value x = S("1 5 2 4 3");
    // HHVBARS and LLVBARS count bars back to the extreme: at bar 4 the highest of 2 4 3 is one bar
    // back and the lowest two. Among equal highs the later bar wins. HHBARPOS works forward from a
    // signal instead and puts 1.0 on the bar with the extreme: a signal at bar 1 over 1 5 2 7 3
    // marks bar 3. Only a signal equal to 1 starts a search, so 2, 0.5 and -1 mark no bar.
    check({
        {"HHV", "HHV", {x, R(3)}, "[1.0,5.0,5.0,5.0,4.0]"},
        {"HHV per-bar covers n + 1 bars", "HHV", {x, S("3 3 3 3 3")}, "[1.0,5.0,5.0,5.0,5.0]"},
        {"HHV of 0 is the running high", "HHV", {x, R(0)}, "[1.0,5.0,5.0,5.0,5.0]"},
        {"HHV huge period", "HHV", {x, R(1e18)}, "[1.0,5.0,5.0,5.0,5.0]"},
        {"HHV text period", "HHV", {x, T("3")}, "[1.0,5.0,5.0,5.0,4.0]"},
        {"HHV fractional period", "HHV", {x, R(2.5)}, "[1.0,5.0,5.0,4.0,4.0]"},
        {"HHV leading empties", "HHV", {S("_ _ 1 3 2"), R(2)}, "[_,_,1.0,3.0,3.0]"},
        {"HHV with NaN", "HHV", {S("1 nan 2 3"), R(2)}, "[1.0,NaN,2.0,3.0]"},
        {"HHV gap after the first value fails", "HHV", {S("1 _ 3"), R(2)}, "fail"},
        {"HHV of a number fails", "HHV", {R(5), R(2)}, "fail"},
        {"LLV", "LLV", {x, R(3)}, "[1.0,1.0,1.0,2.0,2.0]"},
        {"HV is HHV a bar earlier", "HV", {x, R(3)}, "[_,1.0,5.0,5.0,5.0]"},
        {"LV is LLV a bar earlier", "LV", {x, R(3)}, "[_,1.0,1.0,1.0,2.0]"},
        {"HHVBARS", "HHVBARS", {x, R(3)}, "[_,_,_,_,1]"},
        {"LLVBARS", "LLVBARS", {x, R(3)}, "[0,1,2,1,2]"},
        {"HHVBARS over all bars", "HHVBARS", {S("1 5 2"), R(0)}, "[_,0,1]"},
        {"HHVBARS equal values: the later bar", "HHVBARS", {S("5 5"), R(0)}, "[_,0]"},
        {"HHVBARS per-bar", "HHVBARS", {x, S("5 5 5 5 5")}, "[0,0,1,2,3]"},
        {"HHVBARS fractional period", "HHVBARS", {x, R(2.5)}, "[_,_,_,0,1]"},
        {"HHVBARS longer than the series", "HHVBARS", {x, R(9)}, "[_,_,_,_,_]"},
        {"LLVBARS falling then rising", "LLVBARS", {S("5 4 3 6"), R(0)}, "[0,0,0,1]"},
        {"LLVBARS with NaN", "LLVBARS", {S("3 nan 1 2"), R(2)}, "[0,0,0,1]"},
        {"LLVBARS leading empties are 0", "LLVBARS", {S("_ _ 3 1 2"), R(2)}, "[0,0,0,0,1]"},
        {"LLVBARS gap after the first value fails", "LLVBARS", {S("1 _ 3"), R(2)}, "fail"},
        {"HHVBARS gap after the first value fails", "HHVBARS", {S("1 _ 3"), R(2)}, "fail"},
        {"LLVBARS over reals", "LLVBARS", {S("3.5 1.5 2.5 4.5"), R(2)}, "[0,0,1,1]"},
        {"LLVBARS over reals and integers", "LLVBARS", {S("3.5 1 2.5 4"), R(2)}, "[0,0,1,1]"},
        {"LLVBARS with NaN over reals", "LLVBARS", {S("3.5 nan 1.5 2.5"), R(2)}, "[0,0,0,1]"},
        {"HHVBARS of no series", "HHVBARS", {R(3), R(2)}, "[]"},
        {"HHBARPOS marks the highest of the window", "HHBARPOS", {S("0 1 0 0 0"), S("1 5 2 7 3"), R(3)}, "[0.0,0.0,0.0,1.0,0.0]"},
        {"HHBARPOS may mark the signal bar", "HHBARPOS", {S("0 1 0 0 0"), S("1 9 2 7 3"), R(3)}, "[0.0,1.0,0.0,0.0,0.0]"},
        {"HHBARPOS N 0 marks the signal bar", "HHBARPOS", {S("0 0 1 0 0"), x, R(0)}, "[0.0,0.0,1.0,0.0,0.0]"},
        {"HHBARPOS signals are exactly 1", "HHBARPOS", {S("2 0.5 -1 0 0"), x, R(3)}, "[0.0,0.0,0.0,0.0,0.0]"},
        {"HHBARPOS of different lengths", "HHBARPOS", {S("1 0"), x, R(3)}, "[]"},
        {"HHBARPOS huge window", "HHBARPOS", {S("1 0 0 0 0"), x, R(1e18)}, "[0.0,1.0,0.0,0.0,0.0]"},
        {"LLBARPOS", "LLBARPOS", {S("0 1 0 0 0"), S("1 5 2 7 3"), R(3)}, "[0.0,0.0,1.0,0.0,0.0]"},
        {"HHBARPOS reads three arguments", "HHBARPOS", {x, x}, "fail"},
    });
}

// HOD ranks the bar's own value from the top of its window and LOD from the bottom: in 4 6 2 the 2
// is third highest and lowest of all. With a period of 0, HOD leaves bar 0 out, so the final 1 in
// 3 5 4 6 1 ranks fourth and not fifth.
TEST_F(Library, RanksAndPicks)
{
    const Value x = S("10 12 11 15 9");
    // The third argument of FINDHIGH is one past the farthest bar back, but for FINDHIGHBARS it is
    // that bar itself, so 4 and 3 here select the same candidates. At bar 4 these are 15, 11 and
    // 12, one to three bars back; the second highest is 12, three bars away. A rank beyond the
    // candidates takes the last one, 11. TOPRANGE counts the lower items directly before a bar: 6
    // stands above all three.
    check({
        {"HOD", "HOD", {S("3 5 4 6 2"), R(3)}, "[1,1,2,1,3]"},
        {"LOD", "LOD", {S("3 5 4 6 2"), R(3)}, "[1,2,2,3,1]"},
        {"HOD per-bar", "HOD", {S("3 5 4 6 2"), S("3 3 3 3 3")}, "[1,1,2,1,3]"},
        {"HOD since the start leaves bar 0 out", "HOD", {S("3 5 4 6 1"), R(0)}, "[1,1,2,1,4]"},
        {"HOD of a number", "HOD", {R(5), R(3)}, "1"},
        {"HOD of no value fails", "HOD", {Value(), R(3)}, "fail"},
        {"FINDHIGH", "FINDHIGH", {x, R(1), R(4), R(2)}, "[_,10,10,11,12]"},
        {"FINDHIGHBARS", "FINDHIGHBARS", {x, R(1), R(3), R(2)}, "[_,1.0,2.0,1.0,3.0]"},
        {"FINDHIGH without candidates", "FINDHIGH", {x, R(3), R(3), R(1)}, "[_,_,_,_,_]"},
        {"FINDHIGH T beyond the candidates", "FINDHIGH", {x, R(1), R(4), R(9)}, "[_,10,10,10,11]"},
        {"FINDLOW", "FINDLOW", {x, R(1), R(4), R(1)}, "[_,10,10,10,11]"},
        {"FINDHIGH reals", "FINDHIGH", {S("10.7 10.2 9.0"), R(1), R(3), R(1)}, "[_,10.7,10.7]"},
        {"FINDHIGHBARS reals", "FINDHIGHBARS", {S("10.7 10.2 9.0"), R(1), R(2), R(1)}, "[_,1.0,2.0]"},
        {"FINDHIGH past the newest bar fails", "FINDHIGH", {x, R(-1), R(2), R(1)}, "fail"},
        {"FINDHIGH of a number", "FINDHIGH", {R(5), R(1), R(4), R(2)}, "5.0"},
        {"FINDHIGHBARS of a number", "FINDHIGHBARS", {R(5), R(1), R(4), R(2)}, "1.0"},
        {"TOPRANGE", "TOPRANGE", {S("5 3 4 6")}, "[0,0,1,3]"},
        {"LOWRANGE", "LOWRANGE", {S("5 3 4 6")}, "[0,1,0,0]"},
        {"TOPRANGE counting back over a gap fails", "TOPRANGE", {S("_ 1 2")}, "fail"},
        {"TOPRANGE of a number", "TOPRANGE", {R(5)}, "0"},
    });
}

// COUNT and EXIST work with the bars there are, while EVERY gives 0 until its window is full. That
// is why EVERY over "1 _ 1" with a period of 2 starts with 0, although the gap that follows counts
// as holding.
TEST_F(Library, Counting)
{
    const Value x = S("0 1 1 0 1 1 1");
    // A period of 0 means different things in COUNT: given as one number it counts from the start,
    // given as a per-bar item it counts no bars. A per-bar -1 does count from the start, giving 3
    // at bar 4. EXISTR and LAST look at a stretch further back: LAST with 2 and 1 checks bars 2
    // and 3 for bar 4 and still gives 1, although bar 4 itself is 0.
    check({
        {"COUNT", "COUNT", {x, R(3)}, "[0,1,2,2,2,2,3]"},
        {"COUNT running", "COUNT", {x, R(0)}, "[0,1,2,2,3,4,5]"},
        {"COUNT per-bar", "COUNT", {x, S("3 3 3 3 3 3 3")}, "[0,1,2,2,2,2,3]"},
        {"COUNT leading empties are 0", "COUNT", {S("_ _ 1 0 1"), R(2)}, "[0,0,1,1,1]"},
        {"COUNT huge period", "COUNT", {x, R(1e18)}, "[0,1,2,2,3,4,5]"},
        {"COUNT per-bar huge period", "COUNT", {x, S("1099511627776 0 2 _ -1 1 2")}, "[0,0,2,2,3,1,2]"},
        {"COUNT of a number fails", "COUNT", {R(1), R(3)}, "fail"},
        {"EVERY", "EVERY", {x, R(2)}, "[0,0,1,0,0,1,1]"},
        {"EVERY counts empties as holding", "EVERY", {S("1 _ 1"), R(2)}, "[0,1,1]"},
        {"EVERY per-bar", "EVERY", {S("1 1 0 1"), S("2 2 1 2")}, "[0,1,0,0]"},
        {"EXIST", "EXIST", {S("0 0 1 0 0 0"), R(2)}, "[0,0,1,1,0,0]"},
        {"EXIST per-bar", "EXIST", {S("0 0 1 0 0 0"), S("2 2 2 2 2 2")}, "[0,0,1,1,0,0]"},
        {"EXIST of a number", "EXIST", {R(5), R(3)}, "[0]"},
        {"EXISTR", "EXISTR", {S("1 0 0 0 0 0"), R(3), R(2)}, "[0,0,0,1,0,0]"},
        {"EXISTR of every bar", "EXISTR", {S("1 1 1"), R(0), R(1)}, "[0,0,0]"},
        {"LAST", "LAST", {S("0 1 1 1 0 1"), R(2), R(1)}, "[_,1,1,1,1,0]"},
        {"LAST from the first true bar", "LAST", {S("0 1 1 1 0 1"), R(0), R(0)}, "[_,1,1,1,0,0]"},
        {"LAST gap in the stretch fails", "LAST", {S("1 _ 1"), R(0), R(0)}, "fail"},
        {"LAST past the newest bar fails", "LAST", {S("1 1"), R(0), R(-1)}, "fail"},
        {"UPNDAY", "UPNDAY", {S("1 2 3 4 3 4 5"), R(2)}, "[0,0,1,1,0,0,1]"},
        {"UPNDAY longer than the series", "UPNDAY", {S("1 2 3 4 3 4 5"), R(8)}, "[_,_,_,_,_,_,_]"},
        {"DOWNNDAY", "DOWNNDAY", {S("5 4 3 3 2"), R(1)}, "[0,1,1,0,1]"},
        {"NDAY", "NDAY", {S("2 3 4 1 5"), S("1 1 1 1 1"), R(2)}, "[0,1,1,0,0]"},
        {"NDAY with a number", "NDAY", {S("2 3 4 1 5"), R(1), R(2)}, "[0,1,1,0,0]"},
        {"NDAY not below the lengths", "NDAY", {S("2 3 4 1 5"), S("1 1 1 1 1"), R(5)}, "[]"},
    });
}

// BARSLAST starts again at each signal, whereas BARSSINCE counts on from the first one. BARSSINCEN
// measures to the oldest signal in its window of N bars. With signals at bars 2 and 4 and N = 3,
// bar 4 still sees bar 2 and gives 2; bar 5 has lost it and gives 1 from bar 4; by bar 7 no signal
// is left and the item is empty.
TEST_F(Library, BarDistances)
{
    // BARSSINCEN's first full window is a special case: without a signal it still gives N - 1, the
    // 2 at bar 2. Its period has to be a real, and one longer than the series gives empty items.
    // BARSLASTCOUNT gives the length of the current run, so it drops to 0 where the condition
    // fails.
    check({
        {"BARSLAST", "BARSLAST", {S("0 1 0 0 1 0")}, "[_,0,1,2,0,1]"},
        {"BARSLAST negatives do not hold", "BARSLAST", {S("_ 0 -1 2 0")}, "[_,_,_,0,1]"},
        {"BARSSINCE", "BARSSINCE", {S("0 0 1 0 1 0")}, "[_,_,0,1,2,3]"},
        {"BARSCOUNT", "BARSCOUNT", {S("_ _ 5 6 7")}, "[_,_,0,1,2]"},
        {"BARSLASTCOUNT", "BARSLASTCOUNT", {S("1 1 0 1 1 1")}, "[1,2,0,1,2,3]"},
        {"BARSLASTCOUNT of a number", "BARSLASTCOUNT", {R(5)}, "1"},
        {"BARSLASTCOUNT of 0", "BARSLASTCOUNT", {R(0)}, "0"},
        {"BARSNEXT", "BARSNEXT", {S("0 0 1 0 0")}, "[2,1,0,_,_]"},
        {"BARSSINCEN", "BARSSINCEN", {S("0 0 1 0 1 0 0 0"), R(3)}, "[_,_,0,1,2,1,2,_]"},
        {"BARSSINCEN without a signal", "BARSSINCEN", {S("0 0 0 0 0"), R(3)}, "[_,_,2,_,_]"},
        {"BARSSINCEN rescans", "BARSSINCEN", {S("1 0 0 1 0 0 0 0"), R(3)}, "[_,_,2,0,1,2,_,_]"},
        {"BARSSINCEN of reals", "BARSSINCEN", {S("0.0 1.0 0.0"), R(2)}, "[_,_,_]"},
        {"BARSSINCEN integer period fails", "BARSSINCEN", {S("0 1 0"), I(2)}, "fail"},
        {"BARSSINCEN period past the series", "BARSSINCEN", {S("0 1 0"), R(1e18)}, "[_,_,_]"},
        {"BARSSINCEN no bar before the first", "BARSSINCEN", {S("1 0"), R(1)}, "fail"},
        {"BARSCOUNT takes a list", "BARSCOUNT", {R(1)}, "fail"},
    });
}

// CROSS needs the first line strictly below on the bar before and strictly above now. In 1 2 3
// against a level of 2, bar 1 only touches the level, so bar 2 is no cross either. LONGCROSS adds
// that the line must have stayed below for N bars, and N = 0 leaves the plain cross.
TEST_F(Library, Conditions)
{
    // With a signal on every bar, the result of FILTER shows the suppression alone: a count of 2
    // passes bar 0, drops bars 1 and 2 and passes bar 3.
    const Value ones = S("1 1 1 1 1");
    // A per-bar FILTER count is read only at a signal that passes, so empties under suppressed
    // bars do no harm, but one at bar 0 fails. BETWEEN swaps reversed bounds for a series and not
    // for a plain number. ALL accepts any value other than 0, while ANY needs a positive one,
    // which -1 shows. BACKSET includes the signal bar in its count, so 3 marks it and the two
    // before; a plain 0 still marks the bar, whereas a per-bar 0 leaves its item as it was.
    check({
        {"CROSS of different lengths", "CROSS", {S("1 2 3 4 5"), S("1 2 3 4 5 6")}, "[_,_,_,_,_]"},
        {"CROSS of two numbers", "CROSS", {R(1), R(2)}, "[]"},
        {"CROSS above a level", "CROSS", {S("1 3 1 3"), R(2)}, "[0,1,0,1]"},
        {"CROSS equal before is no cross", "CROSS", {S("1 2 3"), S("2 2 2")}, "[0,0,0]"},
        {"CROSS level above a series", "CROSS", {R(2), S("3 1 3")}, "[0,1,0]"},
        {"CROSS leading empties", "CROSS", {S("_ 1 3"), R(2)}, "[_,0,1]"},
        {"CROSS gap after the first value fails", "CROSS", {S("1 _ 3"), R(2)}, "fail"},
        {"LONGCROSS after N bars below", "LONGCROSS", {S("1 1 1 3"), S("2 2 2 2"), R(3)}, "[0,0,0,1]"},
        {"LONGCROSS not below long enough", "LONGCROSS", {S("3 1 1 3"), S("2 2 2 2"), R(3)}, "[0,0,0,0]"},
        {"LONGCROSS N 0 is the cross", "LONGCROSS", {S("3 1 1 3"), S("2 2 2 2"), R(0)}, "[0,0,0,1]"},
        {"FILTER", "FILTER", {ones, R(2)}, "[1,0,0,1,0]"},
        {"FILTER negative count suppresses nothing", "FILTER", {ones, R(-1)}, "[1,1,1,1,1]"},
        {"FILTER fractional count", "FILTER", {ones, R(1.5)}, "[1,0,1,0,1]"},
        {"FILTER huge count", "FILTER", {ones, R(1e18)}, "[1,0,0,0,0]"},
        {"FILTER per-bar", "FILTER", {ones, S("2 _ _ 1 _")}, "[1,0,0,1,0]"},
        {"FILTER per-bar empty at a signal fails", "FILTER", {ones, S("_ 1 1 1 1")}, "fail"},
        {"TFILTER other N", "TFILTER", {S("1 0 1 0 0"), S("0 0 0 1 0"), R(3)}, "[]"},
        {"TFILTER buys", "TFILTER", {S("1 0 1 0 0"), S("0 0 0 1 0"), R(1)}, "[1,0,0,0,0]"},
        {"TFILTER both", "TFILTER", {S("1 0 1 0 0"), S("0 0 0 1 0"), R(0)}, "[1,0,0,2,0]"},
        {"RANGE is strict", "RANGE", {R(5), R(5), R(10)}, "[0,0,0,0,0,0]"},
        {"RANGE bounds in either order", "RANGE", {S("5 7"), R(10), R(1)}, "[1,1]"},
        {"RANGE short bound series", "RANGE", {S("5 6 7"), S("1 1"), R(10)}, "[1,1,_]"},
        {"RANGE number with a series bound fails", "RANGE", {R(5), S("1 1"), R(10)}, "fail"},
        {"BETWEEN", "BETWEEN", {R(5), R(1), R(10)}, "1"},
        {"BETWEEN bounds not swapped for numbers", "BETWEEN", {R(5), R(10), R(1)}, "0"},
        {"BETWEEN series swaps the bounds", "BETWEEN", {S("5"), R(10), R(1)}, "[1]"},
        {"BETWEEN empty item between bounds fails", "BETWEEN", {S("_"), R(1), R(2)}, "fail"},
        {"ISVALID of truth values", "ISVALID", {Value::list({Value(true), Value(false)})}, "[1,0]"},
        {"ISVALID of a number fails", "ISVALID", {R(1)}, "fail"},
        {"ISVALID of numbers fails", "ISVALID", {S("1")}, "fail"},
        {"VALUEWHEN of a number", "VALUEWHEN", {R(1), S("1 2")}, "1.0"},
        {"VALUEWHEN carries", "VALUEWHEN", {S("0 1 0 2 0"), S("10 20 30 40 50")}, "[_,20,20,40,40]"},
        {"VALUEWHEN short X fails", "VALUEWHEN", {S("0 1 0"), S("1 2")}, "fail"},
        {"ALL", "ALL", {S("1 0 _ 1 1"), R(2)}, "[0,0,0,1,1]"},
        {"ALL of -1", "ALL", {S("-1 2"), R(1)}, "[1,1]"},
        {"ANY of -1", "ANY", {S("-1 2"), R(1)}, "[0,1]"},
        {"ALL of the whole length", "ALL", {S("1 1"), R(2)}, "0"},
        {"ALL of a number", "ALL", {R(5), R(2)}, "0"},
        {"ANY gap before a positive fails", "ANY", {S("1 _ 0"), R(2)}, "fail"},
        {"BACKSET", "BACKSET", {S("0 0 0 0 1"), R(3)}, "[0,0,1,1,1]"},
        {"BACKSET per-bar 0 keeps the item", "BACKSET", {S("0 5 0"), S("0 0 0")}, "[0,5,0]"},
        {"BACKSET number 0 marks the bar", "BACKSET", {S("0 5 0"), R(0)}, "[0,1,0]"},
        {"BACKSET huge count", "BACKSET", {S("_ 0 0 1"), R(1e18)}, "[0,1,1,1]"},
        {"BACKSET per-bar huge count", "BACKSET", {S("0 0 1"), S("0 0 1099511627776")}, "[1,1,1]"},
        {"BACKSET per-bar overlapping", "BACKSET", {S("0 0 1 0 1 0"), S("0 0 2 0 1 0")}, "[0,1,1,0,1,0]"},
    });
}

// MOD on integers adds the size of the divisor when the dividend is negative, even if the
// remainder is 0: -7 by 3 gives -1 + 3 = 2, and -6 by 3 gives 3. Reals follow another path, where
// -7.0 by -3.0 stays -1.0 and 7.25 by 2 is rounded from 1.25 to 1.3. The smallest integer by -1
// has its own row because that division overflows in C++.
TEST_F(Library, Mathematics)
{
    // INTPART cuts towards zero but FRACPART measures up from the whole number below, so -1.25
    // gives 0.75, counted from -2, and the two parts do not add up to a negative value. ROUND2
    // keeps its decimals between 0 and 12. An ASIN item outside the range repeats the one before
    // it. LOG of 1000 is just under 3, as ln(1000) / ln(10) is in doubles; a direct base 10
    // logarithm would change this row.
    check({
        {"MOD 7 3", "MOD", {I(7), I(3)}, "1"},
        {"MOD -7 3", "MOD", {I(-7), I(3)}, "2"},
        {"MOD 7 -3", "MOD", {I(7), I(-3)}, "-2"},
        {"MOD -7 -3", "MOD", {I(-7), I(-3)}, "2"},
        {"MOD -6 3 gives the divisor", "MOD", {I(-6), I(3)}, "3"},
        {"MOD 7.25 2 to one decimal", "MOD", {R(7.25), R(2)}, "1.3"},
        {"MOD -7.0 -3.0", "MOD", {R(-7), R(-3)}, "-1.0"},
        {"MOD by 0 fails", "MOD", {R(5), R(0)}, "fail"},
        {"MOD number by series", "MOD", {I(10), S("3 _ 4")}, "[1,_,2]"},
        {"MOD smallest integer", "MOD", {I(std::numeric_limits<qint64>::min()), I(-1)}, "0"},
        {"POW of integers", "POW", {I(2), I(10)}, "1024"},
        {"POW of literals", "POW", {R(2), R(10)}, "1024.0"},
        {"POW negative exponent", "POW", {I(2), I(-1)}, "0.5"},
        {"POW of a series with a gap has no value", "POW", {S("_ 2"), R(2)}, "_"},
        {"POW short exponent series fails", "POW", {S("1 2"), S("2")}, "fail"},
        {"ROUND half away from zero", "ROUND", {R(-2.5)}, "-3"},
        {"ROUND2", "ROUND2", {R(3.14159), R(2)}, "3.14"},
        {"ROUND2 below 0 decimals", "ROUND2", {R(2.567), R(-1)}, "3.0"},
        {"ROUND2 at most 12 decimals", "ROUND2", {R(0.1234567890123456), R(20)}, "0.123456789012"},
        {"INTPART", "INTPART", {R(-1.7)}, "-1"},
        {"FRACPART", "FRACPART", {R(-1.25)}, "0.75"},
        {"SIGN", "SIGN", {S("0 5 -2")}, "[0,1,-1]"},
        {"CEILING", "CEILING", {R(1.2)}, "2"},
        {"FLOOR", "FLOOR", {R(-1.2)}, "-2"},
        {"FLOOR of NaN fails", "FLOOR", {R(std::nan(""))}, "fail"},
        {"CONST of no items", "CONST", {S("")}, "0"},
        {"CONST of an empty newest item", "CONST", {S("1 _")}, "_"},
        {"CONST of a number", "CONST", {R(3)}, "3.0"},
        {"REVERSE", "REVERSE", {S("1 _ -2.5")}, "[-1,_,2.5]"},
        {"ASIN repeats across the out-of-range bar", "ASIN", {S("0.5 2.0 0.5")}, "[0.5235987755982989,0.5235987755982989,0.5235987755982989]"},
        {"ASIN out of range", "ASIN", {R(2)}, "_"},
        {"LOG", "LOG", {R(100)}, "2.0"},
        {"LOG 1000", "LOG", {R(1000)}, "2.9999999999999996"},
        {"LN", "LN", {R(1)}, "0.0"},
        {"SQRT of -1", "SQRT", {R(-1)}, "NaN"},
        {"EXP ignores a second argument", "EXP", {R(0), R(5)}, "1.0"},
        {"RAND of 0", "RAND", {R(0)}, "0"},
        {"RAND of 1", "RAND", {R(1)}, "[0,0,0,0,0,0]"},
        {"RAND above 2^32 fails", "RAND", {R(5e9)}, "fail"},
    });
}

// The values are random, so only their kind and range can be tested. The limit 6.9 is cut to 6,
// which is itself left out, so 0 to 5 may appear. Fifty calls of six items make a value outside
// that range likely to show up.
TEST_F(Library, RandStaysInRange)
{
    for (int k = 0; k < 50; ++k) {
        const Value r = lib.RAND(R(6.9));
        // The loop below reads six items, so a result of another length has to stop the test
        // first.
        ASSERT_EQ(r.length(), 6);
        for (qsizetype i = 0; i < 6; ++i) {
            const qint64 v = r.at(i).toInt();
            EXPECT_GE(v, 0);
            EXPECT_LT(v, 6);
        }
    }
}

TEST_F(Library, Texts)
{
    // VARCAT gives an empty text where a series has a gap, even beside a text, yet keeps the '2'
    // where the second series has merely ended. Numbers are joined as show prints them, so an
    // integer gives '1x' and a real '1.0x'. STRLEN counts UTF-16 units: the two Chinese characters
    // give 2, though they take six bytes in UTF-8.
    check({
        {"CON2STR", "CON2STR", {R(3.14159), R(2)}, "'3.14'"},
        {"CON2STR halves away from zero", "CON2STR", {R(-2.5), R(0)}, "'-3'"},
        {"CON2STR 1.45 scales to an exact half", "CON2STR", {R(1.45), R(1)}, "'1.5'"},
        {"CON2STR 1.005 lies below the half", "CON2STR", {R(1.005), R(2)}, "'1.00'"},
        {"CON2STR newest number of a series", "CON2STR", {S("1.5 2.25 _"), R(2)}, "'2.25'"},
        {"CON2STR of no number", "CON2STR", {S("_"), R(2)}, "''"},
        {"CON2STR of NaN fails", "CON2STR", {R(std::nan("")), R(2)}, "fail"},
        {"CON2STR too many decimals fails", "CON2STR", {R(1), R(21)}, "fail"},
        {"CON2STR of a tiny negative has no sign", "CON2STR", {R(-0.001), R(2)}, "'0.00'"},
        {"CON2STR of a huge value", "CON2STR", {R(1e300), R(2)}, "'1e+300'"},
        {"VAR2STR", "VAR2STR", {R(5), R(3)}, "'5.000'"},
        {"VAR2STR of no value", "VAR2STR", {Value(), R(3)}, "''"},
        {"VAR2STR of a text", "VAR2STR", {T("abc"), R(3)}, "_"},
        {"VAR2STR per item", "VAR2STR", {S("1.25 _"), R(1)}, "['1.3',_]"},
        {"VAR2STR of infinity", "VAR2STR", {R(std::numeric_limits<double>::infinity()), R(2)}, "'Infinity.00'"},
        {"STRCAT of a number", "STRCAT", {T("a"), R(5)}, "''"},
        {"VARCAT texts", "VARCAT", {T("a"), T("b")}, "'ab'"},
        {"VARCAT integers with a text", "VARCAT", {S("1 _ 3"), T("x")}, "['1x','','3x']"},
        {"VARCAT a real with a text", "VARCAT", {S("1.0"), T("x")}, "['1.0x']"},
        {"VARCAT two series", "VARCAT", {S("1 2"), S("3")}, "['13','2']"},
        {"STRSPACE", "STRSPACE", {T("a")}, "'a '"},
        {"FINDSTR empty text", "FINDSTR", {T("abc"), T("")}, "true"},
        {"FINDSTR in a number", "FINDSTR", {R(12.5), T("2.")}, "true"},
        {"FINDSTR per item", "FINDSTR", {S("12 _ 5"), T("2")}, "[true,false,false]"},
        {"STRCMP case counts", "STRCMP", {T("A"), T("a")}, "false"},
        {"STRCMP of numbers", "STRCMP", {R(1), R(1)}, "_"},
        {"STRLEN in UTF-16 units", "STRLEN", {T("价格")}, "2"},
        {"STRLEN of numbers", "STRLEN", {S("1 2")}, "[_,_]"},
    });
}

// Dates are written as (year - 1900) * 10000 + month * 100 + day, so 1240105 is 5 January 2024.
// Day 0 is 901219, 19 December 1990, and 13 days later comes 910101. DATETODAY leaves dates before
// day 0 empty, while DAYTODATE does go below it: -1 gives 901218.
TEST_F(Library, DatesAndPrices)
{
    // Times are written as hours, minutes and seconds in one number: 93015 is 9 * 3600 + 30 * 60 +
    // 15 = 34215 seconds. For 90000 seconds, 25 hours, SECTOTIME wraps to 10000 but T0TOTIME gives
    // 250000. DATETODAY, T0TOTIME and TIMETOT0 return an item for each fixture bar, so a short
    // list is filled up to six, with empties or zeros. The price rows keep the raw product, 12.34
    // * 1.1, with no rounding to cents.
    check({
        {"DATETODAY of the base date", "DATETODAY", {R(901219)}, "[0,0,0,0,0,0]"},
        {"DATETODAY 5 January 2024", "DATETODAY", {R(1240105)}, "[12070,12070,12070,12070,12070,12070]"},
        {"DATETODAY before the base", "DATETODAY", {R(901218)}, "[_,_,_,_,_,_]"},
        {"DATETODAY month 13 is no date", "DATETODAY", {R(1241301)}, "[_,_,_,_,_,_]"},
        {"DATETODAY per item", "DATETODAY", {S("901220 _")}, "[1,_,_,_,_,_]"},
        {"DATETODAY item past the bars fails", "DATETODAY", {S("_ _ _ _ _ _ 901220")}, "fail"},
        {"DAYTODATE 0", "DAYTODATE", {R(0)}, "901219"},
        {"DAYTODATE 13", "DAYTODATE", {R(13)}, "910101"},
        {"DAYTODATE -1", "DAYTODATE", {R(-1)}, "901218"},
        {"DAYTODATE 12070", "DAYTODATE", {R(12070)}, "1240105"},
        {"TIMETOSEC", "TIMETOSEC", {I(93015)}, "34215"},
        {"TIMETOSEC of a series fails", "TIMETOSEC", {S("93015")}, "fail"},
        {"SECTOTIME", "SECTOTIME", {I(34215)}, "93015"},
        {"SECTOTIME wraps at a day", "SECTOTIME", {I(90000)}, "10000"},
        {"T0TOTIME does not wrap", "T0TOTIME", {I(90000)}, "[250000,250000,250000,250000,250000,250000]"},
        {"TIMETOT0", "TIMETOT0", {I(93015)}, "[34215,34215,34215,34215,34215,34215]"},
        {"TIMETOT0 empty item gives 0", "TIMETOT0", {S("93015 _")}, "[34215,0,0,0,0,0]"},
        {"ZTPRICE", "ZTPRICE", {R(12.34), R(0.1)}, "13.574000000000002"},
        {"DTPRICE", "DTPRICE", {R(3.3), R(0.1)}, "2.9699999999999998"},
        {"ZTPRICE with a series ratio", "ZTPRICE", {R(12.34), S("0.1")}, "_"},
        {"TESTSKIP 0", "TESTSKIP", {R(0)}, "false"},
        {"TESTSKIP 2", "TESTSKIP", {R(2)}, "true"},
        {"TESTSKIP of no items", "TESTSKIP", {S("")}, "false"},
        {"TESTSKIP of numbers fails", "TESTSKIP", {S("1")}, "fail"},
        {"ALIGNRIGHT", "ALIGNRIGHT", {S("1 _ 2 _")}, "[_,_,1,2]"},
        {"ALIGNRIGHT of a number", "ALIGNRIGHT", {R(5)}, "5.0"},
    });
}

// EMA starts from the first number and then moves by 2 / (N + 1): with N = 3, 2 4 6 gives 2, 3,
// 4.5. The per-bar form has two bars at bar 1 and gives 2 + 2/3 * 2 = 3.33. Its 4.5 at bar 2
// equals a fresh run over all three bars; a step on from 3.33 would give 4.67.
TEST_F(Library, RecursiveAverages)
{
    // The averages differ in how they start. EXPMA begins at bar N with the item itself; EXPMEMA
    // and MEMA begin at bar N - 1 with the mean of the first N, and MEMA then moves by 1 / N: (2 +
    // 5) / 2 = 3.5. TMA starts from 0, so its first item is 0.5 * 2 = 1. DMA can't continue after
    // a gap unless the weight is above 1, which takes the item itself. Two EMA rows expect a
    // message in place of a plain failure, and its text must match exactly.
    check({
        {"EMA", "EMA", {S("2 4 6"), R(3)}, "[2,3.0,4.5]"},
        {"EMA seed skips empty and NaN", "EMA", {S("_ nan 5 7"), R(3)}, "[_,_,5,6.0]"},
        {"EMA gap after the seed fails", "EMA", {S("2 _ 6"), R(3)}, "fail"},
        {"EMA of period 0", "EMA", {S("2 4 6"), R(0)}, "[_,_,_]"},
        {"EMA per-bar", "EMA", {S("2 4 6"), S("3 3 3")}, "[2,3.333333333333333,4.5]"},
        {"EMA of a number", "EMA", {R(5), R(3)}, "error:方法EMA的第1个参数不是变量"},
        {"EMA period of a text", "EMA", {S("1"), T("3")}, "error:方法EMA的第2个参数不对"},
        {"EMA2 with 1 is EMA", "EMA2", {S("2 4 6"), R(3), R(1)}, "[2,3.0,4.5]"},
        {"EMA2 takes a number weight", "EMA2", {S("2 4 6"), R(3), S("1")}, "fail"},
        {"SMA", "SMA", {S("3 6 9"), R(3), R(1)}, "[3,4.0,5.666666666666667]"},
        {"SMA of period 0 divides by zero", "SMA", {S("3 6"), R(0), R(1)}, "[3,Infinity]"},
        {"DMA", "DMA", {S("10 20 30"), S("0.5 _ 2")}, "[10,_,30]"},
        {"DMA stays empty after a gap", "DMA", {S("10 20 30"), S("0.5 _ 0.5")}, "[10,_,_]"},
        {"DMA of a number weight fails", "DMA", {S("10 20 30"), R(0.5)}, "fail"},
        {"EXPMA", "EXPMA", {S("1 2 3 4"), R(2)}, "[_,_,3,3.6666666666666665]"},
        {"EXPMEMA", "EXPMEMA", {S("1 3 5 7"), R(2)}, "[_,2.0,4.0,6.0]"},
        {"EXPMEMA period 0", "EXPMEMA", {S("1 3 5 7"), R(0)}, "[_,_,_,_]"},
        {"EXPMEMA negative period", "EXPMEMA", {S("1 3 5 7"), R(-2)}, "[_,_,_,_]"},
        {"MEMA", "MEMA", {S("1 3 5 7"), R(2)}, "[_,2.0,3.5,5.25]"},
        {"MEMA over the whole series", "MEMA", {S("1 3 5 7"), R(4)}, "[]"},
        {"TMA", "TMA", {S("2 4"), R(0.5), R(0.5)}, "[1.0,2.5]"},
        {"TMA B of 1", "TMA", {S("2 4"), R(1), R(1)}, "[]"},
        {"AMA", "AMA", {S("2.0 4.0"), R(0.5)}, "[2.0,3.0]"},
        {"AMA above 1", "AMA", {S("2.0 4.0"), R(2)}, "[_,_]"},
        {"AMA integer seed fails", "AMA", {S("2 4"), R(0.5)}, "fail"},
    });
}

} // namespace

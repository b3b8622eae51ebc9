/*
 * Tables for the text rules behind the number boxes, run without building a widget. Edits pass
 * through filters that accept, cut or refuse them; the text left is parsed into a value to report,
 * and leaving the box clamps and rewrites it. The text shown and the value reported are checked
 * apart, because a box may change its text without reporting anything. In the tables NAN stands
 * for no report.
 */
#include "uikit/controls/decimaltextinputformatter.h"
#include "uikit/controls/numericrules.h"
#include "uikit/controls/stepperfield.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace app;

namespace {

struct FormatCase {
    const char* name;
    // The digits allowed after the point; at 0 the point itself is refused.
    int decimalRange;
    bool allowNegative;
    const char* oldText;
    const char* newText;
    const char* expected;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class DecimalFormatterTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DecimalFormatterTable, Edit)
{
    const FormatCase& c = GetParam();
    DecimalTextInputFormatter f;
    f.decimalRange = c.decimalRange;
    f.allowNegative = c.allowNegative;
    const QString n = QString::fromUtf8(c.newText);
    // The new text comes with its cursor at the end, as after typing. The old text's cursor is 0
    // in all rows.
    const auto out = f.formatEditUpdate({QString::fromUtf8(c.oldText), 0}, {n, int(n.size())});
    EXPECT_EQ(out.text, QString::fromUtf8(c.expected));
    // A refused edit brings back a shorter text, as "12a" gives "12", and the cursor must not stay
    // behind its end.
    EXPECT_LE(out.cursor, out.text.size());
}

// The formatter guards the form of a number, not its range: "1234" passes here, and clamping is
// left to the rules that run on blur. A lone minus also passes when negatives are allowed, since
// it is the first key of a number such as -5.
INSTANTIATE_TEST_SUITE_P(Formatter, DecimalFormatterTable, ::testing::Values(
    FormatCase{"empty_accepted", 2, false, "1", "", ""},
    FormatCase{"plain_digits", 2, false, "12", "123", "123"},
    FormatCase{"third_decimal_cut", 2, false, "1.23", "1.234", "1.23"},
    FormatCase{"second_point_refused", 2, false, "1.2", "1.2.", "1.2"},
    FormatCase{"point_refused_for_integers", 0, false, "12", "12.", "12"},
    FormatCase{"letter_refused", 2, false, "12", "12a", "12"},
    FormatCase{"minus_refused_without_negative", 2, false, "12", "-12", "12"},
    FormatCase{"leading_minus_allowed", 2, true, "", "-", "-"},
    FormatCase{"negative_decimal", 2, true, "-1.2", "-1.25", "-1.25"},
    FormatCase{"inner_minus_refused", 2, true, "12", "1-2", "12"},
    FormatCase{"double_minus_refused", 2, true, "-1", "--1", "-1"},
    FormatCase{"bounds_not_applied", 2, true, "123", "1234", "1234"}),
    [](const auto& info) { return std::string(info.param.name); });

// The two boxes of the alert panels, driven the way the widget drives them: typed text
// through the input chain, then the blur rule.
struct StepperCase {
    const char* name;
    double min, max, step;
    bool isInteger;
    // The value held before typing: blur falls back to it when the text is no number, and reports
    // nothing when the result equals it.
    double value;
    const char* typed;       // typed one character at a time
    const char* shownTyped;  // text after the filters
    double reported;         // NAN: nothing reported while typing
    const char* shownBlur;   // text after leaving the box
    double reportedBlur;     // NAN: nothing reported on blur
};
void PrintTo(const StepperCase& c, std::ostream* os) { *os << c.name; }

class StepperTable : public ::testing::TestWithParam<StepperCase> {};

TEST_P(StepperTable, TypeThenBlur)
{
    const StepperCase& c = GetParam();
    NumberStepperRules r{c.min, c.max, c.step, c.isInteger};
    DecimalTextInputFormatter f;
    // Derived from the row, so an integer box refuses the point and a box whose minimum is not
    // negative refuses the minus.
    f.decimalRange = c.isInteger ? 0 : 2;
    f.allowNegative = c.min < 0;
    // The filters work in list order: the leading pattern first, then the decimal form on what it
    // let through.
    InputFilterValidator chain({leadingMatchFilter(r.leadingPattern()), decimalFilter(f)});

    QString text;
    std::optional<double> last;
    for (QChar ch : QString::fromUtf8(c.typed)) {
        QString next = text + ch;
        int pos = int(next.size());
        // Rewrites both arguments in place. A refused key leaves the text as it was, so it is not
        // parsed again: for an integer box "1.5" loses its point and goes on to "15".
        chain.validate(next, pos);
        if (next != text) {
            text = next;
            // Keeps the newest value that parsed. "-5000" gives nothing at the minus, then -5,
            // -50, -500 and -5000.
            if (auto v = r.parseTyped(text))
                last = v;
        }
    }
    EXPECT_EQ(text, QString::fromUtf8(c.shownTyped));
    // NAN is not equal even to itself, so the marker has to be tested with isnan and not by
    // comparison.
    if (std::isnan(c.reported))
        EXPECT_FALSE(last.has_value());
    else
        EXPECT_EQ(last, c.reported);

    // Gets the value from before the typing. So 12 typed over 12 is silent, while "1234" with a
    // maximum of 999 becomes "999.00" and reports 999.
    const auto blur = r.validateAndFormat(text, c.value);
    EXPECT_EQ(blur.text, QString::fromUtf8(c.shownBlur));
    if (std::isnan(c.reportedBlur))
        EXPECT_FALSE(blur.report.has_value());
    else
        EXPECT_EQ(blur.report, c.reportedBlur);
}

// Typing reports values outside the range as they are: "2" with a minimum of 3 reports 2, and only
// blur lifts it to 3. Clamping each key would make 12 impossible to type there, as its first digit
// is already below the minimum.
INSTANTIATE_TEST_SUITE_P(Stepper, StepperTable, ::testing::Values(
    StepperCase{"threshold_over_max", -999, 999, 0.01, false, 0, "1234", "1234", 1234, "999.00", 999},
    StepperCase{"threshold_under_min", -999, 999, 0.01, false, 0, "-5000", "-5000", -5000, "-999.00", -999},
    StepperCase{"threshold_three_decimals", -999, 999, 0.01, false, 0, "1.234", "1.23", 1.23, "1.23", 1.23},
    StepperCase{"threshold_lone_minus", -999, 999, 0.01, false, 5, "-", "-", NAN, "5.00", NAN},
    StepperCase{"period_below_min", 3, 360, 1, true, 10, "2", "2", 2, "3", 3},
    StepperCase{"period_no_point", 3, 360, 1, true, 10, "1.5", "15", 15, "15", 15},
    StepperCase{"period_trailing_minus", 3, 360, 1, true, 10, "12-", "12", 12, "12", 12},
    StepperCase{"period_leading_minus_empties", 3, 360, 1, true, 10, "-12", "12", 12, "12", 12},
    StepperCase{"period_same_value_silent", 3, 360, 1, true, 12, "12", "12", 12, "12", NAN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumberStepperRules, EmptyOrBadTextRestoresValueSilently)
{
    NumberStepperRules r{-999, 999, 0.01, false};
    // None of these texts is a number, so the held 12.5 comes back with two decimals and no
    // report.
    for (const char* t : {"", "  ", "-", "."}) {
        const auto b = r.validateAndFormat(QString::fromUtf8(t), 12.5);
        EXPECT_EQ(b.text, QStringLiteral("12.50")) << t;
        EXPECT_FALSE(b.report) << t;
    }
}

TEST(NumberStepperRules, ButtonsClampAndReportAtBounds)
{
    NumberStepperRules period{3, 360, 1, true};
    EXPECT_EQ(period.adjust(360, true), 360);
    EXPECT_EQ(period.adjust(3, false), 3);
    EXPECT_EQ(period.adjust(10, true), 11);
    // An integer box cuts the fraction off and does not round: 7.9 shows as "7".
    EXPECT_EQ(period.formatValue(7.9), QStringLiteral("7"));
    NumberStepperRules threshold{-999, 999, 0.01, false};
    // Compared as text, so the binary error of adding 0.01 does not matter.
    EXPECT_EQ(threshold.formatValue(threshold.adjust(1, true)), QStringLiteral("1.01"));
}

TEST(SmartNumericRules, StepsAndBlur)
{
    // The flag picks the step: 0.01 when true, so 1.5 goes up to 1.51, and 1 when false, so 1.5
    // goes down to 0.5.
    SmartNumericRules pct{true};
    SmartNumericRules whole{false};
    EXPECT_DOUBLE_EQ(pct.adjust(1.5, true), 1.51);
    EXPECT_DOUBLE_EQ(whole.adjust(1.5, false), 0.5);
    EXPECT_EQ(whole.formatOnBlur(QStringLiteral("3.5"), 1).text, QStringLiteral("3.50"));
    EXPECT_EQ(whole.formatOnBlur(QStringLiteral("3.5"), 1).report, 3.5);
    EXPECT_FALSE(whole.formatOnBlur(QStringLiteral("."), 1).report);
    EXPECT_EQ(whole.formatOnBlur(QStringLiteral("."), 1).text, QStringLiteral("1.00"));
}

TEST(DigitsOnlyFilter, PasteKeepsDigits)
{
    InputFilterValidator v({digitsOnlyFilter()});
    // Ten characters, seven of them digits: the letter, the dash and the space go, and the cursor
    // has to come back from 10 to 7.
    QString t = QStringLiteral("13a8-00 12");
    int pos = int(t.size());
    v.validate(t, pos);
    EXPECT_EQ(t, QStringLiteral("138 0012").remove(QLatin1Char(' ')));
    EXPECT_EQ(pos, t.size());
}

// The indicator settings' box: each accepted edit re-shown clamped, at least one decimal.
struct IndicatorEditCase {
    const char* name;
    double min, max;
    const char* text; // after the leading-pattern filter
    const char* shown;
    double reported; // NAN: nothing reported, the text kept
};
void PrintTo(const IndicatorEditCase& c, std::ostream* os) { *os << c.name; }

class IndicatorNumberTable : public ::testing::TestWithParam<IndicatorEditCase> {};

TEST_P(IndicatorNumberTable, Edit)
{
    const IndicatorEditCase& c = GetParam();
    const IndicatorNumberRules r{c.min, c.max};
    const auto out = r.edit(QString::fromUtf8(c.text));
    EXPECT_EQ(out.text, QString::fromUtf8(c.shown));
    if (std::isnan(c.reported)) {
        EXPECT_FALSE(out.report);
    } else {
        // The optional is read on the next line, so the test must stop here if it is empty.
        ASSERT_TRUE(out.report);
        EXPECT_DOUBLE_EQ(*out.report, c.reported);
    }
}

// An empty box reports the minimum at once, but a lone point is kept unreported, because it may be
// the start of a fraction. A whole number gets ".0", and a second decimal is kept.
INSTANTIATE_TEST_SUITE_P(IndicatorNumber, IndicatorNumberTable, ::testing::Values(
    IndicatorEditCase{"whole_gets_a_decimal", 1, 999, "5", "5.0", 5},
    IndicatorEditCase{"one_decimal_kept", 1, 999, "12.5", "12.5", 12.5},
    IndicatorEditCase{"two_decimals_kept", 1, 100, "10.55", "10.55", 10.55},
    IndicatorEditCase{"trailing_point_closed", 1, 999, "12.", "12.0", 12},
    IndicatorEditCase{"below_is_min", 1, 999, "0", "1.0", 1},
    IndicatorEditCase{"above_is_max", 1, 999, "1500", "999.0", 999},
    IndicatorEditCase{"empty_is_min", 1, 999, "", "1.0", 1},
    IndicatorEditCase{"empty_is_fraction_min", 0.1, 1200, "", "0.1", 0.1},
    IndicatorEditCase{"empty_is_zero_min", 0, 100, "", "0.0", 0},
    IndicatorEditCase{"lone_point_left_open", 1, 999, ".", ".", NAN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IndicatorNumberRules, StepsPatternAndBlur)
{
    const IndicatorNumberRules r{0.1, 1200};
    // 1.05 less a step of 1 is 0.05, below the minimum, so the result is 0.1.
    EXPECT_DOUBLE_EQ(r.adjust(1.05, false), 0.1);
    EXPECT_DOUBLE_EQ(r.adjust(10.5, true), 11.5);
    EXPECT_DOUBLE_EQ(r.adjust(1200, true), 1200);
    EXPECT_FALSE(r.canDecrease(0.1));
    // A step down is offered while the value is above the minimum, even if a whole step does not
    // fit; adjust then stops at the bound.
    EXPECT_TRUE(r.canDecrease(0.2));
    EXPECT_FALSE(r.canIncrease(1200));
    // The lone point that editing leaves open is settled here: the held 7 comes back as "7.0".
    EXPECT_EQ(r.blur(QStringLiteral("."), 7).text, QStringLiteral("7.0"));
    EXPECT_EQ(r.blur(QStringLiteral("10.55"), 10.55).text, QStringLiteral("10.55"));
}

// The box's own filter chain, as the widget runs it.
TEST(IndicatorNumberRules, FiltersRefuseStrayKeys)
{
    const auto rules = StepperField::Rules::of(IndicatorNumberRules{1, 999});
    const InputFilterValidator v(rules.filters);
    // Each call takes the text before and after one edit, with cursors, and returns what the box
    // keeps. Here the third decimal does not get in.
    EXPECT_EQ(v.apply({QStringLiteral("1.23"), 4}, {QStringLiteral("1.234"), 5}).text, QStringLiteral("1.23"));
    // With a minimum of 1 no minus is taken, not even at the front.
    EXPECT_EQ(v.apply({QStringLiteral("12.0"), 0}, {QStringLiteral("-12.0"), 1}).text, QStringLiteral("12.0"));
    EXPECT_EQ(v.apply({QStringLiteral("12.0"), 2}, {QStringLiteral("12a.0"), 3}).text, QStringLiteral("12.0"));
    EXPECT_EQ(v.apply({QStringLiteral("12.0"), 4}, {QStringLiteral("-"), 1}).text, QStringLiteral("12.0")); // over a selection
    // A point typed into a shown "12.0" keeps the text up to it: "12." is shown again as "12.0".
    EXPECT_EQ(v.apply({QStringLiteral("12.0"), 2}, {QStringLiteral("12..0"), 3}).text, QStringLiteral("12."));
}

} // namespace

#pragma once

#include <QString>
#include <optional>

namespace app {

// The text rules of the bounded number box, kept apart from the widget so they can be
// checked without a display.
struct NumberStepperRules {
    double min = 0;
    double max = 0;
    double step = 1;
    bool isInteger = false;

    [[nodiscard]] QString formatValue(double value) const;
    // The number a typed text reports at once (bounds not applied), or nothing.
    [[nodiscard]] std::optional<double> parseTyped(const QString& text) const;
    // What leaving the box does: the text to show and the number to report, if any.
    struct Blur {
        QString text;
        std::optional<double> report;
    };
    [[nodiscard]] Blur validateAndFormat(const QString& text, double value) const;
    // The plus/minus buttons work from the owner's value, never from the text.
    [[nodiscard]] double adjust(double value, bool increase) const;
    [[nodiscard]] double clamp(double v) const;
    // The leading-match pattern of the first input filter.
    [[nodiscard]] QString leadingPattern() const;
};

// The unbounded decimal box: 2 decimals, step 1 or 0.01.
struct SmartNumericRules {
    bool isPercent = false;

    [[nodiscard]] static QString formatValue(double value);
    [[nodiscard]] static std::optional<double> parseTyped(const QString& text);
    [[nodiscard]] NumberStepperRules::Blur formatOnBlur(const QString& text, double value) const;
    [[nodiscard]] double adjust(double value, bool increase) const;
    [[nodiscard]] double step() const { return isPercent ? 0.01 : 1.0; }
};

// The number box of the indicator settings: a bounded decimal of at most two places that
// is clamped and re-shown after every accepted edit, so what the box shows is always what
// the setter got. An emptied box counts as the minimum; a lone point is left open and
// reports nothing until it becomes a number.
struct IndicatorNumberRules {
    double min = 1;
    double max = 999;

    // At least one decimal, at most two: 5 -> "5.0", 12.5 -> "12.5", 10.55 -> "10.55".
    [[nodiscard]] static QString formatValue(double value);
    [[nodiscard]] double clamp(double v) const;
    // The text after one accepted edit and the value it reports (none: keep the text).
    [[nodiscard]] NumberStepperRules::Blur edit(const QString& text) const;
    // Leaving the box: a text still open shows the value again.
    [[nodiscard]] NumberStepperRules::Blur blur(const QString& text, double value) const;
    // The buttons move by exactly 1 from the value, clamped.
    [[nodiscard]] double adjust(double value, bool increase) const;
    [[nodiscard]] bool canDecrease(double value) const { return value > min; }
    [[nodiscard]] bool canIncrease(double value) const { return value < max; }
    [[nodiscard]] static QString leadingPattern() { return QStringLiteral("^\\d*\\.?\\d{0,2}"); }
};

} // namespace app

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

} // namespace app

/*
 * Turns number text into values and back for three kinds of number box, without touching a widget.
 * Each rule set holds only its limits or mode; the caller passes in the current text and value and
 * applies the returned text and optional report. An empty report means that the owner's value
 * stays as it is.
 */
#include "uikit/controls/numericrules.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {
// Texts a user passes through on the way to a number, such as "-" before "-5"; they report
// nothing.
bool isPlaceholder(const QString& t)
{
    return t.isEmpty() || t == QLatin1String(".") || t == QLatin1String("-");
}

std::optional<double> parseReal(const QString& t)
{
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
} // namespace

QString NumberStepperRules::formatValue(double value) const
{
    // Truncation goes toward zero, so -2.7 shows as "-2".
    if (isInteger)
        return QString::number(static_cast<long long>(std::trunc(value)));
    return QString::number(value, 'f', 2);
}

std::optional<double> NumberStepperRules::parseTyped(const QString& text) const
{
    if (isPlaceholder(text))
        return std::nullopt;
    // A decimal text such as "12.5" fails here and reports nothing; it is not rounded.
    if (isInteger) {
        bool ok = false;
        const long long v = text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return double(v);
    }
    return parseReal(text);
}

double NumberStepperRules::clamp(double v) const
{
    if (v < min)
        return min;
    if (v > max)
        return max;
    return v;
}

NumberStepperRules::Blur NumberStepperRules::validateAndFormat(const QString& text, double value) const
{
    const QString trimmed = text.trimmed();
    const auto parsed = trimmed.isEmpty() ? std::nullopt : parseTyped(trimmed);
    if (!parsed)
        return {formatValue(value), std::nullopt};
    const double v = clamp(*parsed);
    Blur out{formatValue(v), std::nullopt};
    // Reports only a real change. With max 100, "250" shows "100" and reports 100, or nothing if
    // the value already was 100.
    if (v != value)
        out.report = v;
    return out;
}

double NumberStepperRules::adjust(double value, bool increase) const
{
    // A step past a bound stops on it: 98 plus 5 with max 100 gives 100.
    return clamp(increase ? value + step : value - step);
}

QString NumberStepperRules::leadingPattern() const
{
    const bool negative = min < 0;
    if (isInteger)
        return negative ? QStringLiteral("^-?\\d*") : QStringLiteral("^\\d*");
    return negative ? QStringLiteral("^-?\\d*\\.?\\d*") : QStringLiteral("^\\d*\\.?\\d*");
}

QString SmartNumericRules::formatValue(double value)
{
    return QString::number(value, 'f', 2);
}

std::optional<double> SmartNumericRules::parseTyped(const QString& text)
{
    if (isPlaceholder(text))
        return std::nullopt;
    return parseReal(text);
}

NumberStepperRules::Blur SmartNumericRules::formatOnBlur(const QString& text, double value) const
{
    const QString trimmed = text.trimmed();
    const auto parsed = parseTyped(trimmed);
    if (!parsed)
        return {formatValue(value), std::nullopt};
    NumberStepperRules::Blur out{formatValue(*parsed), std::nullopt};
    // The report keeps the typed precision: 1.239 shows as "1.24" but reports 1.239.
    if (*parsed != value)
        out.report = *parsed;
    return out;
}

double SmartNumericRules::adjust(double value, bool increase) const
{
    return increase ? value + step() : value - step();
}

QString IndicatorNumberRules::formatValue(double value)
{
    // Two decimals are printed first, so removing at most one zero still leaves one decimal.
    QString t = QString::number(value, 'f', 2);
    // "12.50" -> "12.5", "5.00" -> "5.0"
    if (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    return t;
}

double IndicatorNumberRules::clamp(double v) const
{
    return std::clamp(v, min, max);
}

NumberStepperRules::Blur IndicatorNumberRules::edit(const QString& text) const
{
    // With min 1, an emptied box becomes "1.0" and reports 1, and "0.5" ends the same way through
    // the clamp.
    if (text.isEmpty())
        return {formatValue(min), min};
    const auto parsed = parseReal(text);
    if (!parsed)
        return {text, std::nullopt};
    const double v = clamp(*parsed);
    return {formatValue(v), v};
}

NumberStepperRules::Blur IndicatorNumberRules::blur(const QString& text, double value) const
{
    const auto parsed = text.isEmpty() ? std::nullopt : parseReal(text);
    if (!parsed)
        return {formatValue(value), std::nullopt};
    // A readable text stays untouched, since edit() has already clamped and reported it.
    return {text, std::nullopt};
}

double IndicatorNumberRules::adjust(double value, bool increase) const
{
    return clamp(increase ? value + 1 : value - 1);
}

} // namespace app

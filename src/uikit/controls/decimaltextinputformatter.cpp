/*
 * Rewrites the text of a line edit by running each change through a chain of filters. validate
 * hands the chain the last text let through and the proposed one, then writes the result back into
 * the edit's text and cursor. A filter may pass the new value on, cut it down, or return the old
 * value to refuse the edit.
 */
#include "uikit/controls/decimaltextinputformatter.h"

#include <QRegularExpression>

namespace app {

TextEditValue DecimalTextInputFormatter::formatEditUpdate(const TextEditValue& oldValue,
                                                          const TextEditValue& newValue) const
{
    const QString& text = newValue.text;
    if (text.isEmpty() || text == oldValue.text)
        return newValue;

    static const QRegularExpression withSign(QStringLiteral("^-?\\d*\\.?\\d*$"));
    static const QRegularExpression noSign(QStringLiteral("^\\d*\\.?\\d*$"));
    // Unfinished forms such as "." and "12." match as well, so a number can be typed one character
    // at a time.
    if (!(allowNegative ? withSign : noSign).match(text).hasMatch())
        return oldValue;

    const qsizetype points = text.count(QLatin1Char('.'));
    if (points >= 2)
        return oldValue;
    if (decimalRange == 0 && points == 1)
        return oldValue;

    TextEditValue result = newValue;
    if (points == 1) {
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        // "12.345" with a range of 2: dot is 2, three decimals are too many, and left(5) leaves
        // "12.34". A cursor at 6 is then held to 5.
        if (text.size() - dot - 1 > decimalRange)
            result.text = text.left(dot + 1 + decimalRange);
    }
    if (allowNegative && result.text.contains(QLatin1Char('-'))) {
        if (!result.text.startsWith(QLatin1Char('-')) || result.text.count(QLatin1Char('-')) != 1)
            return oldValue;
    }
    result.cursor = std::clamp(newValue.cursor, 0, int(result.text.size()));
    return result;
}

InputFilter leadingMatchFilter(const QString& pattern)
{
    const QRegularExpression re(pattern);
    return [re](const TextEditValue&, const TextEditValue& next) {
        const auto m = re.match(next.text, 0, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption);
        TextEditValue out = next;
        out.text = m.hasMatch() ? m.captured(0) : QString();
        out.cursor = std::clamp(next.cursor, 0, int(out.text.size()));
        return out;
    };
}

InputFilter decimalFilter(DecimalTextInputFormatter formatter)
{
    return [formatter](const TextEditValue& old, const TextEditValue& next) {
        return formatter.formatEditUpdate(old, next);
    };
}

InputFilter digitsOnlyFilter()
{
    return [](const TextEditValue&, const TextEditValue& next) {
        TextEditValue out;
        int removedBeforeCursor = 0;
        for (int i = 0; i < next.text.size(); ++i) {
            // "1a2b" with the cursor at 3 becomes "12": one dropped character lay before the
            // cursor, so it lands at 2.
            const QChar c = next.text.at(i);
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                out.text.append(c);
            else if (i < next.cursor)
                ++removedBeforeCursor;
        }
        out.cursor = std::clamp(next.cursor - removedBeforeCursor, 0, int(out.text.size()));
        return out;
    };
}

InputFilterValidator::InputFilterValidator(std::vector<InputFilter> filters, QObject* parent)
    : QValidator(parent), m_filters(std::move(filters))
{
}

TextEditValue InputFilterValidator::apply(const TextEditValue& oldValue, const TextEditValue& newValue) const
{
    TextEditValue v = newValue;
    // The filters share one old value but each takes the previous one's result, so order matters:
    // a later refusal also discards earlier changes.
    for (const auto& f : m_filters)
        v = f(oldValue, v);
    return v;
}

QValidator::State InputFilterValidator::validate(QString& input, int& pos) const
{
    // The old cursor is not known here and is taken as the end of m_last, which is where a refused
    // edit leaves it. m_last follows a single text, so each line edit needs its own validator.
    const TextEditValue out = apply({m_last, int(m_last.size())}, {input, pos});
    input = out.text;
    pos = out.cursor;
    m_last = out.text;
    // Acceptable even after a refusal, since `input` already holds the text to keep.
    return Acceptable;
}

} // namespace app

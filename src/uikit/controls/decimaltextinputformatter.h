#pragma once

#include <QString>
#include <QValidator>
#include <functional>
#include <optional>
#include <vector>

namespace app {

// Text and collapsed cursor of a line edit, before or after one edit.
struct TextEditValue {
    QString text;
    int cursor = 0;
    bool operator==(const TextEditValue&) const = default;
};

// Keeps a decimal text to one point, at most `decimalRange` decimals and at most one
// leading minus sign. `min`/`max` are carried for the owner and never applied to edits:
// the owner clamps on blur, so a user can type through an out-of-range prefix.
class DecimalTextInputFormatter {
public:
    int decimalRange = 2;
    bool allowNegative = false;
    std::optional<double> min;
    std::optional<double> max;

    [[nodiscard]] TextEditValue formatEditUpdate(const TextEditValue& oldValue,
                                                 const TextEditValue& newValue) const;
};

// One input filter: old value and proposed value in, value to apply out.
using InputFilter = std::function<TextEditValue(const TextEditValue&, const TextEditValue&)>;

// Cuts the text to its longest leading part that matches `pattern` (anchored at 0).
[[nodiscard]] InputFilter leadingMatchFilter(const QString& pattern);
[[nodiscard]] InputFilter decimalFilter(DecimalTextInputFormatter formatter);
[[nodiscard]] InputFilter digitsOnlyFilter();

// Runs a chain of filters on every change of a QLineEdit (typing, paste and setText).
// It remembers the last text it let through, which is the "old value" of the next edit.
class InputFilterValidator : public QValidator {
    Q_OBJECT
public:
    explicit InputFilterValidator(std::vector<InputFilter> filters, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
    // The chain on its own (tests and callers without a line edit).
    [[nodiscard]] TextEditValue apply(const TextEditValue& oldValue, const TextEditValue& newValue) const;

private:
    std::vector<InputFilter> m_filters;
    mutable QString m_last;
};

} // namespace app

#pragma once

#include <QString>

namespace corekit {

class StringUtil {
public:
    // True when the text without leading and trailing white space is empty.
    [[nodiscard]] static bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }
    [[nodiscard]] static bool isNotBlank(const QString& text) { return !isBlank(text); }

    // A credential or application id as it may appear in a log line: only its length and,
    // for long values, the first two characters survive ("ab****(32)").
    [[nodiscard]] static QString maskSecret(const QString& value);
};

} // namespace corekit

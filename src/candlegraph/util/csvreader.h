#pragma once

#include <QString>

#include <vector>

namespace candlegraph {

// One field of a comma-separated table. Unquoted fields that read as numbers are numbers;
// their text form is the number's decimal text, so "007" reads back as "7".
struct CsvField {
    enum class Kind { text, integer, real };
    Kind kind = Kind::text;
    QString text;     // the text as written (quotes removed)
    qint64 integer = 0;
    double real = 0;

    [[nodiscard]] bool isText() const { return kind == Kind::text; }
    [[nodiscard]] bool isInteger() const { return kind == Kind::integer; }
    [[nodiscard]] bool isNumber() const { return kind != Kind::text; }
    // The field as text; numbers in their decimal form.
    [[nodiscard]] QString asText() const;
};

using CsvRow = std::vector<CsvField>;

// Fields separated by ",", rows ending at a line feed (a carriage return before it is
// dropped), text fields optionally in double quotes ("" inside quotes is one quote).
// Malformed quoting is taken as it comes; empty lines are skipped.
[[nodiscard]] std::vector<CsvRow> parseCsv(const QString& text);

} // namespace candlegraph

/*
 * Turns comma-separated text into rows of typed fields. parseCsv walks the characters once and
 * passes each finished field to makeField, which settles whether it is text, an integer or a real.
 */
#include "candlegraph/util/csvreader.h"

#include <QRegularExpression>

namespace candlegraph {
namespace {

// Quoted and empty fields stay text, so a quoted "007" keeps its zeros.
CsvField makeField(const QString& raw, bool quoted)
{
    CsvField f;
    f.text = raw;
    if (quoted || raw.isEmpty())
        return f;
    static const QRegularExpression intRe(QStringLiteral("^[+-]?\\d+$"));
    static const QRegularExpression realRe(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (intRe.match(raw).hasMatch()) {
        bool ok = false;
        const qint64 v = raw.toLongLong(&ok);
        if (ok) {
            f.kind = CsvField::Kind::integer;
            f.integer = v;
            return f;
        }
    }
    if (realRe.match(raw).hasMatch()) {
        bool ok = false;
        const double v = raw.toDouble(&ok);
        if (ok) {
            f.kind = CsvField::Kind::real;
            f.real = v;
        }
    }
    return f;
}

} // namespace

QString CsvField::asText() const
{
    switch (kind) {
    case Kind::integer: return QString::number(integer);
    case Kind::real: return QString::number(real, 'g', QLocale::FloatingPointShortest);
    case Kind::text: break;
    }
    return text;
}

std::vector<CsvRow> parseCsv(const QString& text)
{
    std::vector<CsvRow> rows;
    CsvRow row;
    QString field;
    bool quoted = false;    // the field began with a quote
    bool inQuotes = false;  // inside the quoted part
    bool rowHasContent = false;

    auto endField = [&] {
        row.push_back(makeField(field, quoted));
        field.clear();
        quoted = false;
    };
    auto endRow = [&] {
        endField();
        // endField has just added a field, so front() is valid. An empty line gives one empty
        // field and is dropped, while a lone "" or a comma keeps its row.
        if (rowHasContent || row.size() > 1 || !row.front().text.isEmpty())
            rows.push_back(std::move(row));
        row.clear();
        rowHasContent = false;
    };

    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Inside quotes commas and line feeds are data, so an unclosed quote runs to the end of
        // the text.
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens a quoted part only at the start of a field; in ab"c it is an ordinary
        // character.
        if (c == QLatin1Char('"') && field.isEmpty() && !quoted) {
            quoted = inQuotes = true;
            rowHasContent = true;
        } else if (c == QLatin1Char(',')) {
            endField();
            rowHasContent = true;
        } else if (c == QLatin1Char('\n')) {
            if (field.endsWith(QLatin1Char('\r')))
                field.chop(1);
            endRow();
        } else {
            field += c;
        }
    }
    if (field.endsWith(QLatin1Char('\r')))
        field.chop(1);
    if (!field.isEmpty() || rowHasContent || !row.empty())
        endRow();
    return rows;
}

} // namespace candlegraph

/*
 * Cuts formula text into tokens and converts tokens to and from JSON. The Scanner walks the script
 * with one index and also tracks the line number and the offset where that line starts, which
 * tokens and errors report. Call scanComments before each lex: lex does not skip blanks or
 * comments, and a leading space would be raised as an unexpected token. lex picks a scan method
 * from the next character, and that method moves the index past the token. At the end of the
 * script lex returns an end token, however often it is called.
 */
#include "scanner.h"

#include "corekit/jsonfields.h"

#include <QChar>

#include <cmath>

using corekit::jsonfield::intOf;

namespace formulakit {

// start and end are printed as offsets into the whole script; subtracting lineStart gives the
// place within the line.
QString Token::toString() const
{
    return QStringLiteral("值:") + value.toText() + QStringLiteral("   代码行数:") + QString::number(lineNumber)
        + QStringLiteral("。行开始:") + QString::number(lineStart) + QStringLiteral("。行字数开始:")
        + QString::number(start) + QStringLiteral("。行字数结束:") + QString::number(end) + QStringLiteral("。");
}

// The type is stored as its enum number and read back through the switch in fromJson, so numbers
// and keys must stay the same in both.
ordered_json Token::toJson() const
{
    ordered_json j;
    j["type"] = int(type);
    j["value"] = value.toJson();
    j["lineNumber"] = lineNumber;
    j["lineStart"] = lineStart;
    j["start"] = start;
    j["end"] = end;
    return j;
}

Token Token::fromJson(const ordered_json& j)
{
    Token t;
    // When no type can be read, 2 is used, which matches no case and so gives an end token, as
    // does any unknown number.
    const qint64 type = intOf(j, "type").value_or(2);
    switch (type) {
    case 3: t.type = TokenType::Identifier; break;
    case 6: t.type = TokenType::Number; break;
    case 7: t.type = TokenType::Punctuator; break;
    case 8: t.type = TokenType::String; break;
    default: t.type = TokenType::EOFToken; break;
    }
    if (auto it = j.find("value"); it != j.end()) t.value = Value::fromJson(*it);
    t.lineNumber = intOf(j, "lineNumber").value_or(0);
    t.lineStart = intOf(j, "lineStart").value_or(0);
    t.start = intOf(j, "start").value_or(0);
    t.end = intOf(j, "end").value_or(0);
    return t;
}

bool Character::isWhiteSpace(char32_t c)
{
    if (c == 0x20 || c == 0x09 || c == 0x0B || c == 0x0C || c == 0xA0) return true;
    // A shortcut for common text: between 0xA0 and 0x1680 there are no further blanks. Line ends
    // are not blanks here, so that scanComments can count them.
    if (c < 0x1680) return false;
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool Character::isLineTerminator(char32_t c) { return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029; }

bool Character::isNonAsciiIdentifierStart(char32_t c)
{
    // ID_Start: letters and letter numbers plus Other_ID_Start, without Pattern_Syntax.
    if (c > 0x10FFFF) return false;
    if (c == 0x1885 || c == 0x1886 || c == 0x2118 || c == 0x212E || c == 0x309B || c == 0x309C) return true;
    // This character is a modifier letter by category, so the switch would accept it if it were
    // not refused first.
    if (c == 0x2E2F) return false;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_Letter:
        return true;
    default:
        return false;
    }
}

bool Character::isIdentifierStart(char32_t c)
{
    // The backslash is let in only so that lex sends it to scanIdentifier, which raises the error.
    if (c == '$' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\\') return true;
    // The brackets 【 】 and the triangles ▲ ▼ are punctuation and symbols by category, so they must
    // be named to be usable in names.
    if (c == 0x3010 || c == 0x3011 || c == 0x25B2 || c == 0x25BC) return true;
    if (c < 128) return false;
    return isNonAsciiIdentifierStart(c);
}

bool Character::isIdentifierPart(char32_t c)
{
    if (c == '$' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    // '#' may not start a name but may continue one, so NAME#PERIOD is read as a single
    // identifier.
    if ((c >= '0' && c <= '9') || c == '#') return true;
    if (c == 0x3010 || c == 0x3011 || c == 0x25B2 || c == 0x25BC) return true;
    if (c < 128) return false;
    return isNonAsciiIdentifierStart(c);
}

bool Character::isHexDigit(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

Scanner::Scanner(QString script) : m_script(std::move(script))
{
    m_length = m_script.size();
    m_lineNumber = m_length > 0 ? 1 : 0;
}

// Returns one UTF-16 unit, or 0 outside the script. As 0 is neither a digit nor a name character,
// loops that test peek() stop at the end by themselves.
char32_t Scanner::peek(qint64 offset) const
{
    const qint64 i = m_index + offset;
    if (i < 0 || i >= m_length) return 0;
    return m_script.at(i).unicode();
}

char32_t Scanner::codePointAt(qint64 i) const
{
    if (i < 0 || i >= m_length) return 0;
    const char16_t hi = m_script.at(i).unicode();
    if (hi >= 0xD800 && hi <= 0xDBFF && i + 1 < m_length) {
        const char16_t lo = m_script.at(i + 1).unicode();
        // Joins a surrogate pair: D83D DE00 gives 61 * 1024 + 512 + 0x10000 = 0x1F600. Half a pair
        // on its own is returned unchanged.
        if (lo >= 0xDC00 && lo <= 0xDFFF) return char32_t((hi - 0xD800) * 1024 + (lo - 0xDC00) + 0x10000);
    }
    return hi;
}

// Reports the current index and a column counted from one: index 7 on a line starting at 5 is
// column 3. The scan methods count on control not coming back from here.
void Scanner::throwUnexpectedToken() const
{
    ErrorHandler::ThrowDownloadJob(m_index, m_lineNumber, m_index - m_lineStart + 1, QString());
}

// Call it only after the index has passed the line end, since the index becomes the start of the
// new line.
void Scanner::newLine()
{
    ++m_lineNumber;
    m_lineStart = m_index;
}

void Scanner::scanComments()
{
    while (m_index < m_length) {
        const char32_t c = peek();
        if (Character::isWhiteSpace(c)) {
            ++m_index;
        } else if (Character::isLineTerminator(c)) {
            ++m_index;
            // Takes CR LF as one line end; otherwise the line number would rise by two.
            if (c == 0x0D && peek() == 0x0A) ++m_index;
            newLine();
        } else if (c == '/' && peek(1) == '/') {
            m_index += 2;
            while (m_index < m_length) {
                const char32_t d = peek();
                ++m_index;
                if (Character::isLineTerminator(d)) {
                    if (d == 0x0D && peek() == 0x0A) ++m_index;
                    newLine();
                    break;
                }
            }
        } else if (c == '{') {
            // Block comments do not nest: the first '}' closes the comment, whatever was opened
            // inside. Without a '}' the rest of the script is skipped.
            ++m_index;
            while (m_index < m_length) {
                const char32_t d = peek();
                ++m_index;
                if (d == '}') break;
                // Every terminator counts here, so CR LF inside a block comment is two lines.
                if (Character::isLineTerminator(d)) newLine();
            }
        } else {
            break;
        }
    }
}

// Call it once the index is past the token, as end is exclusive. The current line fits the whole
// token because no token spans a line end.
Token Scanner::makeToken(TokenType type, Value value, qint64 start) const
{
    Token t;
    t.type = type;
    t.value = std::move(value);
    t.lineNumber = m_lineNumber;
    t.lineStart = m_lineStart;
    t.start = start;
    t.end = m_index;
    return t;
}

Token Scanner::lex()
{
    if (m_index >= m_length) {
        Token t;
        t.type = TokenType::EOFToken;
        t.value = QString();
        t.lineNumber = m_lineNumber;
        t.lineStart = m_lineStart;
        t.start = t.end = m_index;
        return t;
    }
    const char32_t c = peek();
    if (Character::isIdentifierStart(c)) return scanIdentifier();
    if (c == '(' || c == ')' || c == ';') return scanPunctuator();
    if (c == '\'' || c == '"') return scanString();
    // A dot begins a number only when a digit follows, so ".5" is a number and a lone dot is
    // punctuation.
    if (c == '.') return Character::isDecimalDigit(peek(1)) ? scanNumber() : scanPunctuator();
    if (Character::isDecimalDigit(c)) return scanNumber();
    if (c >= 0xD800 && c <= 0xDFFE) {
        // Names outside the BMP are not supported: either way this is an unexpected token.
        if (Character::isIdentifierStart(codePointAt(m_index))) throwUnexpectedToken();
        return scanPunctuator();
    }
    return scanPunctuator();
}

Token Scanner::scanIdentifier()
{
    const qint64 start = m_index;
    // A backslash (an escape) cannot be read as a name: fail instead of stalling.
    if (peek() == '\\') throwUnexpectedToken();
    ++m_index;
    while (m_index < m_length && Character::isIdentifierPart(peek())) ++m_index;
    const QString id = m_script.mid(start, m_index - start);
    if (peek() == '\\') throwUnexpectedToken();
    // The whole word is compared, so AND is an operator while ANDY and lower-case "and" remain
    // names.
    const TokenType type = (id == QLatin1String("AND") || id == QLatin1String("OR")) ? TokenType::Punctuator
                                                                                    : TokenType::Identifier;
    return makeToken(type, id, start);
}

Token Scanner::scanPunctuator()
{
    const qint64 start = m_index;
    const char32_t c = peek();
    QString str;
    if (c == '(' || c == ')' || c == ';' || c == ',' || c == '.') {
        ++m_index;
        str = QString(QChar(char16_t(c)));
    } else if (m_script.mid(m_index, 3) == QLatin1String("AND")) {
        m_index += 3;
        str = QStringLiteral("AND");
    } else {
        // Pairs are tried before single characters, or ">=" would come out as ">" and "=".
        static const char* const two[] = {"&&", "||", "==", "!=", "<=", ">=", "=>", ":=", "OR", "<>"};
        const QString s2 = m_script.mid(m_index, 2);
        for (const char* t : two) {
            if (s2 == QLatin1String(t)) {
                str = s2;
                break;
            }
        }
        if (!str.isEmpty()) {
            m_index += 2;
        } else if (c < 128 && QByteArrayView("<>=!+-*%&|^/:").contains(char(c))) {
            // The c < 128 test must precede the cast to char, which would otherwise cut U+013C
            // down to '<'.
            ++m_index;
            str = QString(QChar(char16_t(c)));
        }
    }
    // Nothing was consumed, so the character begins no token; going on would return the same
    // position forever.
    if (m_index == start) throwUnexpectedToken();
    return makeToken(TokenType::Punctuator, str, start);
}

Token Scanner::scanNumber()
{
    const qint64 start = m_index;
    QString num;
    char32_t c = peek();
    if (c != '.') {
        num += QChar(char16_t(c));
        ++m_index;
        c = peek();
        // Hexadecimal gives an integer value, 0x1F being 31, while the decimal path below gives a
        // double.
        if (num == QLatin1String("0") && (c == 'x' || c == 'X')) {
            ++m_index;
            const qint64 digitsStart = m_index;
            while (Character::isHexDigit(peek())) ++m_index;
            // "0x" without digits cannot be a number.
            if (m_index == digitsStart) throwUnexpectedToken();
            bool ok = false;
            const QString digits = m_script.mid(digitsStart, m_index - digitsStart);
            const qulonglong v = digits.toULongLong(&ok, 16);
            if (!ok || v > qulonglong(std::numeric_limits<qint64>::max()))
                fail(QStringLiteral("hexadecimal number out of range: ") + digits);
            return makeToken(TokenType::Number, Value(qint64(v)), start);
        }
        while (Character::isDecimalDigit(peek())) {
            num += QChar(char16_t(peek()));
            ++m_index;
        }
        c = peek();
    }
    // Digits after the dot are optional, so "5." is accepted.
    if (c == '.') {
        num += QLatin1Char('.');
        ++m_index;
        while (Character::isDecimalDigit(peek())) {
            num += QChar(char16_t(peek()));
            ++m_index;
        }
        c = peek();
    }
    if (c == 'e' || c == 'E') {
        num += QChar(char16_t(c));
        ++m_index;
        c = peek();
        if (c == '+' || c == '-') {
            num += QChar(char16_t(c));
            ++m_index;
        }
        // An exponent needs a digit: "2e3" is 2000, but "2e" and "2e+" fail.
        if (!Character::isDecimalDigit(peek())) throwUnexpectedToken();
        while (Character::isDecimalDigit(peek())) {
            num += QChar(char16_t(peek()));
            ++m_index;
        }
    }
    // A name may not follow a number directly, so "5MA" fails instead of becoming two tokens.
    if (m_index < m_length && Character::isIdentifierStart(codePointAt(m_index))) throwUnexpectedToken();
    if (num.startsWith(QLatin1Char('.'))) num.prepend(QLatin1Char('0'));
    bool ok = false;
    const double v = num.toDouble(&ok);
    return makeToken(TokenType::Number, Value(ok ? v : std::strtod(num.toLatin1().constData(), nullptr)), start);
}

// Either quote may open the text, and the other kind may then appear inside it. The value leaves
// the quotes out but start and end include them: 'ab' at offset 0 has end 4. There are no escapes,
// so a backslash fails.
Token Scanner::scanString()
{
    const qint64 start = m_index;
    const char32_t quote = peek();
    ++m_index;
    QString str;
    bool closed = false;
    while (m_index < m_length) {
        const char32_t c = peek();
        ++m_index;
        if (c == quote) {
            closed = true;
            break;
        }
        if (c == '\\') fail(QStringLiteral("not complete"));
        if (Character::isLineTerminator(c)) break;
        str += QChar(char16_t(c));
    }
    if (!closed) {
        // Goes back to the opening quote so that the error points there and not at the end of the
        // line.
        m_index = start;
        throwUnexpectedToken();
    }
    return makeToken(TokenType::String, str, start);
}

} // namespace formulakit

#pragma once

#include "customerror.h"

#include <QStringView>

namespace formulakit {

// The five token kinds the scanner produces.
enum class TokenType { EOFToken = 2, Identifier = 3, Number = 6, Punctuator = 7, String = 8 };

// One token; positions are UTF-16 offsets into the script.
struct Token {
    TokenType type = TokenType::EOFToken;
    Value value;           // name/operator/string text, or the number
    qint64 lineNumber = 0;
    qint64 lineStart = 0;
    qint64 start = 0;
    qint64 end = 0;

    [[nodiscard]] QString toString() const;
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] static Token fromJson(const ordered_json& j);
};

// Character classes of the language, on one code point.
struct Character {
    [[nodiscard]] static bool isWhiteSpace(char32_t c);
    [[nodiscard]] static bool isLineTerminator(char32_t c);
    [[nodiscard]] static bool isIdentifierStart(char32_t c);
    [[nodiscard]] static bool isIdentifierPart(char32_t c);
    [[nodiscard]] static bool isNonAsciiIdentifierStart(char32_t c);
    [[nodiscard]] static bool isDecimalDigit(char32_t c) { return c >= '0' && c <= '9'; }
    [[nodiscard]] static bool isHexDigit(char32_t c);
};

// Cuts a script into tokens. Never loops: every lex() either advances, returns the
// end-of-text token or raises.
class Scanner {
public:
    explicit Scanner(QString script);

    void scanComments();
    [[nodiscard]] Token lex();
    [[nodiscard]] bool isEOF() const { return m_index >= m_length; }

    [[nodiscard]] qint64 index() const { return m_index; }
    [[nodiscard]] qint64 lineNumber() const { return m_lineNumber; }
    [[nodiscard]] qint64 lineStart() const { return m_lineStart; }
    [[nodiscard]] const QString& source() const { return m_script; }

private:
    [[nodiscard]] char32_t peek(qint64 offset = 0) const;   // 0 when past the end
    [[nodiscard]] char32_t codePointAt(qint64 i) const;
    [[noreturn]] void throwUnexpectedToken() const;
    [[nodiscard]] Token makeToken(TokenType type, Value value, qint64 start) const;
    [[nodiscard]] Token scanIdentifier();
    [[nodiscard]] Token scanPunctuator();
    [[nodiscard]] Token scanNumber();
    [[nodiscard]] Token scanString();
    void newLine();

    QString m_script;
    qint64 m_length = 0;
    qint64 m_index = 0;
    qint64 m_lineNumber = 0;
    qint64 m_lineStart = 0;
};

} // namespace formulakit

#pragma once

#include "scanner.h"

namespace formulakit {

// Recursive descent with a precedence table for binary operators. The tree is made of
// plain maps ("Type", …, "Marker" last). Real nesting (parentheses, calls, unary signs,
// assignments) is bounded so that no script can exhaust the stack of the parser or the
// executor; a flat chain of operators is not nesting and has no bound.
class FormulaParser {
public:
    static constexpr int kMaxDepth = 200;

    explicit FormulaParser(QString script);

    void Initialize();
    [[nodiscard]] Value ParseScript();

    [[nodiscard]] static int binaryPrecedence(const Token& token);

private:
    struct Parsed {
        Value node;
        int depth = 1;
        bool assignable = false;
    };

    Token NextToken();
    [[nodiscard]] bool Match(QStringView text) const;
    [[nodiscard]] bool MatchAssign() const;
    void Expect(QStringView text);
    void ConsumeSemicolon();
    [[nodiscard]] QString GetTokenRaw(const Token& token) const;
    [[nodiscard]] Value Finalize(const Value& marker, Value node) const;
    [[noreturn]] void ThrowUnexpectedToken(const Token& token, const QString& message) const;
    void checkDepth(int depth) const;

    // Statement := ';' | Expression ';'?
    [[nodiscard]] Value ParseStatement();
    // Directive := String-led expression ';'?
    [[nodiscard]] Value ParseDirective();
    // Expression := Assignment (',' Assignment)*
    [[nodiscard]] Parsed ParseExpression();
    // Assignment := Binary ((':' | ':=') Assignment)?
    [[nodiscard]] Parsed ParseAssignmentExpression();
    // Binary := Unary (op Unary)*   by the precedence table
    [[nodiscard]] Parsed ParseBinaryExpression();
    // Unary := ('+' | '-') Unary | Postfix
    [[nodiscard]] Parsed ParseUnaryExpression();
    // Postfix := Primary ('.' Identifier | Arguments)*
    [[nodiscard]] Parsed ParseLeftHandSideExpressionAllowCall();
    // Arguments := '(' (Assignment (',' Assignment)* ','?)? ')'
    [[nodiscard]] std::pair<Value, int> ParseArguments();
    // Primary := Identifier | Number | String | Group
    [[nodiscard]] Parsed ParsePrimaryExpression();
    // Group := '(' ')' | '(' Assignment ','* ')'
    [[nodiscard]] Parsed ParseGroupExpression();
    // Property := Identifier
    [[nodiscard]] Value ParseMemberIdentifierName();

    Scanner m_scanner;
    Token m_lookAhead;
    Value m_startMarker;
    int m_recursion = 0;
};

} // namespace formulakit

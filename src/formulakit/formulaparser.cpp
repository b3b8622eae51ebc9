/*
 * Parses a script by recursive descent with one token of look-ahead and returns a tree of node
 * maps. Initialize() must run first, because ParseScript() starts from the look-ahead token.
 * Control goes from statement to expression, assignment, binary, unary, call or member, and
 * primary, with brackets and arguments leading back to assignment. A method saves m_startMarker
 * before it consumes a token and hands it to Finalize(), which puts the position on the node.
 * Parsed results also carry the tree depth, checked against a limit, and whether the expression
 * may stand left of an assignment.
 */
#include "formulaparser.h"

#include "formulanode.h"

namespace formulakit {

namespace {
// Counts the calls in progress. The destructor takes the count back on every way out, including an
// exception.
struct RecursionGuard {
    explicit RecursionGuard(int& c) : count(c) { ++count; }
    ~RecursionGuard() { --count; }
    int& count;
};

Value identifierNode(const QString& name)
{
    return makeNode(NodeKind::Identifier, {{QStringLiteral("Name"), name}});
}
} // namespace

FormulaParser::FormulaParser(QString script) : m_scanner(std::move(script)) {}

// A higher number binds tighter, and 0 means that no binary operator follows, which ends the loop
// in ParseBinaryExpression(). "=" is a comparison here, on a level with "=="; assignment is
// written ":" or ":=".
int FormulaParser::binaryPrecedence(const Token& token)
{
    if (token.type != TokenType::Punctuator || !token.value.isText()) return 0;
    const QString& op = token.value.text();
    static const std::pair<const char*, int> table[] = {
        {")", 0}, {";", 0}, {",", 0}, {"]", 0},
        {"||", 1}, {"OR", 1},
        {"&&", 2}, {"AND", 2},
        {"|", 3}, {"^", 4}, {"&", 5},
        {"==", 6}, {"=", 6}, {"!=", 6}, {"<>", 6}, {"===", 6}, {"!==", 6},
        {"<", 7}, {">", 7}, {"<=", 7}, {">=", 7},
        {"<<", 8}, {">>", 8}, {">>>", 8},
        {"+", 9}, {"-", 9},
        {"*", 11}, {"/", 11}, {"%", 11},
    };
    for (const auto& [text, prec] : table)
        if (op == QLatin1String(text)) return prec;
    return 0;
}

// The token returned here is only the look-ahead's initial value, so it is dropped; the call
// serves to load the first real token.
void FormulaParser::Initialize() { NextToken(); }

// Returns the token that was the look-ahead and reads the one after it.
Token FormulaParser::NextToken()
{
    Token token = m_lookAhead;
    m_scanner.scanComments();
    // Taken after the comments and before lex(), so the marker gives the place where the new
    // look-ahead is read, not the token being returned.
    m_startMarker = makeMap({{QStringLiteral("Line"), m_scanner.lineNumber()},
                             {QStringLiteral("Column"), m_scanner.index() - m_scanner.lineStart()},
                             {QStringLiteral("Index"), m_scanner.index()}});
    m_lookAhead = m_scanner.lex();
    return token;
}

bool FormulaParser::Match(QStringView text) const
{
    return m_lookAhead.type == TokenType::Punctuator && m_lookAhead.value.isText()
        && m_lookAhead.value.text() == text;
}

bool FormulaParser::MatchAssign() const { return Match(u":") || Match(u":="); }

void FormulaParser::ThrowUnexpectedToken(const Token& token, const QString& message) const
{
    ErrorHandler::ThrowError(token.start, token.lineNumber, message);
}

// Consumes the token before testing it. The error carries the text that was found, not the one
// expected.
void FormulaParser::Expect(QStringView text)
{
    const Token token = NextToken();
    if (token.type != TokenType::Punctuator || !token.value.isText() || token.value.text() != text)
        ThrowUnexpectedToken(token, token.value.toText());
}

// The semicolon is optional: a statement ends where its expression cannot go on, so "A B" is read
// as two statements.
void FormulaParser::ConsumeSemicolon()
{
    if (Match(u";")) NextToken();
}

QString FormulaParser::GetTokenRaw(const Token& token) const
{
    return m_scanner.source().mid(token.start, token.end - token.start);
}

// A marker already on the node stays. Otherwise the three entries are put into a new map, as one
// marker may serve several nodes that begin at the same token.
Value FormulaParser::Finalize(const Value& marker, Value node) const
{
    Map& m = node.fields();
    if (!m.contains(kMarker)) {
        const Map& src = marker.fields();
        m.set(kMarker, makeMap({{QStringLiteral("Line"), src.get(QStringLiteral("Line"))},
                                {QStringLiteral("Column"), src.get(QStringLiteral("Column"))},
                                {QStringLiteral("Index"), src.get(QStringLiteral("Index"))}}));
    }
    return node;
}

void FormulaParser::checkDepth(int depth) const
{
    // Two limits in one: depth is that of the tree built so far, m_recursion that of the calls
    // under way. Callers pass 0 on entry to test the recursion alone, which stops input such as a
    // long run of "(" before it exhausts the stack.
    if (depth > kMaxDepth || m_recursion > kMaxDepth)
        ErrorHandler::ThrowError(m_lookAhead.start, m_lookAhead.lineNumber, QStringLiteral("表达式嵌套过深"));
}

Value FormulaParser::ParseScript()
{
    const Value marker = m_startMarker;
    // Only strings at the very start are parsed as directives; after the first other token, a
    // string is an ordinary statement. An empty script gives a Program with an empty body.
    List body;
    while (m_lookAhead.type == TokenType::String) body.push_back(ParseDirective());
    while (m_lookAhead.type != TokenType::EOFToken) body.push_back(ParseStatement());
    Value program = makeNode(NodeKind::Program, {
                             {QStringLiteral("Body"), Value::list(std::move(body))},
                             {QStringLiteral("SourceType"), QStringLiteral("公式脚本")}});
    return Finalize(marker, program);
}

Value FormulaParser::ParseDirective()
{
    const Value marker = m_startMarker;
    // Copied now, because ParseExpression() moves the look-ahead on and the raw text is needed
    // afterwards.
    const Token token = m_lookAhead;
    Parsed expr = ParseExpression();
    QString directive;
    // A statement may begin with a string and still be more, as in 'a' + 1; that is a binary node
    // and gets no "Directive". For a lone 'abc' the raw text has 5 characters, and mid(1, 3) drops
    // the quotes.
    if (kindOf(expr.node) == NodeKind::Literal) {
        const QString raw = GetTokenRaw(token);
        directive = raw.mid(1, raw.size() - 2);
    }
    ConsumeSemicolon();
    Value node = makeNode(NodeKind::ExpressionStatement, {{QStringLiteral("Expression"), expr.node}});
    if (!directive.isEmpty()) node.fields().set(QStringLiteral("Directive"), directive);
    return Finalize(marker, node);
}

Value FormulaParser::ParseStatement()
{
    const Value marker = m_startMarker;
    if (Match(u";")) {
        NextToken();
        return Finalize(marker, makeNode(NodeKind::EmptyStatement, {}));
    }
    Parsed expr = ParseExpression();
    ConsumeSemicolon();
    return Finalize(marker,
                    makeNode(NodeKind::ExpressionStatement, {{QStringLiteral("Expression"), expr.node}}));
}

// Without a comma the expression is returned as it is, with its assignable flag. "A, B, C" becomes
// one node with a list of three parts, not nested pairs.
FormulaParser::Parsed FormulaParser::ParseExpression()
{
    const Value marker = m_startMarker;
    Parsed first = ParseAssignmentExpression();
    if (!Match(u",")) return first;
    List parts{first.node};
    int depth = first.depth;
    while (Match(u",")) {
        NextToken();
        Parsed next = ParseAssignmentExpression();
        depth = std::max(depth, next.depth);
        parts.push_back(next.node);
    }
    Value seq = makeNode(NodeKind::SequenceExpression, {
                         {QStringLiteral("Expression"), Value::list(std::move(parts))}});
    return {Finalize(marker, seq), depth + 1, false};
}

FormulaParser::Parsed FormulaParser::ParseAssignmentExpression()
{
    // Must come before checkDepth(0), so that this call is counted as well.
    RecursionGuard guard(m_recursion);
    checkDepth(0);
    const Value marker = m_startMarker;
    Parsed left = ParseBinaryExpression();
    if (!MatchAssign()) return left;
    // "A + B := 1" and "F(1) := 2" fail here, while a name or a member such as "A.B" passes.
    if (!left.assignable) {
        Value pos = marker;
        // Prefers the node's own position: for "(A + B) := 1" the error points at A, not at the
        // bracket.
        if (left.node.isMap() && left.node.fields().contains(kMarker)) pos = left.node.fields().get(kMarker);
        const auto [index, line] = markerPosition(pos);
        ErrorHandler::ThrowError(index, line, QStringLiteral("Invalid left-hand side in assignment"));
    }
    const Token op = NextToken();
    // Recursion makes assignment group from the right: "A := B := C" becomes A := (B := C).
    Parsed right = ParseAssignmentExpression();
    const int depth = std::max(left.depth, right.depth) + 1;
    checkDepth(depth);
    Value node = makeNode(NodeKind::AssignmentExpression, {
                          {QStringLiteral("Operator"), op.value},
                          {QStringLiteral("Left"), left.node},
                          {QStringLiteral("Right"), right.node}});
    return {Finalize(marker, node), depth, false};
}

FormulaParser::Parsed FormulaParser::ParseBinaryExpression()
{
    const Value startMarker = m_startMarker;
    Parsed expr = ParseUnaryExpression();
    int prec = binaryPrecedence(m_lookAhead);
    // A lone operand goes back unchanged and keeps its assignable flag, which the assignment above
    // relies on.
    if (prec <= 0) return expr;

    auto build = [this](const Value& marker, const QString& op, const Parsed& l, const Parsed& r) {
        const bool logical = op == QLatin1String("||") || op == QLatin1String("&&") || op == QLatin1String("AND")
            || op == QLatin1String("OR");
        Value node = makeNode(logical ? NodeKind::LogicalExpression : NodeKind::BinaryExpression,
                              {{QStringLiteral("Operator"), op},
                               {QStringLiteral("Left"), l.node},
                               {QStringLiteral("Right"), r.node}},
                              nodeOperatorFromText(op));
        // A chain of operators is no nesting: the node is as deep as its deepest operand,
        // and the executor, the destruction and the JSON form walk chains without recursion.
        const int depth = std::max(l.depth, r.depth);
        checkDepth(depth);
        return Parsed{Finalize(marker, node), depth, false};
    };

    // Operands and operators on explicit stacks, so long chains need no recursion.
    std::vector<Parsed> operands;
    // There is one marker per operand, giving its start, and one operator with its precedence
    // between two neighbouring operands. Each step below must keep these stacks in line.
    std::vector<QString> operators;
    std::vector<int> precedences;
    std::vector<Value> markers;
    operands.reserve(8);
    markers.reserve(8);
    operands.push_back(std::move(expr));
    markers.push_back(startMarker);

    operators.push_back(NextToken().value.toText());
    precedences.push_back(prec);
    // Read after NextToken() has consumed the operator, so it marks the start of the right
    // operand.
    markers.push_back(m_startMarker);
    operands.push_back(ParseUnaryExpression());

    while ((prec = binaryPrecedence(m_lookAhead)) > 0) {
        // Builds what stands on the stack as long as it binds at least as tightly as the operator
        // ahead. In "A - B - C", 9 <= 9 builds A - B first, which groups from the left. In "A + B
        // * C", 11 <= 9 is false, so the sum waits for the product.
        while (operands.size() > 1 && prec <= precedences.back()) {
            Parsed right = operands.back();
            operands.pop_back();
            const QString op = operators.back();
            operators.pop_back();
            precedences.pop_back();
            Parsed left = operands.back();
            operands.pop_back();
            markers.pop_back();
            // The right operand's marker has just been popped, so back() is the left operand's
            // start, which becomes the start of the joined node.
            operands.push_back(build(markers.back(), op, left, right));
        }
        operators.push_back(NextToken().value.toText());
        precedences.push_back(prec);
        markers.push_back(m_startMarker);
        operands.push_back(ParseUnaryExpression());
    }
    Parsed result = operands.back();
    operands.pop_back();
    markers.pop_back();
    // The operators left have rising precedence, so they are joined from the right: for "A > B + C
    // * D" first the product, then the sum, then the comparison.
    while (!operators.empty()) {
        Parsed left = operands.back();
        operands.pop_back();
        const QString op = operators.back();
        operators.pop_back();
        const Value marker = markers.back();
        markers.pop_back();
        result = build(marker, op, left, result);
    }
    result.assignable = false;
    return result;
}

FormulaParser::Parsed FormulaParser::ParseUnaryExpression()
{
    RecursionGuard guard(m_recursion);
    checkDepth(0);
    if (Match(u"+") || Match(u"-")) {
        const Value marker = m_startMarker;
        const Token op = NextToken();
        // Takes another unary expression, not a binary one, so "-A * B" is (-A) * B, while "-A.B"
        // negates the member. Repeated signs nest one level each.
        Parsed arg = ParseUnaryExpression();
        const int depth = arg.depth + 1;
        checkDepth(depth);
        Value node = makeNode(NodeKind::UnaryExpression, {
                              {QStringLiteral("Operator"), op.value},
                              {QStringLiteral("Argument"), arg.node},
                              {QStringLiteral("Prefix"), true}},
                             nodeOperatorFromText(op.value.toText()));
        return {Finalize(marker, node), depth, false};
    }
    return ParseLeftHandSideExpressionAllowCall();
}

// Wraps the expression from left to right, with the start of the whole chain as the marker of each
// node. "A.B(C)" has depth 1 for A, 2 for A.B and 3 for the call.
FormulaParser::Parsed FormulaParser::ParseLeftHandSideExpressionAllowCall()
{
    const Value marker = m_startMarker;
    Parsed expr = ParsePrimaryExpression();
    for (;;) {
        if (Match(u".")) {
            NextToken();
            Value property = ParseMemberIdentifierName();
            Value node = makeNode(NodeKind::MemberExpression, {
                                  {QStringLiteral("Computed"), false},
                                  {QStringLiteral("Object"), expr.node},
                                  {QStringLiteral("Property"), property}});
            expr = {Finalize(marker, node), expr.depth + 1, true};
        } else if (Match(u"(")) {
            auto [args, argDepth] = ParseArguments();
            Value node = makeNode(NodeKind::CallExpression, {
                                  {QStringLiteral("Callee"), expr.node},
                                  {QStringLiteral("Arguments"), args}});
            expr = {Finalize(marker, node), std::max(expr.depth, argDepth) + 1, false};
        } else {
            break;
        }
        // Members and calls in a chain deepen the tree without deepening this method's recursion,
        // so the check is needed on each turn.
        checkDepth(expr.depth);
    }
    return expr;
}

// Returns the list and the depth of its deepest argument, 0 for "()". Each argument is parsed
// below the comma level, so commas separate arguments instead of forming a sequence.
std::pair<Value, int> FormulaParser::ParseArguments()
{
    Expect(u"(");
    List args;
    int depth = 0;
    if (!Match(u")")) {
        for (;;) {
            Parsed arg = ParseAssignmentExpression();
            depth = std::max(depth, arg.depth);
            args.push_back(arg.node);
            if (Match(u")")) break;
            Expect(u",");
            // Allows one comma after the last argument: "F(1,)" has one argument, while "F(,)" is
            // an error.
            if (Match(u")")) break;
        }
    }
    Expect(u")");
    return {Value::list(std::move(args)), depth};
}

Value FormulaParser::ParseMemberIdentifierName()
{
    const Value marker = m_startMarker;
    const Token token = NextToken();
    // After a dot only an identifier token will do; anything else is reported with its own text.
    if (token.type != TokenType::Identifier) ThrowUnexpectedToken(token, token.value.toText());
    return Finalize(marker, identifierNode(token.value.toText()));
}

FormulaParser::Parsed FormulaParser::ParsePrimaryExpression()
{
    const Value marker = m_startMarker;
    switch (m_lookAhead.type) {
    case TokenType::Identifier: {
        const Token token = NextToken();
        return {Finalize(marker, identifierNode(token.value.toText())), 1, true};
    }
    case TokenType::Number:
    case TokenType::String: {
        const Token token = NextToken();
        // Keeps the scanned value together with the source text, which for a string still has its
        // quotes.
        Value node = makeNode(NodeKind::Literal, {
                              {QStringLiteral("Value"), token.value},
                              {QStringLiteral("Raw"), GetTokenRaw(token)}});
        return {Finalize(marker, node), 1, false};
    }
    case TokenType::Punctuator:
        if (Match(u"(")) return ParseGroupExpression();
        {
            const Token token = NextToken();
            // Reached for a punctuator that cannot begin an expression, such as a stray ")".
            // ThrowUnexpectedToken() must not return, as this path has no result to give.
            ThrowUnexpectedToken(token, QStringLiteral("\"") + token.value.toText() + QStringLiteral("\""));
        }
    case TokenType::EOFToken:
    default:
        // Reached, for example, when the script ends after an operator, as in "A +"; the message
        // is then an empty string.
        ThrowUnexpectedToken(m_lookAhead, QString());
    }
}

// Brackets leave no node of their own: "(A)" gives the node of A with its marker and flag, so "(A)
// := 1" is accepted. "()" gives an empty map without a type or marker, for which kindOf() says
// Unknown.
FormulaParser::Parsed FormulaParser::ParseGroupExpression()
{
    Expect(u"(");
    if (Match(u")")) {
        NextToken();
        return {Value::map(), 1, true};
    }
    Parsed content = ParseAssignmentExpression();
    bool comma = false;
    // Commas after the content are skipped: "(A,)" and "(A,,)" both give A, but no longer
    // assignable. "(A, B)" fails at the Expect() below, which finds B instead of the closing
    // bracket.
    while (Match(u",")) {
        NextToken();
        comma = true;
    }
    Expect(u")");
    if (comma) content.assignable = false;
    return content;
}

} // namespace formulakit

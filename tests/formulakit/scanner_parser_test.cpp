/*
 * Checks the text-to-tree half of the formula language: how a script is cut into tokens and how
 * those tokens become a program tree. Scanner tests go through lexAll, which gathers tokens up to
 * the end of the text, while parser tests call parse and look at the tree as JSON. Both halves
 * report bad input by throwing CustomError, and the scanner's error rows also check its position.
 * Offsets count UTF-16 units from 0; line numbers start at 1, except that an empty script reports
 * 0.
 */
#include "formulakit/formulaparser.h"
#include "fixture.h"

#include <gtest/gtest.h>

using namespace formulakit;
using formulakit::test::parse;

namespace {

// Gathers the tokens of a script, with the end token kept as the last one. Errors from the scanner
// pass straight through to the caller, which the error rows rely on.
std::vector<Token> lexAll(const QString& script)
{
    Scanner s(script);
    std::vector<Token> tokens;
    // The cap ends the loop even if the end token never comes, so a stuck scanner gives a failed
    // check instead of a hung test.
    for (int guard = 0; guard < 1000; ++guard) {
        // Comments are passed over before each token, including any that stand just before the end
        // of the text.
        s.scanComments();
        tokens.push_back(s.lex());
        if (tokens.back().type == TokenType::EOFToken) break;
    }
    return tokens;
}

TEST(Scanner, LineNumbersAndPositions)
{
    const auto crlf = lexAll(QStringLiteral("A:=1;\r\nB:=2;"));
    ASSERT_GE(crlf.size(), 6u);
    // Token 4 is B, after A, :=, 1 and the semicolon. The first line takes offsets 0 to 6 with its
    // CR LF, so B starts at 7, and the pair counts as one line break here.
    EXPECT_EQ(crlf[4].value.toText(), "B");
    EXPECT_EQ(crlf[4].lineNumber, 2);
    EXPECT_EQ(crlf[4].start, 7);
    EXPECT_EQ(crlf[4].lineStart, 7);

    // CR LF inside a block comment counts as two line breaks.
    const auto block = lexAll(QStringLiteral("A:=1;{\r\n}B:=2;"));
    EXPECT_EQ(block[4].lineNumber, 3);

    const auto empty = lexAll(QString());
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].type, TokenType::EOFToken);
    EXPECT_EQ(empty[0].lineNumber, 0);
}

// The expected value carries its kind as well as its size: 255 is an integer, 5.0 a real.
struct NumberRow { const char* name; const char* text; ordered_json value; };
// GoogleTest finds this by argument type, so it must stay in the same namespace as the struct;
// failures then show the row's name.
void PrintTo(const NumberRow& c, std::ostream* os) { *os << c.name; }
class ScannerNumbers : public ::testing::TestWithParam<NumberRow> {};

TEST_P(ScannerNumbers, Reads)
{
    const auto tokens = lexAll(QString::fromUtf8(GetParam().text));
    ASSERT_EQ(tokens[0].type, TokenType::Number);
    // The dumped text is compared because JSON equality treats 5 and 5.0 as equal. Hex must read
    // as an integer, and the other forms as reals, even a plain 5.
    EXPECT_EQ(tokens[0].value.toJson().dump(), GetParam().value.dump());
}

INSTANTIATE_TEST_SUITE_P(Rows, ScannerNumbers,
                         ::testing::Values(NumberRow{"hex", "0xFF", 255}, NumberRow{"hexLower", "0x1f", 31},
                                           NumberRow{"plain", "5", 5.0}, NumberRow{"leadingDot", ".5", 0.5},
                                           NumberRow{"trailingDot", "5.", 5.0}, NumberRow{"exp", "1e3", 1000.0},
                                           NumberRow{"expPlus", "1e+5", 100000.0}, NumberRow{"expMinus", "1E-5", 0.00001}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scanner, Kinds)
{
    // Tokens count from 0: C>O takes 5 to 7, so <> is 8 and := is 9. Only the upper-case AND is an
    // operator, # may stand inside a name, and the end offset printed for AND is 3, one past its
    // last character.
    const auto t = lexAll(QStringLiteral("AND And OR 收盘价 A#1 C>O <> :="));
    EXPECT_EQ(t[0].type, TokenType::Punctuator);
    EXPECT_EQ(t[1].type, TokenType::Identifier);
    EXPECT_EQ(t[2].type, TokenType::Punctuator);
    EXPECT_EQ(t[3].value.toText(), "收盘价");
    EXPECT_EQ(t[4].value.toText(), "A#1");
    EXPECT_EQ(t[6].value.toText(), ">");
    EXPECT_EQ(t[8].value.toText(), "<>");
    EXPECT_EQ(t[9].value.toText(), ":=");
    EXPECT_EQ(t[0].toString(), QStringLiteral("值:AND   代码行数:1。行开始:0。行字数开始:0。行字数结束:3。"));
}

// index is the offset at which the error must be raised.
struct BadRow { const char* name; const char* text; qint64 index; };
void PrintTo(const BadRow& c, std::ostream* os) { *os << c.name; }
class ScannerErrors : public ::testing::TestWithParam<BadRow> {};

// Every bad input raises at a position; none loops or crashes.
TEST_P(ScannerErrors, RaisesUnexpectedToken)
{
    try {
        (void)lexAll(QString::fromUtf8(GetParam().text));
        FAIL() << "no error";
    } catch (const CustomError& e) {
        EXPECT_EQ(e.index(), GetParam().index);
        EXPECT_TRUE(e.toString().endsWith(QStringLiteral("。错误描述:")));
    }
}

// The offset is where reading failed, which may be the end of the text, as in 0x at 2. An unclosed
// string is reported at its opening quote, not at the line break. The surrogate rows hold
// characters that take two UTF-16 units, and the first unit is the one reported.
INSTANTIATE_TEST_SUITE_P(Rows, ScannerErrors,
                         ::testing::Values(BadRow{"identAfterNumber", "5MIN", 1}, BadRow{"expNoDigit", "1e ", 2},
                                           BadRow{"hashStart", "#A", 0}, BadRow{"unclosedString", "X:'abc\nY", 2},
                                           BadRow{"hexNoDigits", "0x", 2}, BadRow{"backslash", "A\\B", 1},
                                           BadRow{"surrogateName", "X:\xF0\xA0\x80\x80", 2},
                                           BadRow{"surrogateSymbol", "X:\xF0\x9F\x98\x80", 2},
                                           BadRow{"bracket", "[", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Parser, PrecedenceShape)
{
    // Reads as (1+(2*3))-4: the product binds tighter, and equal ranks group from the left.
    const Value program = parse(QStringLiteral("1+2*3-4"));
    const ordered_json expr = program.toJson()["Body"][0]["Expression"];
    EXPECT_EQ(expr["Operator"], "-");
    EXPECT_EQ(expr["Left"]["Operator"], "+");
    EXPECT_EQ(expr["Left"]["Right"]["Operator"], "*");
    EXPECT_EQ(expr["Right"]["Value"], 4.0);
    // "Marker" is the last key of every node.
    EXPECT_EQ(expr.dump(), R"({"Type":"BinaryExpression","Operator":"-","Left":{"Type":"BinaryExpression","Operator":"+","Left":{"Type":"Literal","Value":1.0,"Raw":"1","Marker":{"Line":1,"Column":0,"Index":0}},"Right":{"Type":"BinaryExpression","Operator":"*","Left":{"Type":"Literal","Value":2.0,"Raw":"2","Marker":{"Line":1,"Column":2,"Index":2}},"Right":{"Type":"Literal","Value":3.0,"Raw":"3","Marker":{"Line":1,"Column":4,"Index":4}},"Marker":{"Line":1,"Column":2,"Index":2}},"Marker":{"Line":1,"Column":0,"Index":0}},"Right":{"Type":"Literal","Value":4.0,"Raw":"4","Marker":{"Line":1,"Column":6,"Index":6}},"Marker":{"Line":1,"Column":0,"Index":0}})");

    // Groups as ((A+(B*C))>D) AND E, so the arithmetic comes before the comparison and AND stays
    // at the top.
    const ordered_json logic = parse(QStringLiteral("A+B*C>D AND E")).toJson()["Body"][0]["Expression"];
    EXPECT_EQ(logic["Type"], "LogicalExpression");
    EXPECT_EQ(logic["Left"]["Operator"], ">");
    EXPECT_EQ(logic["Left"]["Left"]["Right"]["Operator"], "*");
}

TEST(Parser, ProgramAndStatements)
{
    const ordered_json empty = parse(QString()).toJson();
    EXPECT_EQ(empty.dump(), R"({"Type":"Program","Body":[],"SourceType":"公式脚本","Marker":{"Line":0,"Column":0,"Index":0}})");

    // The comma joins both parts into one statement, which keeps COLORRED attached to the line it
    // styles.
    const ordered_json seq = parse(QStringLiteral("X:C, COLORRED;")).toJson()["Body"][0]["Expression"];
    EXPECT_EQ(seq["Type"], "SequenceExpression");
    EXPECT_EQ(seq["Expression"][0]["Type"], "AssignmentExpression");
    EXPECT_EQ(seq["Expression"][1]["Name"], "COLORRED");

    // No semicolon stands between the two statements; the second still starts a new one.
    const ordered_json two = parse(QStringLiteral("I3:=IF(位置==0,I1&&I2,REFX(I1&&I2,1))\nDRAWICON(1,L,'ICO1')")).toJson();
    EXPECT_EQ(two["Body"].size(), 2u);

    const ordered_json eq = parse(QStringLiteral("A=1")).toJson()["Body"][0]["Expression"];
    EXPECT_EQ(eq["Type"], "BinaryExpression");
    EXPECT_EQ(eq["Operator"], "=");

    const ordered_json semis = parse(QStringLiteral(";;")).toJson()["Body"];
    EXPECT_EQ(semis.size(), 2u);
    EXPECT_EQ(semis[1]["Type"], "EmptyStatement");

    const ordered_json marker = parse(QStringLiteral("A:1;\n  X:1;")).toJson()["Body"][1]["Expression"]["Left"]["Marker"];
    EXPECT_EQ(marker.dump(), R"({"Line":2,"Column":2,"Index":7})");

    const ordered_json directive = parse(QStringLiteral("'abc';X:1;")).toJson()["Body"][0];
    EXPECT_EQ(directive["Directive"], "abc");

    // A trailing comma adds no empty argument.
    const ordered_json call = parse(QStringLiteral("F(A,)")).toJson()["Body"][0]["Expression"];
    EXPECT_EQ(call["Arguments"].size(), 1u);
}

TEST(Parser, DepthIsBounded)
{
    // Nesting far beyond the limit fails as a script error instead of exhausting the stack.
    for (const QString& script : {QString(5000, QLatin1Char('(')) + QStringLiteral("1"),
                                  QString(5000, QLatin1Char('-')) + QStringLiteral("1"),
                                  QStringLiteral("F(").repeated(3000) + QStringLiteral("1")}) {
        // Parentheses, signs and calls each nest in their own way, so each is tried; an exception
        // of another type would fail the check.
        EXPECT_THROW((void)parse(script), CustomError);
    }
    // A flat chain of operators is no nesting (it used to be refused from 199 terms on).
    EXPECT_NO_THROW((void)parse(QStringLiteral("1") + QStringLiteral("+1").repeated(5000)));
    EXPECT_NO_THROW((void)parse(QStringLiteral("1") + QStringLiteral("+1").repeated(100)));
}

} // namespace

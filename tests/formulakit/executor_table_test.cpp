// The parser records each node's kind and operator once; the executor's own names are
// one table. Both are read here directly, beside the case files that run them.
#include "formulakit/formuladraw.h"
#include "formulakit/formulaexecutor.h"
#include "formulakit/formulanode.h"
#include "formulakit/formulaparser.h"
#include "fixture.h"

#include <gtest/gtest.h>

using namespace formulakit;
using formulakit::test::parse;

namespace {

// The walk goes from the loosest operator down to the tightest, so each step also pins precedence:
// AND above >=, >= above +, and + above the product. A parser that grouped these differently would
// fail at the first level that moved.
TEST(NodeKinds, RecordedByTheParserAndNamedByType)
{
    // The comma makes a sequence whose item 0 is the assignment to X and whose next item is
    // COLORRED. The leading minus covers C alone, so it becomes the left operand of the sum and
    // not a sign on the whole right side.
    const Value program = parse(QStringLiteral("X:-C+MA(C,2)*3>=1 AND Y.Z, COLORRED;"));
    EXPECT_EQ(kindOf(program), NodeKind::Program);
    const Value statement = program.fields().get("Body").at(0);
    EXPECT_EQ(kindOf(statement), NodeKind::ExpressionStatement);
    const Value seq = statement.fields().get("Expression");
    // ASSERT stops the test here because the next line reads fields that a node of another kind
    // need not have.
    ASSERT_EQ(kindOf(seq), NodeKind::SequenceExpression);
    const Value assign = seq.fields().get("Expression").at(0);
    ASSERT_EQ(kindOf(assign), NodeKind::AssignmentExpression);
    const Value logical = assign.fields().get("Right");
    EXPECT_EQ(kindOf(logical), NodeKind::LogicalExpression);
    EXPECT_EQ(operatorOf(logical), NodeOperator::And);
    const Value compare = logical.fields().get("Left");
    EXPECT_EQ(operatorOf(compare), NodeOperator::GreaterEqual);
    const Value sum = compare.fields().get("Left");
    EXPECT_EQ(operatorOf(sum), NodeOperator::Add);
    EXPECT_EQ(kindOf(sum.fields().get("Left")), NodeKind::UnaryExpression);
    EXPECT_EQ(operatorOf(sum.fields().get("Left")), NodeOperator::Subtract);
    // The right operand of the sum is the product MA(C,2)*3, so the call sits one level further
    // down, on that product's left.
    EXPECT_EQ(kindOf(sum.fields().get("Right").fields().get("Left")), NodeKind::CallExpression);
    EXPECT_EQ(kindOf(logical.fields().get("Right")), NodeKind::MemberExpression);
    // Every recorded kind is the one its "Type" text names.
    for (const Value& n : {program, statement, seq, assign, logical, compare, sum})
        EXPECT_EQ(nodeKindFromName(n.fields().get("Type").text()), kindOf(n));
    // A map built by hand is read by its "Type".
    EXPECT_EQ(kindOf(makeMap({{"Type", "Literal"}})), NodeKind::Literal);
    // With no "Type" to read, the lookup ends in Unknown rather than in a failure.
    EXPECT_EQ(kindOf(Value::map()), NodeKind::Unknown);
}

TEST(OwnFunctions, EveryDrawingFunctionWithARoutineIsARow)
{
    // The drawing names without a row reach the function library (and fail there).
    const QStringList withoutRow = {"FILLRGN2", "BUY", "SELL", "SELLSHORT", "BUYSHORT"};
    for (const char* n : {"STICKLINE", "DRAWTEXT", "SUPERDRAWTEXT", "DRAWLINE", "DRAWBAND", "DRAWKLINE", "DRAWKLINE1",
                          "DRAWKLINE_IF", "DRAWCOLORKLINE", "PLOYLINE", "DRAWOVERLAYKLINE", "POLYLINE", "DRAWNUMBER",
                          "DRAWNUMBER_FIX", "DRAWICON", "DRAWCHANNEL", "PARTLINE", "DRAWTEXT_FIX", "DRAWGBK",
                          "DRAWTEXT_LINE", "DRAWRECTREL", "DRAWTEXTABS", "DRAWTEXTREL", "DRAWOVERLAYLINE", "FILLRGN",
                          "FILLRGN2", "FILLTOPRGN", "FILLBOTTOMRGN", "FILLVERTICALRGN", "FLOATRGN", "DRAWSL",
                          "DRAWGBK2", "DRAWGBK_DIV", "VERTLINE", "HORLINE", "TIPICON", "BUY", "SELL", "SELLSHORT",
                          "BUYSHORT", "DRAWRECTREL_PRICE", "DRAWHORLINE_PRICE", "DRAWHORLINE_PRICEANDNUM",
                          "DRAWHORLINE_PRICEANDNUM1", "DRAWRECTS", "DRAWLINE3", "DRAWTEXTS", "DRAWCOLORLINE",
                          "DRAWRECTS1", "DRAWLINE1", "DRAWLINE0"}) {
        const QString name = QString::fromLatin1(n);
        EXPECT_TRUE(FormulaDraw::IsDrawFunction(name)) << n;
        // The comparison works in both directions: a name outside withoutRow must have a row, and
        // a name inside it must not. Giving BUY a row therefore means taking it off that list too.
        EXPECT_EQ(FormulaExecutor::findOwnFunction(name) != nullptr, !withoutRow.contains(name)) << n;
    }
    for (const char* n : {"RGB", "RGBA", "UPCOLOR", "KLINETYPE", "CLOSE", "SOUND", "DYNAINFO"})
        EXPECT_NE(FormulaExecutor::findOwnFunction(QString::fromLatin1(n)), nullptr) << n;
    // These names must stay out of the executor's table, in lower case as well as upper.
    for (const char* n : {"MA", "IF", "IFC", "ma"}) EXPECT_EQ(FormulaExecutor::findOwnFunction(QString::fromLatin1(n)), nullptr) << n;
}

} // namespace

// Formula edges found from outside: long flat operator chains run (and neither the
// executor, the destruction of the tree nor its JSON form recurse along them), and bar
// counts beyond the 64-bit range leave items empty instead of failing the run.
#include "fixture.h"

#include "formulakit/formulaparser.h"

#include <gtest/gtest.h>

using namespace formulakit;

namespace {

constexpr int kTerms = 100000;

QString chain(const QString& term, const QString& op, int n)
{
    QString s;
    s.reserve(qsizetype(n) * (term.size() + op.size()));
    for (int i = 0; i < n; ++i) {
        if (i) s += op;
        s += term;
    }
    return s;
}

TEST(OperatorChains, AHundredThousandTermSumRuns)
{
    const test::RunResult r = test::run(QStringLiteral("X:") + chain("1", "+", kTerms) + QStringLiteral(";"), test::sixBars());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.outputs[0]["Data"].dump(), "[100000.0,100000.0,100000.0,100000.0,100000.0,100000.0]");
}

TEST(OperatorChains, AHundredThousandConditionsRun)
{
    const test::RunResult r = test::run(QStringLiteral("X:") + chain("C>O", "&&", kTerms) + QStringLiteral(";"), test::sixBars());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.outputs[0]["Data"].dump(), "[1,1,0,1,0,1]");

    const test::RunResult s = test::run(QStringLiteral("Y:") + chain("C", "-", kTerms) + QStringLiteral(";"), test::sixBars());
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    EXPECT_EQ(s.outputs[0]["Data"][0].dump(), "-999980.0");
}

TEST(OperatorChains, TheTreeIsWrittenAndTakenApartWithoutRecursion)
{
    for (const char* op : {"+", "&&", "*"}) {
        FormulaParser p(QStringLiteral("X:") + chain("A", QString::fromLatin1(op), kTerms) + QStringLiteral(";"));
        p.Initialize();
        Value program = p.ParseScript();
        {
            const ordered_json json = program.toJson();
            // Walk down the left spine without recursion: the form is the tree's.
            const ordered_json* node = &json["Body"][0]["Expression"]["Right"];
            int depth = 0;
            while (node->contains("Left")) {
                node = &(*node)["Left"];
                ++depth;
            }
            EXPECT_EQ(depth, kTerms - 1);
            EXPECT_EQ((*node)["Name"], "A");
        }
        program = Value(); // the last holder: the whole tree goes here
    }
}

TEST(Periods, BeyondTheIntegerRangeLeaveItemsEmpty)
{
    // MA with a period of 2^63 or more used to fail the run with "函数错误!".
    const test::RunResult r = test::run(QStringLiteral("X:MA(C,1e19);Y:MA(C,-1e19);"), test::sixBars());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.outputs[0]["Data"].dump(), "[null,null,null,null,null,null]");
    EXPECT_EQ(r.outputs[1]["Data"].dump(), "[null,null,null,null,null,null]");
    // NaN and infinities still fail the conversion.
    const test::RunResult inf = test::run(QStringLiteral("X:MA(C,1e400);"), test::sixBars());
    EXPECT_FALSE(inf.ok);
    EXPECT_NE(inf.error.indexOf(QStringLiteral("函数错误!")), -1);
    // The window length of DRAWRECTS1 is a bar count too: a huge one reads to the last bar.
    const test::RunResult rects = test::run(QStringLiteral("DRAWRECTS1(C>0,1e19,0);"), test::sixBars());
    ASSERT_TRUE(rects.ok) << rects.error.toStdString();
    const ordered_json& cells = rects.outputs[0]["Draw"]["DrawData"]["Data"];
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[0]["high"].dump(), "14.0");
    EXPECT_EQ(cells[0]["low"].dump(), "9.0");
    EXPECT_EQ(cells[4]["low"].dump(), "11.0");
}

} // namespace

// A value made early and read again many statements later (through nested calls, a
// sequence's attributes, a reserved name read twice) gives what the same expression
// written out in place gives: values are let go only after their last reader.
TEST(LateReads, ReadLongAfterTheyAreMadeAsWrittenInPlace)
{
    const ordered_json args = ordered_json::array({{{"Name", "N"}, {"Value", 2}}});
    const std::pair<const char*, const char*> rows[] = {
        {"A:=C-O;B:=REF(A,1);Q:=H;X:IF(A>0,MA(B,N),REF(A,N)),COLORRED;Y:A+H*Q;",
         "X:IF((C-O)>0,MA(REF(C-O,1),N),REF(C-O,N)),COLORRED;Y:(C-O)+H*H;"},
        {"T:=C>O;U:=T&&H>L;V:=NOT(T);W:U||V;Z:COUNT(T,3)+REFX(U,1);",
         "W:((C>O)&&H>L)||NOT(C>O);Z:COUNT(C>O,3)+REFX((C>O)&&H>L,1);"},
        {"A:=C-O;B:=(A+1)*(A-1)+A;D:B>A&&A<1;", "B:=((C-O)+1)*((C-O)-1)+(C-O);D:B>(C-O)&&(C-O)<1;"},
        {"M:=MAX(H,REF(H,1));DRAWICON(M>H,L,'ICO1');K:M-MIN(L,REF(L,1));",
         "DRAWICON(MAX(H,REF(H,1))>H,L,'ICO1');K:MAX(H,REF(H,1))-MIN(L,REF(L,1));"},
        // An expression written more than once is made once: no later step writes over it,
        // and the same form with another kind of literal is another expression.
        {"A:=H-L;D:A+1;E:A*2;F:A;", "D:(H-L)+1;E:(H-L)*2;F:H-L;"},
        {"R:=REF(C,1);X:R>O&&R<H;Y:MAX(R,L)-R;", "X:REF(C,1)>O&&REF(C,1)<H;Y:MAX(REF(C,1),L)-REF(C,1);"},
        {"A:=ABS(C-O);X:A+A*2;Y:A;", "X:ABS(C-O)+ABS(C-O)*2;Y:ABS(C-O);"},
        {"K:=C>O&&H>L&&O>1;DRAWICON(K&&C>2,L,'ICO1');DRAWICON(K&&C<2,H,'ICO2');",
         "DRAWICON(C>O&&H>L&&O>1&&C>2,L,'ICO1');DRAWICON(C>O&&H>L&&O>1&&C<2,H,'ICO2');"},
        {"A:=2*3;B:=2*3.0;X:A+B;Y:A;", "X:2*3+2*3.0;Y:2*3;"},
        {"A:=IF(C>O,C-O,O-C);X:A+IF(C>O,1,2);Y:A;", "X:IF(C>O,C-O,O-C)+IF(C>O,1,2);Y:IF(C>O,C-O,O-C);"},
    };
    for (const auto& [late, inPlace] : rows) {
        SCOPED_TRACE(late);
        const test::RunResult a = test::run(QString::fromUtf8(late), test::sixBars(), args);
        const test::RunResult b = test::run(QString::fromUtf8(inPlace), test::sixBars(), args);
        ASSERT_TRUE(a.ok) << a.error.toStdString();
        ASSERT_TRUE(b.ok) << b.error.toStdString();
        EXPECT_EQ(a.outputs.dump(), b.outputs.dump());
    }
}

// Runs over shared rows read the rows they are given: a second set of rows made where the
// first one was freed (same size, same place in memory, other prices) shows its own prices,
// and rows changed in place by their one owner show the change.
TEST(SharedRows, EachRunReadsItsOwnRows)
{
    const auto runOn = [](const SharedHistory& rows) {
        FormulaOption option = FormulaOption::fromSharedHistory(rows, 2, 5, QStringLiteral("X"), ordered_json::array());
        ordered_json out;
        EXPECT_TRUE(FormulaCompiler::execute(
            QStringLiteral("A:C;B:O+H-L;"), option, [](const QString&, FormulaOption&, const ordered_json&) {},
            [](const QString&) {}, [&out](const ordered_json& o, FormulaOption&) { out = o; }));
        return out.dump();
    };
    std::vector<HistoryData> bars = test::sixBars();
    std::vector<HistoryData> other = bars;
    for (HistoryData& b : other) b.Close += 1, b.Open -= 1, b.High += 2, b.Low -= 2;
    auto first = std::make_shared<const std::vector<HistoryData>>(bars);
    const std::string a = runOn(first);
    EXPECT_EQ(runOn(first), a);
    first.reset();
    const auto second = std::make_shared<const std::vector<HistoryData>>(other);
    const std::string b = runOn(second);
    EXPECT_NE(b, a);
    EXPECT_EQ(b, test::run(QStringLiteral("A:C;B:O+H-L;"), other).outputs.dump());
    EXPECT_EQ(a, test::run(QStringLiteral("A:C;B:O+H-L;"), bars).outputs.dump());

    // Rows their owner holds alone and changes in place: a bar added, the last bar changed.
    auto grown = std::make_shared<std::vector<HistoryData>>(bars);
    grown->reserve(bars.size() + 1);
    (void)runOn(grown);
    grown->push_back(other.back());
    std::vector<HistoryData> longer = bars;
    longer.push_back(other.back());
    EXPECT_EQ(runOn(grown), test::run(QStringLiteral("A:C;B:O+H-L;"), longer).outputs.dump());
    grown->back().Close += 5;
    longer.back().Close += 5;
    EXPECT_EQ(runOn(grown), test::run(QStringLiteral("A:C;B:O+H-L;"), longer).outputs.dump());
}

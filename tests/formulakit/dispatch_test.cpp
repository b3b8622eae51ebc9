// The dispatch table of the function library, row by row (name, minimum count, argument
// conversions), and what a formula sees of it: the count error at the call, the refusal of
// a call without arguments, unknown names, aliases, and conversions that tell literals
// (reals) from run parameters (integers).
#include "fixture.h"

#include "formulakit/functionregistry.h"

#include <gtest/gtest.h>

using namespace formulakit;

namespace {

// Holds a hand-written copy of the registry's table against the registry itself, then runs
// one-line scripts over the six fixture bars to see what the rows do to real calls. The first two
// tests walk kTable, so a row added to or removed from the registry must be changed here too,
// together with the row count pinned in the first test. The script tests go through test::run and
// compare exact text: the full error message, the error position, or the JSON dump of an output's
// "Data".
struct TableRow {
    const char* name;
    int minArgs; // -1: no count check
    // A row without conversions holds "" and not nullptr, because EXPECT_STREQ treats the two as
    // different.
    const char* marks;
};

// In the order of the table; marks as FunctionRegistry describes them.
const TableRow kTable[] = {
    {"MAX", -1, ""}, {"MAX6", -1, ""}, {"MIN", -1, ""}, {"MIN6", -1, ""}, {"REF", 2, ""}, {"REFV", 2, ""},
    {"REFX", 2, ""}, {"REFXV", 2, "S"}, {"REFX1", 2, ""}, {"ABS", 1, ""}, {"MA", 2, ""}, {"EMA", 2, ""},
    {"EMA2", 3, "--N"}, {"SMA", 3, ""}, {"DMA", 2, ""}, {"XMA", 2, ""}, {"EXPMA", 2, ""}, {"EXPMEMA", 2, ""},
    {"COUNT", 2, ""}, {"LLV", 2, ""}, {"LV", 2, ""}, {"LLVBARS", 2, ""}, {"HHV", 2, ""}, {"HHBARPOS", -1, "SS-"},
    {"LLBARPOS", -1, "SS-"}, {"HV", 2, ""}, {"HHVBARS", 2, ""}, {"MULAR", 2, "S"}, {"CROSS", 2, ""},
    {"LONGCROSS", 3, ""}, {"ISVALID", 1, ""}, {"CROSSDOWN", 2, ""}, {"CROSSUP", 2, ""}, {"AVEDEV", 2, "ST"},
    {"STD", 2, "S"}, {"STDDEV", 2, "S"}, {"IF", 3, ""}, {"IFF", 3, ""}, {"IFELSE", 3, ""}, {"IFN", 3, ""},
    {"NOT", 1, ""}, {"SUM", 2, "S"}, {"RANGE", 3, ""}, {"EXIST", 2, ""}, {"EXISTR", 3, ""}, {"FILTER", 2, "S"},
    {"TFILTER", 3, "SSN"}, {"SLOPE", 2, "S"}, {"BARSLAST", 1, "S"}, {"BARSCOUNT", 1, "L"}, {"BARSSINCEN", 2, "SD"},
    {"BARSSINCE", 1, "S"}, {"LAST", 3, "SNN"}, {"EVERY", 2, "S"}, {"DEVSQ", 2, ""}, {"ZIG", 2, "-T"},
    {"TROUGHBARS", 3, "STT"}, {"TROUGH", 3, "STT"}, {"PEAKBARS", 3, "STT"}, {"PEAK", 3, "STT"}, {"ZIG2", 3, "III"},
    {"FORCAST", 2, "S"}, {"TSMA", 2, "S"}, {"STDP", 2, "S"}, {"VAR", 2, "S"}, {"VARP", 2, "S"}, {"UPNDAY", 2, ""},
    {"DOWNNDAY", 2, ""}, {"NDAY", 3, ""}, {"RELATE", 3, "--T"}, {"COVAR", 3, "--T"}, {"BETA2", 3, "--I"},
    {"WMA", 2, ""}, {"MEMA", 2, ""}, {"SUMBARS", 2, ""}, {"REVERSE", 1, ""}, {"SAR", 3, ""}, {"SARTURN", 3, ""},
    {"BACKSET", 2, ""}, {"BETWEEN", 3, ""}, {"STRCAT", 2, ""}, {"CON2STR", 2, ""}, {"VAR2STR", 2, ""},
    {"VARCAT", 2, ""}, {"STRSPACE", 1, ""}, {"FINDSTR", 2, ""}, {"STRCMP", 2, ""}, {"STRLEN", 1, ""},
    {"DTPRICE", 2, ""}, {"ZTPRICE", 2, ""}, {"MOD", 2, ""}, {"POW", 2, ""}, {"CEILING", 1, ""}, {"FLOOR", 1, ""},
    {"FRACPART", 1, ""}, {"SIGN", 1, ""}, {"BARSLASTCOUNT", 1, ""}, {"INTPART", 1, ""}, {"CONST", 1, ""},
    {"TOPRANGE", 1, ""}, {"LOWRANGE", 1, ""}, {"FINDLOW", 4, ""}, {"FINDLOWBARS", 4, ""}, {"FINDHIGH", 4, ""},
    {"FINDHIGHBARS", 4, ""}, {"BARSNEXT", 1, ""}, {"HOD", 2, ""}, {"LOD", 2, ""}, {"AMA", 2, ""}, {"TMA", 3, ""},
    {"ROUND", 1, ""}, {"ROUND2", 2, ""}, {"TRMA", 2, ""}, {"VALUEWHEN", 2, ""}, {"HARMEAN", 2, ""},
    {"DATETODAY", 1, ""}, {"DAYTODATE", 1, ""}, {"TIMETOSEC", 1, ""}, {"SECTOTIME", 1, ""}, {"ANY", 2, ""},
    {"ALL", 2, ""}, {"TESTSKIP", -1, "-"}, {"ALIGNRIGHT", -1, "-"}, {"ATAN", -1, "-"}, {"ACOS", -1, "-"},
    {"ASIN", -1, "-"}, {"COS", -1, "-"}, {"SIN", -1, "-"}, {"TAN", -1, "-"}, {"LN", -1, "-"}, {"LOG", -1, "-"},
    {"EXP", -1, "-"}, {"SQRT", -1, "-"}, {"RAND", -1, "-"}, {"WARN", -1, "S"}, {"ALERT", -1, "XsNN"},
    {"TIMETOT0", -1, "-"}, {"T0TOTIME", -1, "-"},
};

QString errorText(const QString& message)
{
    return QStringLiteral("脚本编译错误:脚本编译错误:行号1。错误描述:") + message;
}

// Equal sizes plus a successful lookup of each name rule out extra rows in the registry, as long
// as the names in kTable are distinct: a name listed twice here could hide an unlisted row. The
// order of the rows is not compared.
TEST(Dispatch, EveryRowOfTheTableAndNoOther)
{
    const FunctionRegistry& registry = FunctionRegistry::instance();
    // Pins the count itself; without it, dropping the same row from both tables would go
    // unnoticed.
    EXPECT_EQ(std::size(kTable), 138u);
    EXPECT_EQ(registry.rows().size(), std::size(kTable));
    for (const TableRow& row : kTable) {
        const FunctionRegistry::Row* found = registry.find(QString::fromLatin1(row.name));
        // An ASSERT, since the next checks dereference the row; a missing name ends the test here.
        ASSERT_NE(found, nullptr) << row.name;
        EXPECT_EQ(found->minArgs, row.minArgs) << row.name;
        EXPECT_STREQ(found->marks, row.marks) << row.name;
    }
    // Names are exact and case-sensitive.
    EXPECT_EQ(registry.find(QStringLiteral("ma")), nullptr);
    EXPECT_EQ(registry.find(QStringLiteral("Ma")), nullptr);
}

// Each name is first called with nothing between the parentheses, which must give the general
// function error even where a minimum count exists. Names that need two or more arguments are then
// called with one too few, which must give the message that names the method.
TEST(Dispatch, CountErrorAtTheCallAndNoArgumentsAtAll)
{
    for (const TableRow& row : kTable) {
        const QString name = QString::fromLatin1(row.name);
        SCOPED_TRACE(row.name);
        const test::RunResult none = test::run(QStringLiteral("X:") + name + QStringLiteral("();"), test::sixBars());
        EXPECT_FALSE(none.ok);
        EXPECT_EQ(none.error, errorText(QStringLiteral("函数错误!")));
        // Skips rows with no count check (-1), and rows with a minimum of 1, whose only short call
        // is the empty one just made.
        if (row.minArgs < 2) continue;
        QStringList args;
        // Makes minArgs - 1 arguments: a minimum of 3 gives "C,C", as in X:SMA(C,C);.
        for (int i = 0; i + 1 < row.minArgs; ++i) args << QStringLiteral("C");
        // The count has to be checked before the conversions: LAST(C,C) puts a series where the
        // mark N wants a number, yet the count message is expected.
        const test::RunResult shortCall =
            test::run(QStringLiteral("X:") + name + QLatin1Char('(') + args.join(QLatin1Char(',')) + QStringLiteral(");"),
                      test::sixBars());
        EXPECT_FALSE(shortCall.ok);
        EXPECT_EQ(shortCall.error, errorText(QStringLiteral("方法") + name + QStringLiteral("的参数不完整")));
        // The position is that of the call: lines count from 1 and the index from 0, so the name
        // after "X:" is at index 2.
        EXPECT_EQ(shortCall.position.dump(), R"({"line":1,"index":2})");
    }
    // The argument count is right for MA, so only the case of the name can fail it, and the
    // message repeats the name as written.
    const test::RunResult lower = test::run(QStringLiteral("X:ma(C,5);"), test::sixBars());
    EXPECT_EQ(lower.error, errorText(QStringLiteral("函数ma不存在")));
    EXPECT_EQ(lower.position.dump(), R"({"line":1,"index":2})");
}

// Besides plain second names, the pairs cover IFN, which swaps the branches of IF, extra arguments
// that change nothing (ABS, LOG), and a period of 2.9 that is cut to 2 and not rounded to 3.
TEST(Dispatch, AliasesGiveTheirTargets)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"CROSSDOWN(C,O)", "CROSS(O,C)"}, {"CROSSUP(C,O)", "CROSS(C,O)"}, {"IFN(C>O,H,L)", "IF(C>O,L,H)"},
        {"IFF(C>O,H,L)", "IF(C>O,H,L)"}, {"IFELSE(C>O,H,L)", "IF(C>O,H,L)"}, {"MAX6(C,O,H)", "MAX(C,O,H)"},
        {"MIN6(C,O,L)", "MIN(C,O,L)"}, {"REFX1(C,2)", "REFX(C,2)"}, {"ABS(C-O,5)", "ABS(C-O)"},
        {"AVEDEV(C,2.9)", "AVEDEV(C,2)"}, {"LOG(C,3)", "LN(C)/2.302585092994046"},
    };
    // All pairs go into one script, so pair k has its alias at output 2k and its target at 2k + 1.
    // The names A and B repeat, which is why outputs are read by index.
    QString script;
    for (const auto& [alias, target] : pairs)
        script += QStringLiteral("A:") + QString::fromLatin1(alias) + QStringLiteral(";B:") + QString::fromLatin1(target) + QLatin1Char(';');
    const test::RunResult r = test::run(script, test::sixBars());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Dumps are compared as text, so an integer 1 and a real 1.0 count as different.
    for (size_t k = 0; k < std::size(pairs); ++k)
        EXPECT_EQ(r.outputs[2 * k]["Data"].dump(), r.outputs[2 * k + 1]["Data"].dump()) << pairs[k].first;
    // A crossing down exists in the six bars, so the comparison is not of two empty series.
    EXPECT_NE(r.outputs[0]["Data"].dump().find('1'), std::string::npos);
}

// When error is set, firstData is not looked at; with both nullptr a case checks only that the run
// succeeds.
struct ScriptCase {
    const char* label;
    const char* script;
    const char* args;     // run parameters, integers
    const char* error;    // the reported message, or nullptr when the run succeeds
    const char* firstData; // the first output's "Data" when the run succeeds, or nullptr
};

// The same value can pass or fail by its kind: ZIG2 refuses the literals 3,5,2 but takes them as
// parameters, while BARSSINCEN takes the literal 2 and refuses N = 2. POW shows the kind in its
// result, 9 from integers and 9.0 from literals.
TEST(Dispatch, ConversionsTellLiteralsFromParameters)
{
    const char* none = "[]";
    // The values equal the literals used in the matching cases, so only the kind of number
    // differs. They are written without a decimal point, which makes the JSON parser read them as
    // integers.
    const char* ints = R"([{"Name":"DP","Value":3},{"Name":"DV","Value":5},{"Name":"BK","Value":2},{"Name":"N","Value":2}])";
    // ZIG2 accepts 0x7 where it refuses 3, so a hexadecimal literal counts as an integer.
    const ScriptCase cases[] = {
        {"ZIG2 of literals", "X:ZIG2(3,5,2);", none, "函数错误!", nullptr},
        {"ZIG2 of integer parameters", "X:ZIG2(DP,DV,BK);", ints, nullptr, "[9.0,0.0,0.0,0.0,0.0,0.0]"},
        {"ZIG2 deeper than the bars", "X:ZIG2(0x7,DV,BK);", ints, nullptr, "[0.0,0.0,0.0,0.0,0.0,0.0]"},
        {"BARSSINCEN with a literal", "X:BARSSINCEN(C>O,2);", none, nullptr, "[null,0,1,0,1,0]"},
        {"BARSSINCEN with an integer parameter", "X:BARSSINCEN(C>O,N);", ints, "函数错误!", nullptr},
        {"BARSSINCEN of reals", "X:BARSSINCEN(C,2);", none, nullptr, "[null,null,null,null,null,null]"},
        {"AVEDEV with a series period", "X:AVEDEV(C,C);", none, "函数错误!", nullptr},
        {"HHBARPOS with two arguments", "X:HHBARPOS(C,C);", none, "函数错误!", nullptr},
        {"WARN of a series", "X:WARN(C);", none, nullptr, "[null,null,null,null,null,null]"},
        {"WARN of a number", "X:WARN(1);", none, "函数错误!", nullptr},
        {"ALERT with four arguments", "X:ALERT('t',C,1,2);", none, nullptr, "[null,null,null,null,null,null]"},
        {"ALERT with an all-empty series", "X:ALERT('t',DRAWNULL,1,2);", none, nullptr, "[null,null,null,null,null,null]"},
        {"ALERT with three arguments", "X:ALERT('t',C,1);", none, "函数错误!", nullptr},
        {"ALERT with a number first", "X:ALERT(1,C,1,2);", none, "函数错误!", nullptr},
        {"MA of a number", "X:MA(5,3);", none, "方法MA的第1个参数不是变量", nullptr},
        {"EMA2 weight must be a number", "X:EMA2(C,3,C);", none, "函数错误!", nullptr},
        {"POW of integers", "X:POW(DP,N);", ints, nullptr, "[9,9,9,9,9,9]"},
        {"POW of literals", "X:POW(3,2);", none, nullptr, "[9.0,9.0,9.0,9.0,9.0,9.0]"},
        {"TFILTER needs a number", "X:TFILTER(C>O,C<O,C);", none, "函数错误!", nullptr},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.label);
        const test::RunResult r = test::run(QString::fromUtf8(c.script), test::sixBars(), ordered_json::parse(c.args));
        if (c.error) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error.toStdString(), errorText(QString::fromUtf8(c.error)).toStdString());
            EXPECT_EQ(r.position.dump(), R"({"line":1,"index":2})");
            continue;
        }
        // An ASSERT leaves the whole test, so the cases after an unexpected failure are not run.
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The guard keeps a null pointer out of the string comparison below.
        if (c.firstData) {
            EXPECT_EQ(r.outputs[0]["Data"].dump(), c.firstData);
        }
    }
}

} // namespace

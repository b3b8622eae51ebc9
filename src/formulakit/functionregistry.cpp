/*
 * Maps each function name of the formula language to a row holding a minimum argument count,
 * conversion marks and a captureless lambda that calls the matching FormulaAlgorithm routine. The
 * constructor fills the table once through add, and instance hands out that one copy. To run a
 * function, code gets its row from find, passes the call's arguments through convert, then invokes
 * the row's routine with an algorithm object and the converted list. The minimum count is only
 * stored here: neither find nor convert compares it, so within this code the marks are what
 * enforce the presence of an argument.
 */
#include "functionregistry.h"

#include "formulaalgorithm.h"
#include "seriesmath.h"

namespace formulakit {

namespace {

using A = FormulaAlgorithm;
using L = const List&;

// These four fetch an argument by its position counted from one, while A::arg counts from zero: a1
// reads index 0 and a4 reads index 3. They keep the rows below short and leave the handling of a
// missing argument in one place.
const Value& a1(L args) { return A::arg(args, 0); }
const Value& a2(L args) { return A::arg(args, 1); }
const Value& a3(L args) { return A::arg(args, 2); }
const Value& a4(L args) { return A::arg(args, 3); }

} // namespace

const FunctionRegistry& FunctionRegistry::instance()
{
    // A function-local static is built on the first call, and the language guarantees that
    // concurrent first calls still build it once. It is const, so no row is added or moved
    // afterwards.
    static const FunctionRegistry registry;
    return registry;
}

// Gives null for a name that has no row, so the result must be tested before use. The match is
// exact and case-sensitive: "MA" is found, "ma" is not. The pointer leads into m_rows and stays
// valid because only the constructor adds rows.
const FunctionRegistry::Row* FunctionRegistry::find(const QString& name) const
{
    auto it = m_index.constFind(name);
    return it == m_index.constEnd() ? nullptr : &m_rows[it.value()];
}

// Keeps the marks pointer without copying the text, so marks must outlive the registry, as the
// string literals below do. The routine is a plain function pointer, so a lambda passed here must
// not capture anything.
void FunctionRegistry::add(const char* name, int minArgs, const char* marks, Routine routine)
{
    const QString n = QString::fromLatin1(name);
    // Checked in debug builds only. Elsewhere a repeated name would point the index at the newer
    // row, while the older one would remain in rows().
    Q_ASSERT(!m_index.contains(n));
    // Must come before push_back: the size before the append is the position the new row will
    // take, 0 for the first one. After the append it would be one too high.
    m_index.insert(n, m_rows.size());
    m_rows.push_back(Row{n, minArgs, marks, routine});
}

// Walks the marks, not the arguments, so whatever lies past the last mark passes through
// unchecked. With "STT" the first argument must be a series and the next two are cut to whole
// counts; a fourth would be copied as it is. The result has as many items as the input.
List FunctionRegistry::convert(const Row& row, const List& args)
{
    // Starts from a copy because only 'T' replaces a value. The checks read the caller's list,
    // which stays unchanged.
    List out = args;
    for (size_t k = 0; row.marks[k] != '\0'; ++k) {
        const char mark = row.marks[k];
        // Runs before the mark is looked at, which is why '-' still demands that the argument
        // exists even though it checks nothing else.
        const Value& v = A::arg(args, qsizetype(k)); // a marked argument must be given
        bool ok = true;
        switch (mark) {
        case 'S': ok = seriesmath::isNumberList(v); break;
        // Accepts an argument that is given but holds no value; the position itself must still be
        // filled.
        case 's': ok = v.isAbsent() || seriesmath::isNumberList(v); break;
        case 'L': ok = v.isList(); break;
        case 'N': ok = v.isNumber(); break;
        // The one mark that rewrites its argument, so 5.7 reaches the routine as 5. It leaves ok
        // true, so a rejection can only come from truncToCount itself.
        case 'T': out[k] = Value(truncToCount(v)); break;
        case 'I': ok = v.isInt(); break;
        case 'D': ok = v.isReal(); break;
        case 'X': ok = v.isText(); break;
        // '-' ends up here, and so does any mark not listed above. A mistyped mark therefore
        // raises no error and only requires the argument to be present.
        default: break;
        }
        // k counts from zero, so the message adds one: a failure at the second mark reads
        // "argument 2".
        if (!ok) fail(row.name + QStringLiteral(": argument %1 is not of the kind the function takes").arg(k + 1));
    }
    return out;
}

// The order of these calls fixes the order of rows(), but lookups do not depend on it. A new
// family method must be called here, or its names will not be found.
FunctionRegistry::FunctionRegistry()
{
    addReferences();
    addAverages();
    addStatistics();
    addZigzag();
    addExtremes();
    addCounting();
    addConditions();
    addMathematics();
    addTexts();
}

void FunctionRegistry::addReferences()
{
    // No minimum and no marks: the whole list goes to the routine, so the function takes a varying
    // number of arguments. MAX6 and MIN6 are further names for the same routines.
    add("MAX", -1, "", [](A& a, L args) { return a.MAX(args); });
    add("MAX6", -1, "", [](A& a, L args) { return a.MAX(args); });
    add("MIN", -1, "", [](A& a, L args) { return a.MIN(args); });
    add("MIN6", -1, "", [](A& a, L args) { return a.MIN(args); });
    add("REF", 2, "", [](A& a, L args) { return a.REF(a1(args), a2(args)); });
    add("REFV", 2, "", [](A& a, L args) { return a.REFV(a1(args), a2(args)); });
    add("REFX", 2, "", [](A& a, L args) { return a.REFX(a1(args), a2(args)); });
    // Only the first argument is checked here. The second has no mark, so REFXV itself has to deal
    // with whatever kind it gets.
    add("REFXV", 2, "S", [](A& a, L args) { return a.REFXV(a1(args), a2(args)); });
    // Shares its routine with REFX, so a change to REFX changes both names.
    add("REFX1", 2, "", [](A& a, L args) { return a.REFX(a1(args), a2(args)); });
    add("ABS", 1, "", [](A& a, L args) { return a.ABS(a1(args)); });
    add("SUM", 2, "S", [](A& a, L args) { return a.SUM(a1(args), a2(args)); });
    add("SUMBARS", 2, "", [](A& a, L args) { return a.SUMBARS(a1(args), a2(args)); });
    add("MULAR", 2, "S", [](A& a, L args) { return a.MULAR(a1(args), a2(args)); });
}

// Most of these rows carry no marks, so their routines receive the arguments as given and must
// handle plain numbers, lists and missing values themselves.
void FunctionRegistry::addAverages()
{
    add("MA", 2, "", [](A& a, L args) { return a.MA(a1(args), a2(args)); });
    add("WMA", 2, "", [](A& a, L args) { return a.WMA(a1(args), a2(args)); });
    add("XMA", 2, "", [](A& a, L args) { return a.XMA(a1(args), a2(args)); });
    add("TSMA", 2, "S", [](A& a, L args) { return a.TSMA(a1(args), a2(args)); });
    add("HARMEAN", 2, "", [](A& a, L args) { return a.HARMEAN(a1(args), a2(args)); });
    add("TRMA", 2, "", [](A& a, L args) { return a.TRMA(a1(args), a2(args)); });
    add("EMA", 2, "", [](A& a, L args) { return a.EMA(a1(args), a2(args)); });
    // The two dashes are needed to reach the third position, as marks are matched by position.
    // That argument must be a single number, so a list there fails the call.
    add("EMA2", 3, "--N", [](A& a, L args) { return a.EMA2(a1(args), a2(args), a3(args)); });
    add("SMA", 3, "", [](A& a, L args) { return a.SMA(a1(args), a2(args), a3(args)); });
    add("DMA", 2, "", [](A& a, L args) { return a.DMA(a1(args), a2(args)); });
    add("EXPMA", 2, "", [](A& a, L args) { return a.EXPMA(a1(args), a2(args)); });
    add("EXPMEMA", 2, "", [](A& a, L args) { return a.EXPMEMA(a1(args), a2(args)); });
    add("MEMA", 2, "", [](A& a, L args) { return a.MEMA(a1(args), a2(args)); });
    add("AMA", 2, "", [](A& a, L args) { return a.AMA(a1(args), a2(args)); });
    add("TMA", 3, "", [](A& a, L args) { return a.TMA(a1(args), a2(args), a3(args)); });
}

void FunctionRegistry::addStatistics()
{
    // The period is cut before the routine sees it, unlike in the STD and VAR rows below, which
    // mark only the series and pass the second argument unchanged.
    add("AVEDEV", 2, "ST", [](A& a, L args) { return a.AVEDEV(a1(args), a2(args)); });
    add("STD", 2, "S", [](A& a, L args) { return a.STD(a1(args), a2(args)); });
    add("STDDEV", 2, "S", [](A& a, L args) { return a.STDDEV(a1(args), a2(args)); });
    add("STDP", 2, "S", [](A& a, L args) { return a.STDP(a1(args), a2(args)); });
    add("VAR", 2, "S", [](A& a, L args) { return a.VAR(a1(args), a2(args)); });
    add("VARP", 2, "S", [](A& a, L args) { return a.VARP(a1(args), a2(args)); });
    add("DEVSQ", 2, "", [](A& a, L args) { return a.DEVSQ(a1(args), a2(args)); });
    add("SLOPE", 2, "S", [](A& a, L args) { return a.SLOPE(a1(args), a2(args)); });
    add("FORCAST", 2, "S", [](A& a, L args) { return a.FORCAST(a1(args), a2(args)); });
    add("RELATE", 3, "--T", [](A& a, L args) { return a.RELATE(a1(args), a2(args), a3(args)); });
    add("COVAR", 3, "--T", [](A& a, L args) { return a.COVAR(a1(args), a2(args), a3(args)); });
    // 'I' tests the argument and does not cut it, so a value of another kind fails the call, where
    // the 'T' of RELATE and COVAR would cut it.
    add("BETA2", 3, "--I", [](A& a, L args) { return a.BETA2(a1(args), a2(args), a3(args)); });
}

void FunctionRegistry::addZigzag()
{
    // The second argument loses its fraction before the routine runs: 2.5 arrives as 2.
    add("ZIG", 2, "-T", [](A& a, L args) { return a.ZIG(a1(args), a2(args)); });
    add("TROUGHBARS", 3, "STT", [](A& a, L args) { return a.TROUGHBARS(a1(args), a2(args), a3(args)); });
    add("TROUGH", 3, "STT", [](A& a, L args) { return a.TROUGH(a1(args), a2(args), a3(args)); });
    add("PEAKBARS", 3, "STT", [](A& a, L args) { return a.PEAKBARS(a1(args), a2(args), a3(args)); });
    add("PEAK", 3, "STT", [](A& a, L args) { return a.PEAK(a1(args), a2(args), a3(args)); });
    // Takes three integers and no series. The marks are checked first, so toInt is only applied to
    // values already known to be integers.
    add("ZIG2", 3, "III", [](A& a, L args) {
        return a.ZigZagWithHighLow2(a1(args).toInt(), a2(args).toInt(), a3(args).toInt());
    });
    add("SAR", 3, "", [](A& a, L args) { return a.SAR(a1(args), a2(args), a3(args)); });
    add("SARTURN", 3, "", [](A& a, L args) { return a.SARTURN(a1(args), a2(args), a3(args)); });
}

void FunctionRegistry::addExtremes()
{
    add("LLV", 2, "", [](A& a, L args) { return a.LLV(a1(args), a2(args)); });
    add("LV", 2, "", [](A& a, L args) { return a.LV(a1(args), a2(args)); });
    add("LLVBARS", 2, "", [](A& a, L args) { return a.LLVBARS(a1(args), a2(args)); });
    add("HHV", 2, "", [](A& a, L args) { return a.HHV(a1(args), a2(args)); });
    // The minimum of -1 does not make arguments optional here: three marks mean three arguments
    // must be given, the first two of them series. HHBARPOS(A,B) fails in convert.
    add("HHBARPOS", -1, "SS-", [](A& a, L args) { return a.HHBARPOS(a1(args), a2(args), a3(args)); });
    add("LLBARPOS", -1, "SS-", [](A& a, L args) { return a.LLBARPOS(a1(args), a2(args), a3(args)); });
    add("HV", 2, "", [](A& a, L args) { return a.HV(a1(args), a2(args)); });
    add("HHVBARS", 2, "", [](A& a, L args) { return a.HHVBARS(a1(args), a2(args)); });
    add("TOPRANGE", 1, "", [](A& a, L args) { return a.TOPRANGE(a1(args)); });
    add("LOWRANGE", 1, "", [](A& a, L args) { return a.LOWRANGE(a1(args)); });
    // The four FIND rows are the ones that read a fourth argument. They have no marks, so the
    // kinds are left to the routines.
    add("FINDLOW", 4, "", [](A& a, L args) { return a.FINDLOW(a1(args), a2(args), a3(args), a4(args)); });
    add("FINDLOWBARS", 4, "", [](A& a, L args) { return a.FINDLOWBARS(a1(args), a2(args), a3(args), a4(args)); });
    add("FINDHIGH", 4, "", [](A& a, L args) { return a.FINDHIGH(a1(args), a2(args), a3(args), a4(args)); });
    add("FINDHIGHBARS", 4, "", [](A& a, L args) { return a.FINDHIGHBARS(a1(args), a2(args), a3(args), a4(args)); });
    add("HOD", 2, "", [](A& a, L args) { return a.HOD(a1(args), a2(args)); });
    add("LOD", 2, "", [](A& a, L args) { return a.LOD(a1(args), a2(args)); });
}

void FunctionRegistry::addCounting()
{
    add("COUNT", 2, "", [](A& a, L args) { return a.COUNT(a1(args), a2(args)); });
    add("EXIST", 2, "", [](A& a, L args) { return a.EXIST(a1(args), a2(args)); });
    add("EXISTR", 3, "", [](A& a, L args) { return a.EXISTR(a1(args), a2(args), a3(args)); });
    // Both counts must be single numbers, so a series of counts is refused here, whereas COUNT and
    // EXIST pass theirs on unchecked.
    add("LAST", 3, "SNN", [](A& a, L args) { return a.LAST(a1(args), a2(args), a3(args)); });
    add("EVERY", 2, "S", [](A& a, L args) { return a.EVERY(a1(args), a2(args)); });
    add("UPNDAY", 2, "", [](A& a, L args) { return a.UPNDAY(a1(args), a2(args)); });
    add("DOWNNDAY", 2, "", [](A& a, L args) { return a.DOWNNDAY(a1(args), a2(args)); });
    add("NDAY", 3, "", [](A& a, L args) { return a.NDAY(a1(args), a2(args), a3(args)); });
    add("BARSLAST", 1, "S", [](A& a, L args) { return a.BARSLAST(a1(args)); });
    // 'L' is looser than the 'S' of BARSLAST: the list may also hold items that are neither
    // numbers nor empty.
    add("BARSCOUNT", 1, "L", [](A& a, L args) { return a.BARSCOUNT(a1(args)); });
    add("BARSSINCEN", 2, "SD", [](A& a, L args) { return a.BARSSINCEN(a1(args), a2(args)); });
    add("BARSSINCE", 1, "S", [](A& a, L args) { return a.BARSSINCE(a1(args)); });
    add("BARSLASTCOUNT", 1, "", [](A& a, L args) { return a.BARSLASTCOUNT(a1(args)); });
    add("BARSNEXT", 1, "", [](A& a, L args) { return a.BARSNEXT(a1(args)); });
}

void FunctionRegistry::addConditions()
{
    add("CROSS", 2, "", [](A& a, L args) { return a.CROSS(a1(args), a2(args)); });
    add("LONGCROSS", 3, "", [](A& a, L args) { return a.LONGCROSS(a1(args), a2(args), a3(args)); });
    add("ISVALID", 1, "", [](A& a, L args) { return a.ISVALID(a1(args)); });
    // Reuses CROSS with the operands exchanged: CROSSDOWN(A,B) runs CROSS(B,A), while CROSSUP(A,B)
    // runs CROSS(A,B).
    add("CROSSDOWN", 2, "", [](A& a, L args) { return a.CROSS(a2(args), a1(args)); });
    add("CROSSUP", 2, "", [](A& a, L args) { return a.CROSS(a1(args), a2(args)); });
    add("IF", 3, "", [](A& a, L args) { return a.IF(a1(args), a2(args), a3(args)); });
    add("IFF", 3, "", [](A& a, L args) { return a.IF(a1(args), a2(args), a3(args)); });
    add("IFELSE", 3, "", [](A& a, L args) { return a.IF(a1(args), a2(args), a3(args)); });
    // The negated form exchanges the two branches instead of the condition: IFN(C,X,Y) runs
    // IF(C,Y,X).
    add("IFN", 3, "", [](A& a, L args) { return a.IF(a1(args), a3(args), a2(args)); });
    add("NOT", 1, "", [](A& a, L args) { return a.NOT(a1(args)); });
    add("RANGE", 3, "", [](A& a, L args) { return a.RANGE(a1(args), a2(args), a3(args)); });
    add("FILTER", 2, "S", [](A& a, L args) { return a.FILTER(a1(args), a2(args)); });
    add("TFILTER", 3, "SSN", [](A& a, L args) { return a.TFILTER(a1(args), a2(args), a3(args)); });
    add("BACKSET", 2, "", [](A& a, L args) { return a.BACKSET(a1(args), a2(args)); });
    add("BETWEEN", 3, "", [](A& a, L args) { return a.BETWEEN(a1(args), a2(args), a3(args)); });
    add("VALUEWHEN", 2, "", [](A& a, L args) { return a.VALUEWHEN(a1(args), a2(args)); });
    add("ANY", 2, "", [](A& a, L args) { return a.ANY(a1(args), a2(args)); });
    add("ALL", 2, "", [](A& a, L args) { return a.ALL(a1(args), a2(args)); });
    // No routine: after their checks the call has no value.
    add("WARN", -1, "S", [](A&, L) { return Value(); });
    // Despite the minimum of -1, all four arguments must be given: a text, a series or an empty
    // value, then two numbers.
    add("ALERT", -1, "XsNN", [](A&, L) { return Value(); });
}

void FunctionRegistry::addMathematics()
{
    using F = FormulaAlgorithm::Function;
    add("REVERSE", 1, "", [](A& a, L args) { return a.REVERSE(a1(args)); });
    add("MOD", 2, "", [](A& a, L args) { return a.MOD(a1(args), a2(args)); });
    add("POW", 2, "", [](A& a, L args) { return a.POW(a1(args), a2(args)); });
    add("CEILING", 1, "", [](A& a, L args) { return a.CEILING(a1(args)); });
    add("FLOOR", 1, "", [](A& a, L args) { return a.FLOOR(a1(args)); });
    add("FRACPART", 1, "", [](A& a, L args) { return a.FRACPART(a1(args)); });
    add("SIGN", 1, "", [](A& a, L args) { return a.SIGN(a1(args)); });
    add("INTPART", 1, "", [](A& a, L args) { return a.INTPART(a1(args)); });
    add("CONST", 1, "", [](A& a, L args) { return a.CONST(a1(args)); });
    add("ROUND", 1, "", [](A& a, L args) { return a.ROUND(a1(args)); });
    add("ROUND2", 2, "", [](A& a, L args) { return a.ROUND2(a1(args), a2(args)); });
    // From here on the rows pair a minimum of -1 with '-', so the first argument is still required
    // but may be of any kind. Most share Trigonometric, where the enumerator picks the operation;
    // ACOS, ASIN and RAND have routines of their own.
    add("ATAN", -1, "-", [](A& a, L args) { return a.Trigonometric(a1(args), F::Atan); });
    add("ACOS", -1, "-", [](A& a, L args) { return a.ACOS(a1(args)); });
    add("ASIN", -1, "-", [](A& a, L args) { return a.ASIN(a1(args)); });
    add("COS", -1, "-", [](A& a, L args) { return a.Trigonometric(a1(args), F::Cos); });
    add("SIN", -1, "-", [](A& a, L args) { return a.Trigonometric(a1(args), F::Sin); });
    add("TAN", -1, "-", [](A& a, L args) { return a.Trigonometric(a1(args), F::Tan); });
    add("LN", -1, "-", [](A& a, L args) { return a.Trigonometric(a1(args), F::Ln); });
    add("LOG", -1, "-", [](A& a, L args) { return a.Trigonometric(a1(args), F::Log); });
    add("EXP", -1, "-", [](A& a, L args) { return a.Trigonometric(a1(args), F::Exp); });
    add("SQRT", -1, "-", [](A& a, L args) { return a.Trigonometric(a1(args), F::Sqrt); });
    add("RAND", -1, "-", [](A& a, L args) { return a.RAND(a1(args)); });
}

// None of these rows checks the kind of an argument, so a number given where a text is expected
// reaches the routine. The last four, from TESTSKIP on, only insist that the first argument is
// given.
void FunctionRegistry::addTexts()
{
    add("STRCAT", 2, "", [](A& a, L args) { return a.STRCAT(a1(args), a2(args)); });
    add("CON2STR", 2, "", [](A& a, L args) { return a.CON2STR(a1(args), a2(args)); });
    add("VAR2STR", 2, "", [](A& a, L args) { return a.VAR2STR(a1(args), a2(args)); });
    add("VARCAT", 2, "", [](A& a, L args) { return a.VARCAT(a1(args), a2(args)); });
    add("STRSPACE", 1, "", [](A& a, L args) { return a.STRSPACE(a1(args)); });
    add("FINDSTR", 2, "", [](A& a, L args) { return a.FINDSTR(a1(args), a2(args)); });
    add("STRCMP", 2, "", [](A& a, L args) { return a.STRCMP(a1(args), a2(args)); });
    add("STRLEN", 1, "", [](A& a, L args) { return a.STRLEN(a1(args)); });
    add("DTPRICE", 2, "", [](A& a, L args) { return a.DTPRICE(a1(args), a2(args)); });
    add("ZTPRICE", 2, "", [](A& a, L args) { return a.ZTPRICE(a1(args), a2(args)); });
    add("DATETODAY", 1, "", [](A& a, L args) { return a.DATETODAY(a1(args)); });
    add("DAYTODATE", 1, "", [](A& a, L args) { return a.DAYTODATE(a1(args)); });
    add("TIMETOSEC", 1, "", [](A& a, L args) { return a.TIMETOSEC(a1(args)); });
    add("SECTOTIME", 1, "", [](A& a, L args) { return a.SECTOTIME(a1(args)); });
    add("TESTSKIP", -1, "-", [](A& a, L args) { return a.TESTSKIP(a1(args)); });
    add("ALIGNRIGHT", -1, "-", [](A& a, L args) { return a.ALIGNRIGHT(a1(args)); });
    add("TIMETOT0", -1, "-", [](A& a, L args) { return a.TIMETOT0(a1(args)); });
    add("T0TOTIME", -1, "-", [](A& a, L args) { return a.T0TOTIME(a1(args)); });
}

} // namespace formulakit

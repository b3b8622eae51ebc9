// Random token soup and mutated built-in scripts: every run must end (true or false)
// without a crash, a hang or a sanitizer report. Seeds are fixed so failures replay.
#include "fixture.h"

#include "formulakit/builtinformulas.h"
#include "formulakit/customerror.h"
#include "formulakit/formulaalgorithm.h"
#include "formulakit/formulasymboldata.h"

#include <gtest/gtest.h>

#include <random>

using namespace formulakit;

namespace {

// The random-script tests draw from this list and join entries without separators, so neighbours
// can merge: "1" followed by "2.5" becomes the number 12.5. Brackets, commas and blanks appear
// twice, which doubles their odds. Adding, removing or moving an entry changes the scripts that a
// fixed seed produces.
const std::vector<QString>& tokens()
{
    static const std::vector<QString> t = {
        "C", "O", "H", "L", "V", "CLOSE", "X", "Y", "N", "A1", "BARPOS", "DRAWNULL", "TOTALBARSCOUNT", "DATE",
        "COLORRED", "COLOR12", "COLORXYZXYZ", "RGBX00FF00", "DRAWABOVE", "POINTDOT", "STEPLINE", "FONTSIZE",
        "FONTSIZE12", "LINETHICK2", "ALIGN1", "NODRAW", "true", "收盘价", "CLOSE#DAY", "A#", "MACD", "IFC", "IF",
        "MA", "REF", "REFX", "MAX", "MIN", "ABS", "FOO", "DRAWICON", "ICON", "TIPICON", "DRAWLINE", "DRAWLINE0",
        "DRAWLINE1", "POLYLINE", "PARTLINE", "DRAWCOLORLINE", "DRAWSL", "HORLINE", "VERTLINE", "STICKLINE",
        "DRAWTEXT", "DRAWTEXTS", "DRAWNUMBER", "DRAWTEXTABS", "DRAWHORLINE_PRICE", "DRAWHORLINE_PRICEANDNUM",
        "DRAWHORLINE_PRICEANDNUM1", "DRAWKLINE", "DRAWKLINE_IF", "DRAWOVERLAYKLINE", "DRAWCOLORKLINE", "CKLINE",
        "DRAWRECTS", "DRAWRECTS1", "DRAWRECTREL", "DRAWGBK", "DRAWGBK2", "DRAWGBK_DIV", "BACKGROUND", "RGB",
        "RGBA", "UPCOLOR", "XMOVE", "FIRSTDRAW", "SOUND", "DRAWOVERLAYLINE", "FILLRGN", "DRAWTEXT_LINE",
        "0", "1", "2.5", "-1", "1e3", "0xFF", "1e400", "0x", ".5", "5.", "99999999999999999999", "0x7FFFFFFFFFFFFFFF",
        "'ICO1'", "'ICO31'", "'ICOX'", "\"TOP\"", "'a.b'", "'x$y'", "'5'", "''", "'", "\"",
        "(", ")", "(", ")", ",", ",", ";", ":", ":=", "+", "-", "*", "/", "%", "^", "&", "|", "&&", "||", "AND",
        "OR", "=", "==", "!=", "<>", "<", ">", "<=", ">=", ".", "!", "#", "[", "]", "{", "}", "\\", " ", " ",
        "\n", "\r\n", "//c\n", "{c}", "\t", QString(QChar(0xD800)), QStringLiteral("😀"), QStringLiteral("𠀀"),
        QStringLiteral("，"), QString(QChar(0x3000))};
    return t;
}

// Results are not compared, because random input has no known answer. What must hold is that the
// status is back at 0 after success and failure alike, and that a failed run carries an error
// text.
void expectRunEnds(const QString& script, const std::vector<HistoryData>& bars, const ordered_json& args)
{
    const test::RunResult r = test::run(script, bars, args);
    EXPECT_EQ(r.statusAfter, 0);
    if (!r.ok) {
        EXPECT_FALSE(r.error.isEmpty());
    }
}

// Prices climb by 0.5 and drop back every seventh bar: base is 10 at i = 0, 13 at i = 6 and 10
// again at i = 7. Times are 300 seconds apart and the last field counts from 1. With n = 0 the
// history is empty.
std::vector<HistoryData> bars(size_t n)
{
    std::vector<HistoryData> out;
    for (size_t i = 0; i < n; ++i) {
        const double base = 10 + double(i % 7) * 0.5;
        out.emplace_back(base + 0.2, base + 1, base - 1, base, 100, 1704418200 + qint64(i) * 300, qint64(i + 1));
    }
    return out;
}

TEST(Fuzz, TokenSoup)
{
    std::mt19937 rng(20261215);
    const auto& t = tokens();
    // The distribution includes both ends, hence size() - 1. The standard fixes the output of
    // mt19937 but not how a distribution maps it, so the seed repeats these scripts only with the
    // same standard library.
    std::uniform_int_distribution<size_t> pick(0, t.size() - 1);
    std::uniform_int_distribution<int> len(1, 40);
    const auto b = bars(12);
    const ordered_json args = ordered_json::parse(R"([{"Name":"N","Value":3},{"Name":"X","Value":1.5}])");
    for (int run = 0; run < 4000; ++run) {
        QString script;
        const int n = len(rng);
        for (int k = 0; k < n; ++k) script += t[pick(rng)];
        // Attaches the script to a failure raised further down in this pass. A lone surrogate has
        // no UTF-8 form, so the printed text may differ from the script at that spot.
        SCOPED_TRACE(script.toStdString());
        // Every fifth run gets no bars at all, so scripts also meet an empty history.
        expectRunEnds(script, run % 5 == 0 ? std::vector<HistoryData>{} : b, args);
        // The checks above do not stop the test by themselves; leaving here keeps the first
        // failing script from being buried under later ones.
        if (HasFailure()) return;
    }
}

TEST(Fuzz, MutatedBuiltinScripts)
{
    std::mt19937 rng(7);
    const std::vector<ordered_json> defs = {epiDefinition(), pglDefinition(), pinbarDefinition()};
    const auto& t = tokens();
    const auto b = bars(25);
    for (int run = 0; run < 3000; ++run) {
        const ordered_json& def = defs[size_t(run) % defs.size()];
        QString script = QString::fromStdString(def["Script"].get<std::string>());
        const int ops = 1 + int(rng() % 4);
        // An earlier removal can empty the script, and the modulo by its size below would then
        // divide by zero.
        for (int k = 0; k < ops && !script.isEmpty(); ++k) {
            const qsizetype at = qsizetype(rng() % size_t(script.size()));
            // The span may reach past the end of the script; remove and mid both stop at the last
            // character.
            const qsizetype span = qsizetype(1 + rng() % 8);
            // Four edits with equal odds: delete a stretch, insert a token, double a stretch,
            // overwrite one UTF-16 unit. Doubling "ABCD" at 1 with span 2 gives "ABCBCD".
            // Overwriting takes a token's first unit, which for an emoji is half a surrogate pair.
            switch (rng() % 4) {
            case 0: script.remove(at, span); break;
            case 1: script.insert(at, t[rng() % t.size()]); break;
            case 2: script.insert(at, script.mid(at, span)); break;
            default: script[at] = t[rng() % t.size()].isEmpty() ? QChar(' ') : t[rng() % t.size()].at(0); break;
            }
        }
        ordered_json args = def["Args"];
        // Gives -5 to 34, so zero and negative arguments occur. The cast to int comes before the
        // subtraction because the generator's result is unsigned.
        if (run % 3 == 0) args[0]["Value"] = int(rng() % 40) - 5;
        SCOPED_TRACE(script.toStdString());
        // Every seventh run has only zero to two bars, too few for most look-back windows to fill.
        expectRunEnds(script, run % 7 == 0 ? bars(rng() % 3) : b, args);
        if (HasFailure()) return;
    }
}

// A random value of any kind the library may meet: numbers of both kinds at their edges,
// texts, truth values, no value, series with gaps and NaN, lists of texts and truth values.
Value randomValue(std::mt19937& rng)
{
    // Captures the engine by reference so that each draw advances the caller's sequence; a copy
    // would repeat the same values. n must not be 0.
    const auto pick = [&rng](size_t n) { return size_t(rng() % n); };
    // Includes a value too wide for 32 bits and both 64-bit limits, where adding one or changing
    // the sign can overflow.
    const qint64 ints[] = {0, 1, 2, 3, -1, -7, 5, 1099511627776, std::numeric_limits<qint64>::max(),
                           std::numeric_limits<qint64>::min()};
    const double reals[] = {0.0, -0.0, 0.5, 1.0, 2.5, -3.7, 3.0, 1e18, 1e300, -1e300, 1e-300, std::nan(""),
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    const char* texts[] = {"", "a", "3", "12.5", "价格", "x$y"};
    // Out of ten draws, four on average make a series, two a real, and one each an integer, a
    // text, a list, and either true or an absent value.
    switch (pick(10)) {
    case 0: return Value(ints[pick(std::size(ints))]);
    case 1: case 2: return Value(reals[pick(std::size(reals))]);
    case 3: return Value(QString::fromUtf8(texts[pick(std::size(texts))]));
    case 4: return pick(2) ? Value(true) : Value();
    case 5: {
        // Zero to seven items that start out absent; the default branch below leaves them so.
        List items(pick(8));
        for (Value& v : items) {
            switch (pick(4)) {
            case 0: v = Value(QString::fromUtf8(texts[pick(std::size(texts))])); break;
            case 1: v = Value(pick(2) == 0); break;
            case 2: v = Value(reals[pick(std::size(reals))]); break;
            default: break;
            }
        }
        return Value::list(std::move(items));
    }
    default: {
        // A quarter of the series have 0 to 2 items, the rest 12 to 31. The calling test uses 12
        // bars, so lengths fall below, on and above the bar count.
        SeriesPtr s = Series::make(pick(4) == 0 ? pick(3) : 12 + pick(20));
        for (size_t i = 0; i < s->size(); ++i) {
            // Case 0 leaves the item unset. Half of the items are ordinary prices from 10 to 19.75
            // in steps of 0.25, and integers and reals mix within one series.
            switch (pick(8)) {
            case 0: break;
            case 1: s->setInt(i, ints[pick(std::size(ints))]); break;
            case 2: s->setReal(i, reals[pick(std::size(reals))]); break;
            case 3: s->setInt(i, qint64(pick(3))); break;
            default: s->setReal(i, 10 + double(pick(40)) / 4); break;
            }
        }
        return Value(s);
    }
    }
}

TEST(Fuzz, EveryLibraryFunctionWithRandomArguments)
{
    std::mt19937 rng(20261216);
    auto b = bars(12);
    FormulaOption option = FormulaOption::fromHistoryData(b, 2, 5, "X", ordered_json::array());
    // Option, symbols and library are linked by pointers, so they are declared in this order and
    // destroyed in reverse.
    FormulaSymbolData symbols(&option, {});
    ErrorHandler errors;
    FormulaAlgorithm lib(&symbols, &errors);
    const Value node = makeMap({{"Marker", makeMap({{"Line", qint64(1)}, {"Column", qint64(0)}, {"Index", qint64(2)}})}});
    // Walks the registry itself, so a newly registered function is covered without a change here.
    for (const FunctionRegistry::Row& row : FunctionRegistry::instance().rows()) {
        SCOPED_TRACE(row.name.toStdString());
        for (int call = 0; call < 400; ++call) {
            // Zero to five arguments regardless of what the function expects, so wrong counts are
            // tried as well as wrong kinds.
            List args(rng() % 6);
            for (Value& a : args) a = randomValue(rng);
            // CustomError and FormulaFailure are the accepted ways to refuse arguments and must be
            // caught before the general handler, which counts as a failure. Converting the result
            // to JSON inside the block also walks through the returned value.
            try {
                const Value out = lib.CallFunction(row.name, args, node);
                (void)out.toJson();
            } catch (const CustomError&) {
            } catch (const FormulaFailure&) {
            } catch (const std::exception& e) {
                ADD_FAILURE() << "escaped: " << e.what();
                return;
            }
        }
    }
}

// Here calls pass through the whole script run, so arguments come from evaluated expressions
// instead of ready-made values. Functions are picked at random, so one run need not reach them
// all.
TEST(Fuzz, LibraryCallsInScripts)
{
    std::mt19937 rng(99);
    const char* operands[] = {"C", "O", "H", "L", "V", "C>O", "BARPOS", "DRAWNULL", "N", "X", "1", "0", "-1", "2.5", "0x3",
                              "1e19", "1e400", "'a'", "''", "NULL", "C-REF(C,1)", "MA(C,3)", "0x7FFFFFFFFFFFFFFF"};
    const auto& rows = FunctionRegistry::instance().rows();
    const auto b = bars(25);
    const ordered_json args = ordered_json::parse(R"([{"Name":"N","Value":3},{"Name":"X","Value":1.5}])");
    for (int run = 0; run < 3000; ++run) {
        const FunctionRegistry::Row& row = rows[rng() % rows.size()];
        QStringList list;
        for (int k = int(rng() % 6); k > 0; --k) list << QString::fromLatin1(operands[rng() % std::size(operands)]);
        // For a row named MA with operands C and 3 this builds "A:MA(C,3);". With no operands the
        // brackets stay empty.
        const QString script = QStringLiteral("A:") + row.name + QLatin1Char('(') + list.join(QLatin1Char(',')) + QStringLiteral(");");
        SCOPED_TRACE(script.toStdString());
        expectRunEnds(script, run % 9 == 0 ? bars(rng() % 3) : b, args);
        if (HasFailure()) return;
    }
}

} // namespace

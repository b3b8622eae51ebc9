// Random token soup and mutated built-in scripts: every run must end (true or false)
// without a crash, a hang or a sanitizer report. Seeds are fixed so failures replay.
#include "fixture.h"

#include "formulakit/builtinformulas.h"

#include <gtest/gtest.h>

#include <random>

using namespace formulakit;

namespace {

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

void expectRunEnds(const QString& script, const std::vector<HistoryData>& bars, const ordered_json& args)
{
    const test::RunResult r = test::run(script, bars, args);
    EXPECT_EQ(r.statusAfter, 0);
    if (!r.ok) {
        EXPECT_FALSE(r.error.isEmpty());
    }
}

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
    std::uniform_int_distribution<size_t> pick(0, t.size() - 1);
    std::uniform_int_distribution<int> len(1, 40);
    const auto b = bars(12);
    const ordered_json args = ordered_json::parse(R"([{"Name":"N","Value":3},{"Name":"X","Value":1.5}])");
    for (int run = 0; run < 4000; ++run) {
        QString script;
        const int n = len(rng);
        for (int k = 0; k < n; ++k) script += t[pick(rng)];
        SCOPED_TRACE(script.toStdString());
        expectRunEnds(script, run % 5 == 0 ? std::vector<HistoryData>{} : b, args);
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
        for (int k = 0; k < ops && !script.isEmpty(); ++k) {
            const qsizetype at = qsizetype(rng() % size_t(script.size()));
            const qsizetype span = qsizetype(1 + rng() % 8);
            switch (rng() % 4) {
            case 0: script.remove(at, span); break;
            case 1: script.insert(at, t[rng() % t.size()]); break;
            case 2: script.insert(at, script.mid(at, span)); break;
            default: script[at] = t[rng() % t.size()].isEmpty() ? QChar(' ') : t[rng() % t.size()].at(0); break;
            }
        }
        ordered_json args = def["Args"];
        if (run % 3 == 0) args[0]["Value"] = int(rng() % 40) - 5;
        SCOPED_TRACE(script.toStdString());
        expectRunEnds(script, run % 7 == 0 ? bars(rng() % 3) : b, args);
        if (HasFailure()) return;
    }
}

} // namespace

/*
 * Runs the three built-in candlestick formulas over small hand-made price runs and checks which
 * bars their drawing records mark. makeBars() turns prices into numbered bars, runDefinition()
 * feeds a definition's script and arguments to the shared runner, and marked() reduces a per-bar
 * list to the indexes that hold a value. A last test feeds the runner deeply nested scripts, on
 * both sides of the parser's limit.
 */
#include "fixture.h"

#include "formulakit/builtinformulas.h"
#include "testenv.h"

#include <gtest/gtest.h>

using namespace formulakit;

namespace {

struct Bar { double o, h, l, c; };

std::vector<HistoryData> makeBars(const std::vector<Bar>& rows)
{
    std::vector<HistoryData> bars;
    qint64 t = 1704418200;
    // HistoryData takes close, high, low, open, the reverse of Bar at both ends. Bars are 300
    // seconds apart and numbered from 1, so index 19 is bar number 20.
    for (size_t i = 0; i < rows.size(); ++i, t += 300)
        bars.emplace_back(rows[i].c, rows[i].h, rows[i].l, rows[i].o, 1000, t, qint64(i + 1));
    return bars;
}

test::RunResult runDefinition(const ordered_json& def, const std::vector<HistoryData>& bars)
{
    return test::run(QString::fromStdString(def["Script"].get<std::string>()), bars, def["Args"], 2, 5);
}

// Indexes of the present cells of a per-bar list.
std::vector<size_t> marked(const ordered_json& cells)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < cells.size(); ++i)
        if (!cells[i].is_null()) out.push_back(i);
    return out;
}

TEST(BuiltinFormulas, ScriptsAreVerbatim)
{
    auto length = [](const ordered_json& d) { return QString::fromStdString(d["Script"].get<std::string>()).size(); };
    // Lengths count QString units, so a Chinese character counts as one and not as its three UTF-8
    // bytes.
    EXPECT_EQ(length(epiDefinition()), 764);
    EXPECT_EQ(length(pglDefinition()), 264);
    EXPECT_EQ(length(pinbarDefinition()), 621);
    EXPECT_EQ(pinbarDefinition()["Args"].dump(),
              R"([{"Name":"N","Value":14},{"Name":"SHORT","Value":20},{"Name":"LONG","Value":66},{"Name":"PinBar前一根K线","Value":2,"Type":1},{"Name":"PinBar当前K线","Value":2,"Type":1}])");

    ordered_json first = epiDefinition();
    // Changing the returned definition must not reach later calls; InsideBarMarksChildOrMother
    // edits its own copy in the same way.
    first["Args"][0]["Value"] = 99;
    EXPECT_EQ(epiDefinition()["Args"][0]["Value"], 14);
}

TEST(BuiltinFormulas, PinbarMarksAnUpperPin)
{
    testkit::ScopedTimeZone tz("Asia/Shanghai");
    std::vector<Bar> rows(19, Bar{10, 10.3, 9.9, 10.2});
    // The body is 0.1 and the upper shadow 12 - 10.1 = 1.9 of a range of 2.05, a clear upper pin
    // after 19 identical bars.
    rows.push_back({10, 12, 9.95, 10.1});
    const auto r = runDefinition(pinbarDefinition(), makeBars(rows));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.outputs.size(), 2u);
    EXPECT_EQ(r.outputs[0]["IsDrawAbove"], true);
    EXPECT_EQ(r.outputs[0]["Draw"]["Icon"]["Symbol"], "▼");
    EXPECT_EQ(marked(r.outputs[0]["Draw"]["DrawData"]), std::vector<size_t>{19});
    // The cell holds the price at which the icon is drawn, here the bar's high; the engulfing test
    // below finds the low, 9.85, in its place.
    EXPECT_EQ(r.outputs[0]["Draw"]["DrawData"][19], 12.0);
    EXPECT_EQ(r.outputs[1]["Draw"]["Icon"]["Symbol"], "▲");
    EXPECT_TRUE(marked(r.outputs[1]["Draw"]["DrawData"]).empty());
    // The key is left out of the record for marks below the bar, not written as false.
    EXPECT_EQ(r.outputs[1].contains("IsDrawAbove"), false);
}

TEST(BuiltinFormulas, EngulfingMarksBothBars)
{
    testkit::ScopedTimeZone tz("Asia/Shanghai");
    std::vector<Bar> rows(18, Bar{10, 10.2, 9.9, 10.1});
    rows.push_back({10.1, 10.15, 9.95, 10.0});
    // Opens at 9.9, under the previous close of 10.0, and closes at 10.5, over its open of 10.1,
    // so this rising body covers the falling one before it.
    rows.push_back({9.9, 10.55, 9.85, 10.5});
    const auto r = runDefinition(epiDefinition(), makeBars(rows));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.outputs.size(), 2u);
    EXPECT_EQ(r.outputs[0]["Draw"]["Icon"]["Symbol"], "↑");
    EXPECT_EQ(marked(r.outputs[0]["Draw"]["DrawData"]), (std::vector<size_t>{18, 19}));
    EXPECT_EQ(r.outputs[0]["Draw"]["DrawData"][19], 9.85);
    EXPECT_EQ(r.outputs[1]["Color"], "COLORGREEN");
    EXPECT_TRUE(marked(r.outputs[1]["Draw"]["DrawData"]).empty());
}

TEST(BuiltinFormulas, InsideBarMarksChildOrMother)
{
    testkit::ScopedTimeZone tz("Asia/Shanghai");
    std::vector<Bar> rows;
    // Eighteen slowly rising bars, each 0.05 above the last, lead up to the pair. The mother bar
    // then spans 9 to 11 and the child 9.2 to 10.8, wholly inside it.
    for (int i = 0; i < 18; ++i) rows.push_back({9 + 0.05 * i, 9.2 + 0.05 * i, 9 + 0.05 * i, 9.1 + 0.05 * i});
    rows.push_back({9.5, 11, 9, 10.5});
    rows.push_back({10, 10.8, 9.2, 10.5});
    ordered_json def = pglDefinition();
    auto r = runDefinition(def, makeBars(rows));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.outputs.size(), 2u);
    // This formula's DrawData is an object, with the per-bar list under "Data" beside a "Count",
    // where the other two have the list itself.
    EXPECT_EQ(marked(r.outputs[0]["Draw"]["DrawData"]["Data"]), std::vector<size_t>{19});
    EXPECT_EQ(r.outputs[0]["Draw"]["DrawData"]["Data"][19], 10.8);
    EXPECT_EQ(r.outputs[1]["Draw"]["DrawData"]["Data"][19], 9.2);
    EXPECT_EQ(r.outputs[1]["Draw"]["DrawData"]["Count"], 4);

    def["Args"][2]["Value"] = 1; // mother bar
    r = runDefinition(def, makeBars(rows));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The mother bar's mark is added to the child's and does not replace it.
    EXPECT_EQ(marked(r.outputs[0]["Draw"]["DrawData"]["Data"]), (std::vector<size_t>{18, 19}));
}

// Callers can rely on two records of the same type even when no bar is marked; the lists are then
// merely empty of values.
TEST(BuiltinFormulas, NoPatternStillGivesTwoRecords)
{
    for (const ordered_json& def : {epiDefinition(), pglDefinition(), pinbarDefinition()}) {
        const auto r = runDefinition(def, makeBars(std::vector<Bar>(30, Bar{10, 10.2, 9.8, 10.1})));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(r.outputs.size(), 2u);
        for (const auto& rec : r.outputs) EXPECT_EQ(rec["Type"], 1);
    }
    // Fewer bars than the average needs, and no bars at all.
    for (size_t n : {0u, 1u, 3u}) {
        const auto r = runDefinition(pinbarDefinition(), makeBars(std::vector<Bar>(n, Bar{10, 11, 9, 10.5})));
        EXPECT_TRUE(r.ok) << n << ": " << r.error.toStdString();
    }
}

} // namespace

namespace {

// Scripts nested close to the parser's limit still run: the executor's recursion follows
// the tree, whose depth the parser bounds.
TEST(RunEntry, DeepButAllowedNestingRuns)
{
    const auto bars = test::sixBars();
    // An even number of minus signs cancels out, so the first value must still be the close of the
    // first bar, 10.0.
    const QString unary = QStringLiteral("X:") + QString(150, QLatin1Char('-')) + QStringLiteral("C;");
    auto r = test::run(unary, bars);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.outputs[0]["Data"][0], 10.0);

    const QString calls = QStringLiteral("X:") + QStringLiteral("ABS(").repeated(60) + QStringLiteral("C")
        + QString(60, QLatin1Char(')')) + QStringLiteral(";");
    r = test::run(calls, bars);
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    // Past the limit the script has to come back as an ordinary compile error, before the executor
    // gets to recurse over it.
    const QString tooDeep = QStringLiteral("X:") + QStringLiteral("ABS(").repeated(500) + QStringLiteral("C")
        + QString(500, QLatin1Char(')')) + QStringLiteral(";");
    r = test::run(tooDeep, bars);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("脚本编译错误:"))) << r.error.toStdString();
}

} // namespace

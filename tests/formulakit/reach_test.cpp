// How far a script reaches, and that a run over the tail window it names gives the whole
// run's values on every bar whose reach lies inside the window.
#include "fixture.h"

#include "formulakit/builtinformulas.h"
#include "formulakit/formulareach.h"

#include <gtest/gtest.h>

#include <random>

using namespace formulakit;

namespace {

// Makes the array of Name and Value objects that scriptReach takes beside a script. Each value is
// stored as a double, so N arrives as 14.0.
ordered_json argsOf(std::initializer_list<std::pair<const char*, double>> named)
{
    ordered_json out = ordered_json::array();
    for (const auto& [name, value] : named)
        out.push_back({{"Name", name}, {"Value", value}});
    return out;
}

// One script and the reach expected of it; std::nullopt stands for a script whose reach has no
// fixed bound or can't be told.
struct ReachRow {
    const char* name;
    const char* script;
    std::optional<ScriptReach> reach;
};

TEST(ScriptReach, BoundedOnlyWhereEveryPartIs)
{
    const ordered_json args = argsOf({{"N", 14}, {"M", 3}});
    // Shifts in a chain add up: A reads 2 back and B reads A at M=3, giving 5. MA over N=14 reads
    // 13 back, and the REF inside it one more, giving 14. Separate statements take the larger
    // reach on each side. In the row with A assigned twice, B still reads the first A, so the
    // answer is the 9 of the second statement, not 10.
    const std::vector<ReachRow> rows = {
        {"prices only", "X:=H-L; DRAWICON(X>1,H,'ICO1');", ScriptReach{0, 0}},
        {"fixed shifts add up", "A:=REF(C,2); B:=REF(A,M);", ScriptReach{5, 0}},
        {"a mean of N reads N-1 back", "ATR:=MA(REF(C,1),N);", ScriptReach{14, 0}},
        {"a look ahead", "T:=C>O; T1:=IF(REFX(T,1),1,T);", ScriptReach{0, 1}},
        {"widest statement wins", "A:=REF(C,3); B:=REFX(C,2); DRAWICON(A>B,L,'ICO2'),DRAWABOVE,COLORRED;",
         ScriptReach{3, 2}},
        {"a variable keeps its first value", "A:=C; A:=REF(C,9); B:=REF(A,1);", ScriptReach{9, 0}},
        {"recursive average", "E:=EMA(C,5);", std::nullopt},
        {"count since the first bar", "B:=BARSCOUNT(C);", std::nullopt},
        {"a shift by a series", "R:=REF(C,BARSLAST(C>O));", std::nullopt},
        {"an unknown name", "X:=C+SOMETHING;", std::nullopt},
        {"a price named again", "C:=REF(O,1); X:=C;", std::nullopt},
        {"an argument named again", "N:=100; X:=MA(C,N);", std::nullopt},
        {"a mean of no length", "X:=MA(C,0);", std::nullopt},
        {"does not parse", "X:=(C+;", std::nullopt},
    };
    for (const ReachRow& row : rows)
        EXPECT_EQ(scriptReach(QString::fromUtf8(row.script), args), row.reach) << row.name;
}

// Makes n bars from a seeded generator, so a given seed repeats the same prices within a build.
// Each bar opens at the previous bar's final price.
std::vector<HistoryData> walk(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0.0, 1.5);
    std::uniform_real_distribution<double> wick(0.0, 2.0);
    std::uniform_real_distribution<double> roll(0.0, 1.0);
    std::vector<HistoryData> bars;
    double price = 2000;
    for (int i = 0; i < n; ++i) {
        const double open = price;
        price += roll(rng) < 0.2 ? -(price - open) * 2 - 3 * step(rng) : step(rng);
        // About one bar in five gets a long upper wick and almost no lower one: a body of 2 gives
        // an upper wick of 7 and a lower one of 0.05. Without such bars a pattern script might
        // mark nothing.
        const bool pin = roll(rng) < 0.2;
        const double body = std::abs(price - open);
        const double high = std::max(open, price) + (pin ? body * 3 + 1 : wick(rng));
        const double low = std::min(open, price) - (pin ? 0.05 : wick(rng));
        // The final price goes first and the open fourth; swapping them would still compile, as
        // both are doubles.
        bars.emplace_back(price, high, low, open, 1000 + i % 7, 1'700'000'000 + i * 300, i + 1);
    }
    return bars;
}

// The per-bar cells of every output record.
std::vector<ordered_json> cellsOf(const ordered_json& outputs)
{
    std::vector<ordered_json> out;
    for (const ordered_json& r : outputs) {
        const ordered_json& d = r["Draw"]["DrawData"];
        out.push_back(d.is_object() ? d["Data"] : d);
    }
    return out;
}

class TailWindowEqualsWholeRun : public ::testing::TestWithParam<std::pair<const char*, ordered_json (*)()>> {};

TEST_P(TailWindowEqualsWholeRun, OnEveryBarWithItsReachInside)
{
    const ordered_json def = GetParam().second();
    const QString script = QString::fromStdString(def["Script"].get<std::string>());
    const std::optional<ScriptReach> reach = scriptReach(script, def["Args"]);
    ASSERT_TRUE(reach);
    // The smallest window that holds one bar with its full reach: back 14 and ahead 1 give 16
    // bars.
    const size_t window = size_t(reach->back + reach->ahead + 1);
    int marks = 0;
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::vector<HistoryData> bars = walk(400, seed);
        const test::RunResult whole = test::run(script, bars, def["Args"]);
        ASSERT_TRUE(whole.ok) << whole.error.toStdString();
        const std::vector<ordered_json> all = cellsOf(whole.outputs);
        // Windows ending on every bar of the last stretch.
        for (size_t end = 300; end <= bars.size(); end += 7) {
            // Unsigned subtraction: the window must not exceed 300, the smallest end, or this
            // wraps.
            const size_t from = end - window;
            std::vector<HistoryData> part(bars.begin() + qint64(from), bars.begin() + qint64(end));
            const test::RunResult tail = test::run(script, part, def["Args"]);
            ASSERT_TRUE(tail.ok);
            const std::vector<ordered_json> got = cellsOf(tail.outputs);
            ASSERT_EQ(got.size(), all.size());
            // The whole run's values at the window's end see no bars past it either.
            const test::RunResult upTo =
                test::run(script, std::vector<HistoryData>(bars.begin(), bars.begin() + qint64(end)), def["Args"]);
            const std::vector<ordered_json> want = cellsOf(upTo.outputs);
            for (size_t r = 0; r < got.size(); ++r)
                for (size_t j = from + size_t(reach->back); j < end; ++j) {
                    ASSERT_EQ(got[r][j - from], want[r][j]) << "seed " << seed << " end " << end << " bar " << j;
                    // Two nulls also compare equal, so cells with a value are counted to show that
                    // the comparison had something to compare.
                    marks += want[r][j].is_null() ? 0 : 1;
                }
        }
    }
    EXPECT_GT(marks, 0) << "no bar was ever marked";
}

INSTANTIATE_TEST_SUITE_P(Builtin, TailWindowEqualsWholeRun,
                         ::testing::Values(std::make_pair("PinBar", &pinbarDefinition),
                                           std::make_pair("Pgl", &pglDefinition),
                                           std::make_pair("Epi", &epiDefinition)),
                         [](const auto& info) { return std::string(info.param.first); });

} // namespace

// The three built-in pattern scripts (pin bar, PGL, EPI) over 100,000 bars and one shared
// set of input rows, as the chart runs them on a long history taken at once; beside them, in
// the same run, the same three rules as plain loops over the same rows (the partner), whose
// marks must be the scripts' marks. Second argument: all three (3), or one script alone.
#include "formulakit/builtinformulas.h"
#include "formulakit/formulacompiler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>

using namespace formulakit;

namespace {

// Shadows of random length and small gaps between bars: with shadows of one length above and
// below no bar is a pin bar, so that script would run without marking anything.
SharedHistory walkRows(qsizetype n)
{
    std::mt19937 rng(5);
    std::normal_distribution<double> step(0.0, 1.5);
    std::exponential_distribution<double> wick(1.0);
    std::normal_distribution<double> gap(0.0, 0.3);
    auto bars = std::make_shared<std::vector<HistoryData>>();
    bars->reserve(size_t(n));
    double price = 2000;
    for (qsizetype i = 0; i < n; ++i) {
        const double open = price + gap(rng), close = open + step(rng);
        const double high = std::max(open, close) + wick(rng), low = std::min(open, close) - wick(rng);
        bars->emplace_back(close, high, low, open, 1000, 1600000000 + i * 60, i + 1);
        price = close;
    }
    return bars;
}

// Marks and a checksum over every numeric item of the records' drawings.
struct Tally {
    size_t marks = 0;
    double sum = 0;
};

void tally(const List& records, Tally& t)
{
    for (const Value& rec : records) {
        const Value draw = rec.fields().get(QStringLiteral("Draw"));
        if (!draw.isMap()) continue;
        Value data = draw.fields().get(QStringLiteral("DrawData"));
        if (data.isMap()) data = data.fields().get(QStringLiteral("Data"));
        if (const Series* s = data.series())
            for (size_t i = 0; i < s->size(); ++i)
                if (s->present(i)) {
                    ++t.marks;
                    t.sum += s->number(i);
                }
    }
}

// The three rules with their default arguments (N 14; pin bar SHORT 20, LONG 66, either
// candle; PGL at the child bar; EPI body share 50), bar i against bar i-1, the average true
// range over the 14 bars up to i from bar 1 on. Answers the marks the scripts' drawings hold.
// The range is a plain running sum where the script's MA carries its rounding apart: on
// these bars no comparison falls within that difference, and the count check says so.
size_t plainMarks(const std::vector<HistoryData>& bars, std::vector<double>& atr)
{
    const size_t n = bars.size(), p = 14;
    atr.assign(n, std::nan(""));
    double sum = 0;
    std::vector<double> mtr(n, 0.0);
    for (size_t i = 1; i < n; ++i) {
        const HistoryData &b = bars[i], &a = bars[i - 1];
        mtr[i] = std::max(std::max(b.High - b.Low, std::fabs(a.Close - b.High)), std::fabs(a.Close - b.Low));
        sum += mtr[i];
        if (i > p) sum -= mtr[i - p];
        if (i >= p) atr[i] = sum / double(p);
    }
    size_t marks = 0;
    std::vector<char> t1(n, 0), t2(n, 0);
    for (size_t i = p; i < n; ++i) {
        const HistoryData &b = bars[i], &a = bars[i - 1];
        const double gao = b.High - b.Low;
        // Pin bar: a mark above or below.
        const double down = b.Close > b.Open ? b.Open - b.Low : b.Close - b.Low;
        const double up = b.Close > b.Open ? b.High - b.Close : b.High - b.Open;
        const bool pin = gao > atr[i] && std::min(down, up) < gao * (20 / 100.0) && std::max(down, up) > gao * (66 / 100.0)
            && down >= 0 && up >= 0;
        marks += pin && up != down;
        // PGL: two lines, each marked on the bar.
        marks += 2 * size_t(b.Low >= a.Low && a.High >= b.High && gao >= atr[i]);
        // EPI: engulfing either way, marked on the bar and the one before it.
        const double rc = (b.High - b.Low) * 0.05;
        const double fopen = b.Close > b.Open ? b.Open - rc : b.Open + rc;
        const double fclose = b.Open > b.Close ? b.Close - rc : b.Close + rc;
        const double vv = std::max(b.High, a.High) - std::min(b.Low, a.Low);
        const double body = std::fabs(b.Open - b.Close), body1 = std::fabs(a.Open - a.Close);
        const bool common = vv >= atr[i] && a.Low > b.Low - rc && b.High + rc > a.High && body * 0.95 > body1
            && body > vv * 50 / 100;
        t1[i] = common && b.Close > b.Open && a.Close < a.Open && fopen <= a.Close && fclose >= a.Open;
        t2[i] = common && b.Close < b.Open && a.Close > a.Open && fclose <= a.Open && fopen >= a.Close;
    }
    // A mark on the bar before the first with a range too (IF takes 1 there).
    for (size_t i = p - 1; i < n; ++i) {
        const size_t next = std::min(i + 1, n - 1);
        marks += size_t(t1[next] || t1[i]) + size_t(t2[next] || t2[i]);
    }
    return marks;
}

size_t plainMarks(const std::vector<HistoryData>& bars)
{
    std::vector<double> atr;
    return plainMarks(bars, atr);
}

} // namespace

static void BM_PatternScripts(benchmark::State& state)
{
    const SharedHistory rows = walkRows(qsizetype(state.range(0)));
    const ordered_json defs[] = {pinbarDefinition(), pglDefinition(), epiDefinition()};
    Tally t;
    size_t perScript[3] = {};
    for (auto _ : state) {
        t = {};
        for (int k = 0; k < 3; ++k) {
            if (state.range(1) < 3 && k != state.range(1)) continue;
            const size_t before = t.marks;
            const ordered_json& def = defs[k];
            FormulaOption option = FormulaOption::fromSharedHistory(rows, 2, 5, QStringLiteral("600000.SH"), def["Args"]);
            FormulaCompiler::executeRecords(
                QString::fromStdString(def["Script"].get<std::string>()), option,
                [](const QString& m, FormulaOption&, const ordered_json&) { std::fprintf(stderr, "%s\n", qPrintable(m)); },
                [](const QString&) {}, [&t](const List& records, FormulaOption&) { tally(records, t); });
            perScript[k] = t.marks - before;
        }
    }
    state.counters["marks"] = double(t.marks);
    state.counters["sum"] = t.sum;
    const char* names[] = {"pinBar_marks", "pgl_marks", "epi_marks"};
    for (int k = 0; k < 3; ++k)
        if (state.range(1) == 3 || k == state.range(1)) {
            state.counters[names[k]] = double(perScript[k]);
            if (perScript[k] == 0)
                state.SkipWithError("a script marks no bar in its data");
        }
    if (state.range(1) == 3 && t.marks != plainMarks(*rows))
        state.SkipWithError("the scripts' marks are not the plain loops' marks");
}
BENCHMARK(BM_PatternScripts)->Args({100000, 3})->Args({100000, 0})->Args({100000, 1})->Args({100000, 2})->Unit(benchmark::kMillisecond);



static void BM_PatternPlainLoops(benchmark::State& state)
{
    const SharedHistory rows = walkRows(qsizetype(state.range(0)));
    std::vector<double> atr;
    size_t marks = 0;
    for (auto _ : state) {
        marks = plainMarks(*rows, atr);
        benchmark::DoNotOptimize(marks);
    }
    state.counters["marks"] = double(marks);
}
BENCHMARK(BM_PatternPlainLoops)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

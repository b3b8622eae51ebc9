// The windowed families of the function library over 100,000 bars (MA, WMA, EMA, SUM, STD,
// SLOPE, HHV, LLVBARS, COUNT), each routine beside a plain C++ loop over the same data (the
// partner, measured in the same run), and MA, EMA and HHV in one script end to end beside
// the three plain loops reading the bars.
#include "formulakit/formulaalgorithm.h"
#include "formulakit/formulacompiler.h"
#include "formulakit/formulasymboldata.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace formulakit;

namespace {

// The window of each plain loop and of the library's period argument. BM_LibraryScript writes the
// same 20 as text in its script, so the two must change together.
constexpr int kPeriod = 20;
constexpr qsizetype kBars = 100000;

// Builds the same bars on each call, so a routine and its partner see equal data. Each bar starts
// from the previous close: the first closes at 100 + sin(0) * 0.9 = 100, the second at about
// 100.33. The sine steps cancel out over time, which keeps prices near 100 however many bars are
// made.
std::vector<HistoryData> makeBars(qsizetype n)
{
    std::vector<HistoryData> bars;
    bars.reserve(size_t(n));
    double price = 100;
    for (qsizetype i = 0; i < n; ++i) {
        const double close = price + std::sin(double(i) * 0.37) * 0.9;
        bars.emplace_back(close, close + 0.5, close - 0.5, price, 1000 + i % 17, 1704418200 + i * 300, i + 1);
        price = close;
    }
    return bars;
}

std::vector<double> closes(const std::vector<HistoryData>& bars)
{
    std::vector<double> c(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) c[i] = bars[i].Close;
    return c;
}

// Keeps a running sum, so the cost per bar doesn't grow with the period. The first 19 results stay
// NaN because their window isn't full.
void plainMa(const std::vector<double>& x, std::vector<double>& out)
{
    out.assign(x.size(), std::nan(""));
    double sum = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sum += x[i];
        // At index 20 this takes out x[0], leaving the twenty values 1 to 20.
        if (i >= kPeriod) sum -= x[i - kPeriod];
        if (i + 1 >= kPeriod) out[i] = sum / kPeriod;
    }
}

// Seeds the average with the first value, so x must not be empty. Each later value weighs 2/21 and
// the previous average 19/21: after 100, a value of 121 gives (242 + 1900) / 21 = 102. There is no
// NaN lead-in.
void plainEma(const std::vector<double>& x, std::vector<double>& out)
{
    out.resize(x.size());
    double y = x[0];
    out[0] = y;
    for (size_t i = 1; i < x.size(); ++i) out[i] = y = (2 * x[i] + (kPeriod - 1) * y) / (kPeriod + 1);
}

// The sliding maximum with a monotonic queue: the plain loop a C++ programmer would write.
void plainHhv(const std::vector<double>& x, std::vector<double>& out, std::vector<size_t>& queue)
{
    out.resize(x.size());
    queue.resize(x.size());
    // The indexes from head to tail - 1 are in rising order and their values strictly fall, so the
    // head is the window's maximum. Each index is pushed once, so a queue as long as x never needs
    // to wrap.
    size_t head = 0, tail = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        while (tail > head && x[queue[tail - 1]] <= x[i]) --tail;
        queue[tail++] = i;
        // One check per bar is enough, because the window moves by one and at most one index
        // expires. Index 0 leaves at i = 20. The index just pushed is always in the window, so the
        // queue can't run empty here.
        if (queue[head] + kPeriod <= i) ++head;
        out[i] = x[queue[head]];
    }
}

// The sliding linearly weighted mean, weights 1 (oldest) … kPeriod (newest).
void plainWma(const std::vector<double>& x, std::vector<double>& out)
{
    out.assign(x.size(), std::nan(""));
    // The sum of the weights 1 to 20, which is 210.
    const double weights = kPeriod * (kPeriod + 1) / 2.0;
    double sum = 0, weighted = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (i < kPeriod) {
            sum += x[i];
            weighted += double(i + 1) * x[i];
        } else {
            // Must run before sum is updated: subtracting the old sum lowers each weight by one,
            // which drops the oldest value, and the new value enters at full weight. With a period
            // of 3, the values 1, 2, 3 give 14; adding 4 gives 14 + 12 - 6 = 20, the same as 1*2 +
            // 2*3 + 3*4.
            weighted += kPeriod * x[i] - sum;
            sum += x[i] - x[i - kPeriod];
        }
        if (i + 1 >= kPeriod) out[i] = weighted / weights;
    }
}

// Unlike the mean, this has a result from the first bar on: until the window fills, it is the sum
// of the bars so far.
void plainSum(const std::vector<double>& x, std::vector<double>& out)
{
    out.resize(x.size());
    double sum = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sum += x[i];
        if (i >= kPeriod) sum -= x[i - kPeriod];
        out[i] = sum;
    }
}

// The sample deviation from sliding sums of the values and their squares.
void plainStd(const std::vector<double>& x, std::vector<double>& out)
{
    out.assign(x.size(), std::nan(""));
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        s1 += x[i];
        s2 += x[i] * x[i];
        if (i >= kPeriod) {
            s1 -= x[i - kPeriod];
            s2 -= x[i - kPeriod] * x[i - kPeriod];
        }
        // Rounding in the sliding sums can push the variance of a nearly flat window slightly
        // below zero; the clamp keeps the square root from turning that into NaN.
        if (i + 1 >= kPeriod) out[i] = std::sqrt(std::max(0.0, (s2 - s1 * s1 / kPeriod) / (kPeriod - 1)));
    }
}

// The least-squares slope over the window, positions 0 … kPeriod-1 within it.
void plainSlope(const std::vector<double>& x, std::vector<double>& out)
{
    out.assign(x.size(), std::nan(""));
    // The positions never change, so their sum and sum of squares are fixed: 190 and 2470 for a
    // period of 20. The slope's denominator is then 20 * 2470 - 190 * 190 = 13300, never zero.
    const double p = kPeriod, sx = p * (p - 1) / 2, sxx = (p - 1) * p * (2 * p - 1) / 6;
    double sy = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (i < kPeriod) {
            sy += x[i];
            sxy += double(i) * x[i];
        } else {
            // Needs the old sy, so it comes before the next line. Each value that stays moves down
            // one position, which takes their sum off sxy; the oldest stood at position 0 and
            // added nothing. With a period of 3, the values 1, 2, 4 give 10; adding 8 gives 10 +
            // 16 - 6 = 20, the same as 1*4 + 2*8.
            sxy += (p - 1) * x[i] - (sy - x[i - kPeriod]);
            sy += x[i] - x[i - kPeriod];
        }
        if (i + 1 >= kPeriod) out[i] = (p * sxy - sx * sy) / (p * sxx - sx * sx);
    }
}

// Any nonzero entry counts as one, whatever its size, and the first 19 results cover the bars so
// far.
void plainCount(const std::vector<qint64>& c, std::vector<qint64>& out)
{
    out.resize(c.size());
    qint64 n = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        n += c[i] != 0;
        if (i >= kPeriod) n -= c[i - kPeriod] != 0;
        out[i] = n;
    }
}

// Bars since the window's lowest value, with a monotonic queue.
void plainLlvBars(const std::vector<double>& x, std::vector<qint64>& out, std::vector<size_t>& queue)
{
    out.resize(x.size());
    queue.resize(x.size());
    size_t head = 0, tail = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        while (tail > head && x[queue[tail - 1]] >= x[i]) --tail;
        queue[tail++] = i;
        if (queue[head] + kPeriod <= i) ++head;
        out[i] = qint64(i - queue[head]);
    }
}

// A bar that closes exactly at its open counts as not rising.
std::vector<qint64> rising(const std::vector<HistoryData>& bars)
{
    std::vector<qint64> c(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) c[i] = bars[i].Close > bars[i].Open ? 1 : 0;
    return c;
}

// The members depend on their declaration order: option is built from bars, symbols points to
// option, library points to symbols and errors, and close is read through symbols. Reordering them
// would use members before they are built, and a copied object's pointers would still lead to the
// original.
struct Library {
    std::vector<HistoryData> bars = makeBars(kBars);
    FormulaOption option = FormulaOption::fromHistoryData(bars, 2, 5, QStringLiteral("600000.SH"), ordered_json::array());
    FormulaSymbolData symbols{&option, [] {}};
    ErrorHandler errors;
    FormulaAlgorithm library{&symbols, &errors};
    Value close = symbols.read(QStringLiteral("CLOSE"));
    Value period{qint64(kPeriod)};
    // Filled through setInt, so the routine under test gets an integer series rather than doubles.
    Value up = [this] {
        const std::vector<qint64> c = rising(bars);
        SeriesPtr s = Series::make(c.size());
        for (size_t i = 0; i < c.size(); ++i) s->setInt(i, c[i]);
        return Value(s);
    }();
};

using Routine = Value (FormulaAlgorithm::*)(const Value&, const Value&) const;

// One library routine over the closes (or, for counting, over the rising bars).
void runLibrary(benchmark::State& state, Routine routine, bool overRising = false)
{
    // Built before the timed loop, so making the bars and reading the close series aren't
    // measured.
    Library lib;
    const Value& x = overRising ? lib.up : lib.close;
    for (auto _ : state) {
        Value out = (lib.library.*routine)(x, lib.period);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

// Loop writes into vectors its caller owns, so after the first pass they already have their size
// and later passes measure the arithmetic without allocation.
template <typename Loop>
void runPlain(benchmark::State& state, Loop loop)
{
    const std::vector<double> x = closes(makeBars(kBars));
    for (auto _ : state) {
        loop(x);
        // Makes the compiler treat the written results as observed, so it can't drop the stores.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

} // namespace

// Each windowed family: the library routine, then its plain partner.
static void BM_LibraryMa(benchmark::State& s) { runLibrary(s, &FormulaAlgorithm::MA); }
static void BM_PlainMa(benchmark::State& s)
{
    std::vector<double> out;
    runPlain(s, [&](const std::vector<double>& x) { plainMa(x, out); });
}
static void BM_LibraryWma(benchmark::State& s) { runLibrary(s, &FormulaAlgorithm::WMA); }
static void BM_PlainWma(benchmark::State& s)
{
    std::vector<double> out;
    runPlain(s, [&](const std::vector<double>& x) { plainWma(x, out); });
}
static void BM_LibraryEma(benchmark::State& s) { runLibrary(s, &FormulaAlgorithm::EMA); }
static void BM_PlainEma(benchmark::State& s)
{
    std::vector<double> out;
    runPlain(s, [&](const std::vector<double>& x) { plainEma(x, out); });
}
static void BM_LibrarySum(benchmark::State& s) { runLibrary(s, &FormulaAlgorithm::SUM); }
static void BM_PlainSum(benchmark::State& s)
{
    std::vector<double> out;
    runPlain(s, [&](const std::vector<double>& x) { plainSum(x, out); });
}
static void BM_LibraryStd(benchmark::State& s) { runLibrary(s, &FormulaAlgorithm::STD); }
static void BM_PlainStd(benchmark::State& s)
{
    std::vector<double> out;
    runPlain(s, [&](const std::vector<double>& x) { plainStd(x, out); });
}
static void BM_LibrarySlope(benchmark::State& s) { runLibrary(s, &FormulaAlgorithm::SLOPE); }
static void BM_PlainSlope(benchmark::State& s)
{
    std::vector<double> out;
    runPlain(s, [&](const std::vector<double>& x) { plainSlope(x, out); });
}
static void BM_LibraryHhv(benchmark::State& s) { runLibrary(s, &FormulaAlgorithm::HHV); }
static void BM_PlainHhv(benchmark::State& s)
{
    std::vector<double> out;
    std::vector<size_t> queue;
    runPlain(s, [&](const std::vector<double>& x) { plainHhv(x, out, queue); });
}
static void BM_LibraryLlvBars(benchmark::State& s) { runLibrary(s, &FormulaAlgorithm::LLVBARS); }
static void BM_PlainLlvBars(benchmark::State& s)
{
    std::vector<qint64> out;
    std::vector<size_t> queue;
    runPlain(s, [&](const std::vector<double>& x) { plainLlvBars(x, out, queue); });
}
static void BM_LibraryCount(benchmark::State& s) { runLibrary(s, &FormulaAlgorithm::COUNT, true); }
// Has its own timing loop because runPlain hands its loop closes as doubles, while this one needs
// the integer flags.
static void BM_PlainCount(benchmark::State& s)
{
    const std::vector<qint64> c = rising(makeBars(kBars));
    std::vector<qint64> out;
    for (auto _ : s) {
        plainCount(c, out);
        benchmark::ClobberMemory();
    }
    s.SetItemsProcessed(s.iterations() * kBars);
}
BENCHMARK(BM_LibraryMa)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMa)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryWma)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWma)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryEma)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainEma)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibrarySum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryStd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainStd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibrarySlope)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSlope)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryHhv)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainHhv)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryLlvBars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLlvBars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCount)->Unit(benchmark::kMicrosecond);

// The three in one script, records handed over as typed columns.
static void BM_LibraryScript(benchmark::State& state)
{
    FormulaOption option = FormulaOption::fromHistoryData(makeBars(kBars), 2, 5, QStringLiteral("600000.SH"),
                                                          ordered_json::array());
    // Three output lines, hence three records per run; the check after the loop relies on that
    // number.
    const QString script = QStringLiteral("M:MA(CLOSE,20);E:EMA(CLOSE,20);X:HHV(CLOSE,20);");
    size_t items = 0;
    for (auto _ : state) {
        const bool ok = FormulaCompiler::executeRecords(
            script, option, [](const QString&, FormulaOption&, const ordered_json&) {}, [](const QString&) {},
            [&items](const List& records, FormulaOption&) {
                // Adds up the lengths of the delivered columns, 300,000 values for each complete
                // run.
                for (const Value& r : records) items += size_t(r.fields().get("Data").length());
            });
        benchmark::DoNotOptimize(ok);
    }
    // A run that fails or delivers short columns would look fast, so a wrong total marks the
    // benchmark as failed.
    if (items != 3 * size_t(kBars) * size_t(state.iterations())) state.SkipWithError("wrong output length");
    // Counts bars, not output values, so the rate compares directly with BM_PlainScript.
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_LibraryScript)->Unit(benchmark::kMicrosecond);

// Partner of the script: read the closes from the bars, then the three plain loops.
static void BM_PlainScript(benchmark::State& state)
{
    const std::vector<HistoryData> bars = makeBars(kBars);
    std::vector<double> x, ma, ema, hhv;
    std::vector<size_t> queue;
    for (auto _ : state) {
        x.resize(bars.size());
        // Copying the closes is timed on purpose, as the script also has to get them from the
        // bars.
        for (size_t i = 0; i < bars.size(); ++i) x[i] = bars[i].Close;
        plainMa(x, ma);
        plainEma(x, ema);
        plainHhv(x, hhv, queue);
        benchmark::DoNotOptimize(hhv.data());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_PlainScript)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

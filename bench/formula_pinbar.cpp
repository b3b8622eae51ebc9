// The pin-bar pattern script over 10,000 bars, as the chart runs it on every recompute,
// beside a plain C++ loop that computes the same marks from the same bars.
#include "formulakit/builtinformulas.h"
#include "formulakit/formulacompiler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>

using namespace formulakit;

namespace {

// Each bar opens at the previous close and the values come only from sines and cosines of the
// index, so both benchmarks see identical bars on every run. The 0.2 added beyond the body on
// either side keeps both shadows positive.
std::vector<HistoryData> pinbarBars(qsizetype n)
{
    std::vector<HistoryData> bars;
    bars.reserve(size_t(n));
    double price = 100;
    for (qsizetype i = 0; i < n; ++i) {
        const double open = price;
        const double close = price + std::sin(double(i) * 0.7) * 0.8;
        // Every 50th bar is a pin with a long upper shadow.
        const double high = std::max(open, close) + 0.2 + std::fabs(std::sin(double(i) * 1.3)) * 1.5
            + (i % 50 == 0 ? 8.0 : 0.0);
        const double low = std::min(open, close) - 0.2 - std::fabs(std::cos(double(i) * 0.9)) * 1.5;
        // The order is close, high, low, open; four doubles in a row would compile in any other
        // order too.
        bars.emplace_back(close, high, low, open, 1000, 1704418200 + i * 300, i + 1);
        price = close;
    }
    return bars;
}

} // namespace

static void BM_PinbarScript(benchmark::State& state)
{
    const qsizetype n = qsizetype(state.range(0));
    const std::vector<HistoryData> bars = pinbarBars(n);
    const ordered_json def = pinbarDefinition();
    const QString script = QString::fromStdString(def["Script"].get<std::string>());
    size_t marks = 0;
    for (auto _ : state) {
        // Built inside the timed loop, so each pass also pays for turning the bars and arguments
        // into a fresh option.
        FormulaOption option = FormulaOption::fromHistoryData(bars, 2, 5, QStringLiteral("600000.SH"), def["Args"]);
        const bool ok = FormulaCompiler::execute(
            script, option, [](const QString&, FormulaOption&, const ordered_json&) {}, [](const QString&) {},
            [&marks](const ordered_json& outputs, FormulaOption&) {
                // A null slot is a bar without a mark. The count runs on over all passes and is
                // divided by the iterations below.
                for (const auto& rec : outputs)
                    for (const auto& slot : rec["Draw"]["DrawData"]) marks += slot.is_null() ? 0 : 1;
            });
        benchmark::DoNotOptimize(ok);
    }
    state.counters["marks/run"] = double(marks) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PinbarScript)->Arg(10000)->Unit(benchmark::kMillisecond);

// The partner: the same pin-bar rule (N 14, SHORT 20, LONG 66, both candle filters off)
// written as a plain loop over the same bars, two mark columns out.
static void BM_PinbarPlainLoop(benchmark::State& state)
{
    const qsizetype n = qsizetype(state.range(0));
    const std::vector<HistoryData> bars = pinbarBars(n);
    const int period = 14;
    // The 100.0 matters: in integers both ratios would be 0.
    const double shortRatio = 20 / 100.0, longRatio = 66 / 100.0;
    size_t marks = 0;
    for (auto _ : state) {
        const double none = std::numeric_limits<double>::quiet_NaN();
        // NaN stands for no mark, and the columns are allocated anew in each pass.
        std::vector<double> up(static_cast<size_t>(n), none), down(static_cast<size_t>(n), none), mtr(static_cast<size_t>(n));
        double sum = 0;
        // Starts at 1 because the true range needs the previous close.
        for (qsizetype i = 1; i < n; ++i) {
            const HistoryData& b = bars[size_t(i)];
            const double pc = bars[size_t(i - 1)].Close;
            mtr[size_t(i)] = std::max(std::max(b.High - b.Low, std::fabs(pc - b.High)), std::fabs(pc - b.Low));
            sum += mtr[size_t(i)];
            // Keeps the sum to the last 14 ranges: bar 14 averages ranges 1 to 14, and bar 15
            // drops range 1.
            if (i > period) sum -= mtr[size_t(i - period)];
            if (i < period) continue;
            const double atr = sum / period;
            const double downsh = b.Close > b.Open ? b.Open - b.Low : b.Close - b.Low;
            const double upsh = b.Close > b.Open ? b.High - b.Close : b.High - b.Open;
            const double gao = b.High - b.Low;
            // With a range of 10, the shorter shadow must be under 2 and the longer over 6.6. At
            // bar 50 the upper shadow is at least 8.2 and the lower at most 1.7, so it passes.
            const bool ok = gao > atr && std::min(downsh, upsh) < gao * shortRatio
                && std::max(downsh, upsh) > gao * longRatio && downsh >= 0 && upsh >= 0;
            if (ok && upsh > downsh) up[size_t(i)] = b.High;
            if (ok && upsh < downsh) down[size_t(i)] = b.Low;
        }
        for (qsizetype i = 0; i < n; ++i) marks += (std::isnan(up[size_t(i)]) ? 0 : 1) + (std::isnan(down[size_t(i)]) ? 0 : 1);
        benchmark::DoNotOptimize(up.data());
        benchmark::DoNotOptimize(down.data());
    }
    // Named as in the script's benchmark, so the two mark counts can be compared directly.
    state.counters["marks/run"] = double(marks) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PinbarPlainLoop)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

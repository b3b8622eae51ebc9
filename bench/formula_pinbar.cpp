// The pin-bar pattern script over 10,000 bars, as the chart runs it on every recompute.
#include "formulakit/builtinformulas.h"
#include "formulakit/formulacompiler.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace formulakit;

static void BM_PinbarScript(benchmark::State& state)
{
    std::vector<HistoryData> bars;
    const qsizetype n = qsizetype(state.range(0));
    bars.reserve(size_t(n));
    double price = 100;
    for (qsizetype i = 0; i < n; ++i) {
        const double open = price;
        const double close = price + std::sin(double(i) * 0.7) * 0.8;
        // Every 50th bar is a pin with a long upper shadow.
        const double high = std::max(open, close) + 0.2 + std::fabs(std::sin(double(i) * 1.3)) * 1.5
            + (i % 50 == 0 ? 8.0 : 0.0);
        const double low = std::min(open, close) - 0.2 - std::fabs(std::cos(double(i) * 0.9)) * 1.5;
        bars.emplace_back(close, high, low, open, 1000, 1704418200 + i * 300, i + 1);
        price = close;
    }
    const ordered_json def = pinbarDefinition();
    const QString script = QString::fromStdString(def["Script"].get<std::string>());
    size_t marks = 0;
    for (auto _ : state) {
        FormulaOption option = FormulaOption::fromHistoryData(bars, 2, 5, QStringLiteral("600000.SH"), def["Args"]);
        const bool ok = FormulaCompiler::execute(
            script, option, [](const QString&, FormulaOption&, const ordered_json&) {}, [](const QString&) {},
            [&marks](const ordered_json& outputs, FormulaOption&) {
                for (const auto& rec : outputs)
                    for (const auto& slot : rec["Draw"]["DrawData"]) marks += slot.is_null() ? 0 : 1;
            });
        benchmark::DoNotOptimize(ok);
    }
    state.counters["marks/run"] = double(marks) / double(state.iterations());
}
BENCHMARK(BM_PinbarScript)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

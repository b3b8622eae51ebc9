// `M:MA(CLOSE,20);` and `E:EMA(CLOSE,12);` end to end (script text in, JSON records out) and
// the MA kernel alone, each beside a plain C++ loop over the same bars, from 1,000 to
// 1,000,000 bars. The end-to-end cases hold their output to the plain loop's values first.
#include "formulakit/formulaalgorithm.h"
#include "formulakit/formulacompiler.h"
#include "formulakit/formulasymboldata.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace formulakit;

namespace {

constexpr int kPeriod = 20;
constexpr int kEmaPeriod = 12;

std::vector<HistoryData> maBars(qsizetype n)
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

// The plain loop: a sliding sum over the closes, the first period-1 bars without a value.
void plainMa(const std::vector<double>& close, std::vector<double>& out)
{
    const size_t n = close.size();
    out.assign(n, std::nan(""));
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += close[i];
        if (i >= kPeriod) sum -= close[i - kPeriod];
        if (i + 1 >= kPeriod) out[i] = sum / kPeriod;
    }
}

// The plain recursion, seeded with the first close.
void plainEma(const std::vector<double>& close, std::vector<double>& out)
{
    out.resize(close.size());
    if (close.empty()) return;
    double y = close[0];
    out[0] = y;
    for (size_t i = 1; i < close.size(); ++i) out[i] = y = (2 * close[i] + (kEmaPeriod - 1) * y) / (kEmaPeriod + 1);
}

std::vector<double> closesOf(const std::vector<HistoryData>& bars)
{
    std::vector<double> close(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) close[i] = bars[i].Close;
    return close;
}

// The first output's "Data" against the plain loop's values (NaN where it has none).
bool sameValues(const ordered_json& outputs, const std::vector<double>& want)
{
    const ordered_json& data = outputs[0]["Data"];
    if (data.size() != want.size()) return false;
    for (size_t i = 0; i < want.size(); ++i) {
        if (std::isnan(want[i]) ? !data[i].is_null() : !data[i].is_number() || std::fabs(data[i].get<double>() - want[i]) > 1e-9)
            return false;
    }
    return true;
}

// One script over n bars end to end; its output checked once against `plain` first.
void runScript(benchmark::State& state, const QString& script,
               void (*plain)(const std::vector<double>&, std::vector<double>&))
{
    const qsizetype n = qsizetype(state.range(0));
    std::vector<HistoryData> bars = maBars(n);
    std::vector<double> want;
    plain(closesOf(bars), want);
    FormulaOption option = FormulaOption::fromHistoryData(std::move(bars), 2, 5, QStringLiteral("600000.SH"),
                                                          ordered_json::array());
    auto ignoreError = [](const QString&, FormulaOption&, const ordered_json&) {};
    auto ignorePeriod = [](const QString&) {};
    bool same = false;
    FormulaCompiler::execute(script, option, ignoreError, ignorePeriod,
                             [&](const ordered_json& outputs, FormulaOption&) { same = sameValues(outputs, want); });
    if (!same) {
        state.SkipWithError("values differ from the plain loop");
        return;
    }
    size_t items = 0;
    for (auto _ : state) {
        const bool ok = FormulaCompiler::execute(
            script, option, ignoreError, ignorePeriod,
            [&items](const ordered_json& outputs, FormulaOption&) { items += outputs[0]["Data"].size(); });
        benchmark::DoNotOptimize(ok);
    }
    if (items != size_t(n) * size_t(state.iterations())) state.SkipWithError("wrong output length");
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["keptJsonItems"] = double(jsonarrays::keptItems());
    state.counters["keptSeriesMB"] = double(SeriesPool::idleBytes()) / double(1 << 20);
}

// Partner of the end-to-end runs: read the closes from the bars, run the loop, keep the result.
void runPlainFromBars(benchmark::State& state, void (*plain)(const std::vector<double>&, std::vector<double>&))
{
    const qsizetype n = qsizetype(state.range(0));
    const std::vector<HistoryData> bars = maBars(n);
    std::vector<double> close, out;
    for (auto _ : state) {
        close.resize(bars.size());
        for (size_t i = 0; i < bars.size(); ++i) close[i] = bars[i].Close;
        plain(close, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

static void BM_MaScript(benchmark::State& state) { runScript(state, QStringLiteral("M:MA(CLOSE,20);"), plainMa); }
BENCHMARK(BM_MaScript)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The same run for a caller that takes typed columns: the records as values, no JSON.
static void BM_MaScriptRecords(benchmark::State& state)
{
    const qsizetype n = qsizetype(state.range(0));
    FormulaOption option = FormulaOption::fromHistoryData(maBars(n), 2, 5, QStringLiteral("600000.SH"),
                                                          ordered_json::array());
    const QString script = QStringLiteral("M:MA(CLOSE,20);");
    size_t items = 0;
    for (auto _ : state) {
        const bool ok = FormulaCompiler::executeRecords(
            script, option, [](const QString&, FormulaOption&, const ordered_json&) {}, [](const QString&) {},
            [&items](const List& records, FormulaOption&) { items += size_t(records[0].fields().get("Data").length()); });
        benchmark::DoNotOptimize(ok);
    }
    if (items != size_t(n) * size_t(state.iterations())) state.SkipWithError("wrong output length");
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MaScriptRecords)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

static void BM_MaPlainLoopFromBars(benchmark::State& state) { runPlainFromBars(state, plainMa); }
BENCHMARK(BM_MaPlainLoopFromBars)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

static void BM_EmaScript(benchmark::State& state) { runScript(state, QStringLiteral("E:EMA(CLOSE,12);"), plainEma); }
BENCHMARK(BM_EmaScript)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

static void BM_EmaPlainLoopFromBars(benchmark::State& state) { runPlainFromBars(state, plainEma); }
BENCHMARK(BM_EmaPlainLoopFromBars)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The MA routine alone on the CLOSE series of a run.
static void BM_MaKernel(benchmark::State& state)
{
    const qsizetype n = qsizetype(state.range(0));
    FormulaOption option = FormulaOption::fromHistoryData(maBars(n), 2, 5, QStringLiteral("600000.SH"),
                                                          ordered_json::array());
    FormulaSymbolData symbols(&option, [] {});
    ErrorHandler errors;
    FormulaAlgorithm library(&symbols, &errors);
    const Value close = symbols.read(QStringLiteral("CLOSE"));
    const Value period{qint64(kPeriod)};
    for (auto _ : state) {
        Value out = library.MA(close, period);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MaKernel)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Partner of the kernel: the plain sliding loop over a ready column of closes.
static void BM_MaPlainLoop(benchmark::State& state)
{
    const qsizetype n = qsizetype(state.range(0));
    const std::vector<HistoryData> bars = maBars(n);
    std::vector<double> close(bars.size()), out;
    for (size_t i = 0; i < bars.size(); ++i) close[i] = bars[i].Close;
    for (auto _ : state) {
        plainMa(close, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MaPlainLoop)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// The structure computations over a long chart, each beside a plain loop over the same bars:
// smart money and the false-breakout radar over 5,000 completed bars (partner: the swing
// windows of lengths 5 and 50 alone), and one supertrend worker run over 5,000 main and
// 5,000 LP bars (partner: the ATR and the window extremes of both series alone).
#include "candlegraph/algorithm/astlogic.h"
#include "candlegraph/algorithm/fbralgorithm.h"
#include "candlegraph/algorithm/smcalgorithm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace candlegraph;

namespace {

constexpr int kBars = 5000;

// A seeded walk, oldest first.
CandleList walk(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0.0, 1.5);
    std::uniform_real_distribution<double> wick(0.0, 2.0);
    CandleList out;
    double price = 2000;
    for (int i = 0; i < n; ++i) {
        auto c = std::make_shared<CandleMo>();
        c->time = 1'700'000'000 + qint64(i) * 900;
        c->updateTime = c->time;
        c->open = price;
        c->close = price + step(rng);
        c->high = std::max(c->open, c->close) + wick(rng);
        c->low = std::min(c->open, c->close) - wick(rng);
        price = c->close;
        out.push_back(std::move(c));
    }
    return out;
}

// The swing windows alone: highest high and lowest low of the len bars after each bar.
double plainSwings(const BarColumns& b)
{
    double acc = 0;
    for (qint64 len : {5, 50}) {
        for (size_t i = size_t(len); i < b.size(); ++i) {
            double upper = b.high[i], lower = b.low[i];
            for (size_t j = i - size_t(len) + 1; j < i; ++j) {
                upper = std::max(upper, b.high[j]);
                lower = std::min(lower, b.low[j]);
            }
            acc += (b.high[i - size_t(len)] > upper) - (b.low[i - size_t(len)] < lower);
        }
    }
    return acc;
}

} // namespace

static void BM_SmcCompute(benchmark::State& state)
{
    const BarColumns bars = BarColumns::of(walk(kBars, 1));
    const SmcConfigMo config;
    for (auto _ : state)
        benchmark::DoNotOptimize(SmcAlgorithm::compute(bars, config).records.size());
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_SmcCompute)->Unit(benchmark::kMillisecond);

static void BM_FbrCompute(benchmark::State& state)
{
    const BarColumns bars = BarColumns::of(walk(kBars, 1));
    const FbrConfigMo config;
    for (auto _ : state)
        benchmark::DoNotOptimize(FbrAlgorithm::compute(bars, config).records.size());
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_FbrCompute)->Unit(benchmark::kMillisecond);

static void BM_StructurePlainLoop(benchmark::State& state)
{
    const BarColumns bars = BarColumns::of(walk(kBars, 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(plainSwings(bars));
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_StructurePlainLoop)->Unit(benchmark::kMillisecond);

static void BM_AstWorkerRun(benchmark::State& state)
{
    const CandleList main = walk(kBars, 2);
    const CandleList lp = walk(kBars, 3);
    std::vector<ordered_json> mainJson;
    for (const CandlePtr& c : main)
        mainJson.push_back(c->toJson());
    for (auto _ : state) {
        // The copies a run hands over are part of its cost.
        AstLogic::Message message;
        message.period = 14;
        for (const CandlePtr& c : lp) {
            auto copy = std::make_shared<CandleMo>();
            copy->time = c->time;
            copy->open = c->open;
            copy->high = c->high;
            copy->low = c->low;
            copy->close = c->close;
            message.dataLp.push_back(std::move(copy));
        }
        AstLogic logic(AstConfigMo{}, mainJson);
        benchmark::DoNotOptimize(logic.handleIsolate(std::move(message)).candles.size());
    }
    state.SetItemsProcessed(state.iterations() * kBars * 2);
}
BENCHMARK(BM_AstWorkerRun)->Unit(benchmark::kMillisecond);

// The ATR and the 80-bar window extremes of both series (period 14's window), no clustering.
static void BM_AstPlainLoop(benchmark::State& state)
{
    const BarColumns a = BarColumns::of(walk(kBars, 2));
    const BarColumns b = BarColumns::of(walk(kBars, 3));
    for (auto _ : state) {
        double acc = 0;
        for (const BarColumns* s : {&a, &b}) {
            const auto atr = IndicatorFunction::calculateATR(*s, 10);
            std::vector<double> v(s->size(), 0.0);
            for (const auto& [i, x] : atr)
                v[size_t(i)] = x;
            for (size_t i = 79; i < v.size(); ++i) {
                double hi = v[i], lo = v[i];
                for (size_t j = i - 79; j <= i; ++j) {
                    hi = std::max(hi, v[j]);
                    lo = std::min(lo, v[j]);
                }
                acc += hi - lo;
            }
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kBars * 2);
}
BENCHMARK(BM_AstPlainLoop)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

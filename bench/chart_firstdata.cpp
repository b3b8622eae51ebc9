// Data in on a chart with the moving averages and the bands selected: 100,000 bars handed to
// the controller until it asks for the first frame (MA x3, BOLL 20 computed, the bar map
// built). Goal: at most 50 ms. Beside it, in the same run, the same four lines as plain loops
// over a vector of closes.
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/dataholder.h"
#include "offscreenmain.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <random>

using namespace candlegraph;

namespace {

CandleList walk(int n)
{
    std::mt19937 rng(5);
    std::normal_distribution<double> step(0.0, 1.5);
    CandleList out(static_cast<size_t>(n));
    double price = 2000;
    for (int i = 0; i < n; ++i) {
        auto c = std::make_shared<CandleMo>();
        c->time = 1'600'000'000 + qint64(i) * 60;
        c->open = price;
        c->close = price + step(rng);
        c->high = std::max(c->open, c->close) + 0.5;
        c->low = std::min(c->open, c->close) - 0.5;
        c->volume = 1000;
        price = c->close;
        out[size_t(n - 1 - i)] = c;
    }
    return out;
}

} // namespace

static void BM_DataInMaBoll(benchmark::State& state)
{
    const CandleList bars = walk(int(state.range(0)));
    for (auto _ : state) {
        KLineChartController controller;
        *controller.dataHolder().mainIndicators = {&MainIndicatorEnum::ma, &MainIndicatorEnum::boll};
        controller.setData(bars);
        benchmark::DoNotOptimize(bars.front()->bollMb);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DataInMaBoll)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_PlainMaBoll(benchmark::State& state)
{
    const CandleList bars = walk(int(state.range(0)));
    const size_t n = bars.size();
    std::vector<double> c(n), out(n * 6);
    for (size_t i = 0; i < n; ++i)
        c[i] = bars[n - 1 - i]->close;
    for (auto _ : state) {
        size_t line = 0;
        for (size_t p : {5, 10, 20}) {
            double sum = 0;
            for (size_t i = 0; i < n; ++i) {
                sum += c[i];
                if (i >= p)
                    sum -= c[i - p];
                out[line * n + i] = i >= p ? sum / double(p) : 0;
            }
            ++line;
        }
        for (size_t i = 19; i < n; ++i) {
            double m = 0;
            for (size_t k = i - 19; k <= i; ++k)
                m += c[k];
            m /= 20;
            double var = 0;
            for (size_t k = i - 19; k <= i; ++k)
                var += (c[k] - m) * (c[k] - m);
            const double d = 2 * std::sqrt(var / 20);
            out[3 * n + i] = m + d, out[4 * n + i] = m, out[5 * n + i] = m - d;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainMaBoll)->Arg(100000)->Unit(benchmark::kMillisecond);

    // The chart measures its texts, which needs a font database; no screen is needed.
int main(int argc, char** argv) { return benchmain::runOffscreen<QGuiApplication>(argc, argv); }

// The same with a MACD pane selected as well.
static void BM_DataInMaBollMacd(benchmark::State& state)
{
    const CandleList bars = walk(int(state.range(0)));
    for (auto _ : state) {
        KLineChartController controller;
        *controller.dataHolder().mainIndicators = {&MainIndicatorEnum::ma, &MainIndicatorEnum::boll};
        *controller.dataHolder().secondaryIndicators = {&SecondaryIndicatorEnum::macd};
        controller.setData(bars);
        benchmark::DoNotOptimize(bars.front()->macd);
    }
}
BENCHMARK(BM_DataInMaBollMacd)->Arg(100000)->Unit(benchmark::kMillisecond);

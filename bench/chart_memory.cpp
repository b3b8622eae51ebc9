// What a chart's bars cost in memory: the peak resident size of a child process that builds
// 1,000,000 bars and hands them to a chart with MA, BOLL and MACD selected, beside a child of
// the same process that builds no chart (goal: at most 400 MB between them, 0.4 KB a bar).
// Each figure comes from a fresh child, since a freed heap is not given back to the system.
// Counters: "peak_MB" per child, "bytes_per_bar" over the partner's peak, "record_B" the
// size of the bar record itself.
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/dataholder.h"
#include "offscreenmain.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

using namespace candlegraph;

namespace {

// The peak resident size of this process, in kB.
long chartMemoryPeakKb()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

// Runs `work` in a child and answers the child's peak resident size in kB (-1 on failure).
template <class Work>
long chartMemoryPeakOfChild(Work work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        work();
        const long kb = chartMemoryPeakKb();
        const ssize_t wrote = write(fds[1], &kb, sizeof kb);
        _exit(wrote == sizeof kb ? 0 : 1);
    }
    close(fds[1]);
    long kb = -1;
    if (pid < 0 || read(fds[0], &kb, sizeof kb) != sizeof kb)
        kb = -1;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return kb;
}

CandleList chartMemoryWalk(int n)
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

constexpr int kChartMemoryBars = 1'000'000;

long chartMemoryNoChartKb()
{
    static const long kb = chartMemoryPeakOfChild([] {});
    return kb;
}

} // namespace

static void BM_MemoryNoChart(benchmark::State& state)
{
    long kb = 0;
    for (auto _ : state)
        kb = chartMemoryPeakOfChild([] {});
    state.counters["peak_MB"] = double(kb) / 1024.0;
}
BENCHMARK(BM_MemoryNoChart)->Iterations(3)->Unit(benchmark::kMillisecond);

static void BM_MemoryChartMaBollMacd(benchmark::State& state)
{
    const int n = int(state.range(0));
    long kb = 0;
    for (auto _ : state)
        kb = chartMemoryPeakOfChild([n] {
            KLineChartController controller;
            *controller.dataHolder().mainIndicators = {&MainIndicatorEnum::ma, &MainIndicatorEnum::boll};
            *controller.dataHolder().secondaryIndicators = {&SecondaryIndicatorEnum::macd};
            controller.setData(chartMemoryWalk(n));
            benchmark::DoNotOptimize(controller.dataHolder().candles.front()->macd);
        });
    const long base = chartMemoryNoChartKb();
    state.counters["peak_MB"] = double(kb) / 1024.0;
    state.counters["over_partner_MB"] = double(kb - base) / 1024.0;
    state.counters["bytes_per_bar"] = double(kb - base) * 1024.0 / double(n);
    state.counters["record_B"] = double(sizeof(CandleMo));
}
BENCHMARK(BM_MemoryChartMaBollMacd)->Arg(kChartMemoryBars)->Iterations(3)->Unit(benchmark::kMillisecond);

// The chart measures its texts, which needs a font database; no screen is needed.
int main(int argc, char** argv) { return benchmain::runOffscreen<QGuiApplication>(argc, argv); }

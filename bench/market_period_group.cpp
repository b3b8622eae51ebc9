// A period switch on a long history: grouping 10,000 one-minute bars into 5 minutes,
// 30 minutes, a day and a week through a large-period listener's rules, with the session
// tables the simulator ships. Three figures per period in one run:
//  - Grouping: the listener's grouping run (each bar's segment once, the local clock from
//    one zone offset per day, the day opens of closed hours remembered over the run), checked
//    once against the per-comparison walk before it is timed;
//  - PerComparison: the same walk asking the listener's rules from scratch for both bars of
//    every comparison, as the grouping did before it kept a memo;
//  - PlainPartner: the same bars bucketed by integer division of their times in a plain loop.
// The process's own zone is used, as in the app.
#include "app/market/onklinelpsimplecallback.h"
#include "candlegraph/util/tradetimeutil.h"

#include "corekit/apppaths.h"

#include "benchloop.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kBars = 10000;
constexpr qint64 kNewest = 1741305600; // a Friday, 00:00 UTC

QList<app::KLineMo> minuteBars()
{
    QList<app::KLineMo> bars;
    bars.reserve(kBars);
    for (int i = 0; i < kBars; ++i) {
        app::KLineMo b;
        b.time = b.updateTime = kNewest - qint64(i) * 60;
        b.open = b.close = 100 + i % 7;
        b.high = b.open + 1;
        b.low = b.open - 1;
        b.volume = 10 + i % 13;
        bars << b;
    }
    return bars;
}

const char* symbolOf(int which)
{
    switch (which) {
    case 0: return "XAUUSD.GOODS";
    case 1: return "rb2505.SHF";
    default: return "X.NOTABLE";
    }
}

struct Tables {
    Tables()
    {
        candlegraph::TradeTimeUtil& trade = candlegraph::TradeTimeUtil::instance();
        trade.parseTime(QStringLiteral("DST:06:00-DST:05:00|X:07:00-X:06:00"), QStringLiteral("GOODS"));
        trade.parseTime(QStringLiteral("21:00-23:00|09:00-10:15|10:30-11:30|13:30-15:00"), QStringLiteral("SHF.rb"));
    }
};

std::unique_ptr<app::OnKLineLpSimpleCallback> listenerFor(int which)
{
    static const Tables tables;
    return std::make_unique<app::OnKLineLpSimpleCallback>(
        QString::fromLatin1(symbolOf(which)), [] { return true; },
        [](const QString&, int, qint64, const QList<app::KLineMo>&) { return true; }, 1);
}

void setLabel(benchmark::State& state)
{
    state.SetLabel(std::string(symbolOf(int(state.range(1)))) + " period " + std::to_string(state.range(0)));
}

QList<app::KLineMo> perComparison(const app::OnKLineLpSimpleCallback& listener, const QList<app::KLineMo>& bars,
                                  int period)
{
    return app::klinesegment::group(
        bars, [&](const app::KLineMo& a, const app::KLineMo& b) { return listener.isSameSegment(period, a.time, b.time); },
        [&](const QList<app::KLineMo>& g) { return listener.mergeSegment(g, period); });
}

bool sameBars(const QList<app::KLineMo>& a, const QList<app::KLineMo>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]) || a[i].updateTime != b[i].updateTime)
            return false;
    return true;
}

void BM_Grouping(benchmark::State& state)
{
    const QList<app::KLineMo> bars = minuteBars();
    const auto listener = listenerFor(int(state.range(1)));
    const int period = int(state.range(0));
    if (!sameBars(listener->groupSegments(bars, period), perComparison(*listener, bars, period))) {
        state.SkipWithError("the grouping run differs from the per-comparison walk");
        return;
    }
    benchloop::passes(state, kBars, [&] { return listener->groupSegments(bars, period).size(); });
    setLabel(state);
}

void BM_PerComparison(benchmark::State& state)
{
    const QList<app::KLineMo> bars = minuteBars();
    const auto listener = listenerFor(int(state.range(1)));
    const int period = int(state.range(0));
    benchloop::passes(state, kBars, [&] { return perComparison(*listener, bars, period).size(); });
    setLabel(state);
}

void BM_PlainPartner(benchmark::State& state)
{
    const QList<app::KLineMo> bars = minuteBars();
    const qint64 length = app::klinesegment::periodSeconds(int(state.range(0)));
    benchloop::passes(state, kBars, [&] {
        std::vector<app::KLineMo> out;
        for (const app::KLineMo& b : bars) {
            const qint64 start = b.time / length * length;
            if (out.empty() || out.back().time != start) {
                app::KLineMo m = b;
                m.time = start;
                out.push_back(m);
                continue;
            }
            app::KLineMo& m = out.back();
            m.open = b.open;
            m.high = std::max(m.high, b.high);
            m.low = std::min(m.low, b.low);
            m.volume += b.volume;
        }
        return out.size();
    });
    setLabel(state);
}

void periods(benchmark::internal::Benchmark* b)
{
    for (const int symbol : {0, 1, 2})
        for (const int period : {2, 3, 5, 6})
            b->Args({period, symbol});
}

BENCHMARK(BM_Grouping)->Apply(periods)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerComparison)->Apply(periods)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPartner)->Apply(periods)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A listener tidies the history cache when it is made: keep it off the user's.
    QTemporaryDir cache;
    corekit::AppPaths::setCacheDirOverride(cache.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

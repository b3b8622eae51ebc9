// The trading-hour tables the market feed asks on every K-line request and every live bar:
// building the bar series of the domestic exchanges for a bar length, and the start of the
// bar a live tick falls in. Each is measured beside a plain loop over the same data.
#include "candlegraph/util/klinetimeutil.h"
#include "candlegraph/util/tradetimeutil.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

using namespace candlegraph;

namespace {

qint64 beijing(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone("Asia/Shanghai")).toSecsSinceEpoch();
}

// The partner: every trading second of every session list counted one by one, as the rule
// reads, into the same bars.
size_t countSecondBySecond(const KlineTimeUtil& tables, int minutes)
{
    size_t total = 0;
    const int length = minutes * 60;
    auto one = [&](const std::vector<TradePeriod>& sessions) {
        std::vector<BarTime> bars;
        int n = 0;
        bool open = false;
        BarTime bar;
        int lastEnd = -1;
        for (const auto& s : sessions) {
            const int a = KlineTimeUtil::stringTimeToSeconds(s.startText);
            const int b = KlineTimeUtil::stringTimeToSeconds(s.endText);
            const int stop = a < b ? b : b + 86400;
            for (int y = a; y < stop; ++y) {
                const int x = y % 86400;
                if (!open) {
                    bar = BarTime{x, -1};
                    open = true;
                }
                if (++n % length == 0) {
                    bar.closeTime = x + 1;
                    bars.push_back(bar);
                    open = false;
                }
            }
            lastEnd = b;
        }
        if (open) {
            bar.closeTime = lastEnd;
            bars.push_back(bar);
        }
        total += bars.size();
    };
    for (const auto& sessions : tables.productSessions())
        one(sessions);
    for (const auto& sessions : tables.exchangeSessions())
        one(sessions);
    return total;
}

void BM_KlineTimeUtilInit(benchmark::State& state)
{
    KlineTimeUtil tables;
    const int minutes = int(state.range(0));
    for (auto _ : state) {
        tables.init(minutes);
        benchmark::DoNotOptimize(tables.productSeries().size());
    }
}
BENCHMARK(BM_KlineTimeUtilInit)->Arg(1)->Arg(5)->Arg(60)->Arg(1440)->Unit(benchmark::kMicrosecond);

void BM_SecondBySecondPartner(benchmark::State& state)
{
    KlineTimeUtil tables;
    const int minutes = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(countSecondBySecond(tables, minutes));
}
BENCHMARK(BM_SecondBySecondPartner)->Arg(1)->Arg(5)->Arg(60)->Arg(1440)->Unit(benchmark::kMicrosecond);

TradeTimeUtil& loadedTables()
{
    static TradeTimeUtil* util = [] {
        auto* u = new TradeTimeUtil;
        u->init();
        // Only a summer session and no summer rule: the search goes 500 hours back.
        u->parseTime(QStringLiteral("DST:09:00-DST:10:00"), QStringLiteral("NEVER.X"));
        return u;
    }();
    return *util;
}

// One live bar of a symbol in session: the day's open and the bar start.
void BM_GetKlineTimeLiveBar(benchmark::State& state)
{
    TradeTimeUtil& tables = loadedTables();
    const QString symbol = QStringLiteral("XAUUSD.GOODS");
    qint64 t = beijing(2024, 6, 4, 10, 7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tables.getKlineTime(symbol, t, 5));
        t += 1;
    }
}
BENCHMARK(BM_GetKlineTimeLiveBar);

// A live bar whose search for the day's open steps back the full 500 hours.
void BM_GetKlineTimeStepBack500(benchmark::State& state)
{
    TradeTimeUtil& tables = loadedTables();
    const QString symbol = QStringLiteral("NEVER.X");
    const qint64 t = beijing(2024, 6, 4, 10, 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(tables.getKlineTime(symbol, t, 5));
}
BENCHMARK(BM_GetKlineTimeStepBack500)->Unit(benchmark::kMicrosecond);

// The partner of the step back: 500 hourly tests of a Beijing clock against one session
// held in a plain vector, without lookups or season rules.
void BM_PlainHourlyScan500(benchmark::State& state)
{
    const std::vector<std::pair<int, int>> sessions{{32400, 36000}};
    const qint64 t0 = beijing(2024, 6, 4, 10, 7);
    for (auto _ : state) {
        qint64 t = t0;
        int hits = 0;
        for (int i = 0; i < 500; ++i, t -= 3600) {
            const qint64 d = ((t + 28800) % 86400 + 86400) % 86400;
            const int w = int((((t + 28800) / 86400 + 3) % 7 + 7) % 7) + 1;
            for (const auto& [a, b] : sessions)
                hits += (w <= 5 && a <= d && d <= b) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PlainHourlyScan500)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("TZ", "Asia/Shanghai");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

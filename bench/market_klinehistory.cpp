// Two costs of the K-line road. History decoding: gunzip a page file of 48-byte records and
// read them into bars; the partner gunzips the same bytes with zlib's one-call uncompress of
// the raw deflate stream and sums the records' fields in a plain loop. Client-side periods:
// the grouping walk of 100,000 one-minute bars into 15-minute bars through the listener's
// segment rule; the partner buckets the same times by integer division in a plain loop.
#include "app/market/klinehistoryfiles.h"
#include "app/market/onklinesimplecallback.h"
#include "sim/marketfeed.h"

#include "corekit/apppaths.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <zlib.h>

namespace {

constexpr int kBars = 100000;

QByteArray content()
{
    QByteArray out(qsizetype(kBars) * 48, Qt::Uninitialized);
    for (int i = 0; i < kBars; ++i) {
        const qint64 fields[6] = {1700000000 - i * 60LL, 2010000000, 2000000000, 1990000000, 2005000000, i % 500};
        std::memcpy(out.data() + qsizetype(i) * 48, fields, 48);
    }
    return out;
}

void BM_HistoryDecode(benchmark::State& state)
{
    const QByteArray gz = sim::MarketFeed::gzip(content());
    for (auto _ : state) {
        const auto plain = app::KLineHistoryFiles::gunzip(gz);
        const QList<app::KLineMo> bars = app::KLineHistoryFiles::parseRecords(*plain);
        benchmark::DoNotOptimize(bars.size());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_HistoryDecode)->Unit(benchmark::kMillisecond);

void BM_HistoryDecodePlainPartner(benchmark::State& state)
{
    const QByteArray raw = content();
    // The same content as one zlib stream, inflated by the one-call API into a sized buffer.
    QByteArray packed(qsizetype(compressBound(uLong(raw.size()))), Qt::Uninitialized);
    uLongf packedSize = uLongf(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.constData()),
             uLong(raw.size()));
    QByteArray out(raw.size(), Qt::Uninitialized);
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.constData()),
                   packedSize);
        qint64 sum = 0;
        for (qsizetype i = 0; i + 48 <= qsizetype(size); i += 48) {
            qint64 f[6];
            std::memcpy(f, out.constData() + i, 48);
            sum += f[0] + f[1] + f[2] + f[3] + f[4] + f[5];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_HistoryDecodePlainPartner)->Unit(benchmark::kMillisecond);

QList<app::KLineMo> minuteBars()
{
    QList<app::KLineMo> bars;
    bars.reserve(kBars);
    for (int i = 0; i < kBars; ++i) {
        app::KLineMo b;
        b.time = b.updateTime = 1700000000 / 900 * 900 - i * 60LL;
        b.open = b.close = 2000 + i % 7;
        b.high = b.open + 1;
        b.low = b.open - 1;
        b.volume = i % 500;
        bars << b;
    }
    return bars;
}

void BM_GroupMinutesInto15(benchmark::State& state)
{
    const QList<app::KLineMo> bars = minuteBars();
    auto no = [](const QString&, int, qint64, const QList<app::KLineMo>&) { return true; };
    app::OnKLineSimpleCallback listener(
        QStringLiteral("XAUUSD.GOODS"), [] { return true; }, [](const QString&, int, const app::KLineMo&) { return true; },
        no, no, 14);
    for (auto _ : state) {
        const QList<app::KLineMo> merged = listener.groupSegments(bars, 14);
        benchmark::DoNotOptimize(merged.size());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_GroupMinutesInto15)->Unit(benchmark::kMillisecond);

void BM_GroupMinutesInto15PlainPartner(benchmark::State& state)
{
    const QList<app::KLineMo> bars = minuteBars();
    for (auto _ : state) {
        QList<app::KLineMo> merged;
        app::KLineMo cur = bars.front();
        qint64 bucket = cur.time / 900;
        for (qsizetype i = 1; i < bars.size(); ++i) {
            const app::KLineMo& b = bars[i];
            if (b.time / 900 == bucket) {
                cur.open = b.open;
                cur.high = std::max(cur.high, b.high);
                cur.low = std::min(cur.low, b.low);
                cur.volume += b.volume;
                cur.time = b.time;
                continue;
            }
            merged << cur;
            cur = b;
            bucket = b.time / 900;
        }
        merged << cur;
        benchmark::DoNotOptimize(merged.size());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_GroupMinutesInto15PlainPartner)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("TZ", "Asia/Shanghai");
    QCoreApplication app(argc, argv);
    // A listener tidies the history cache when it is made: keep it off the user's.
    QTemporaryDir cache;
    corekit::AppPaths::setCacheDirOverride(cache.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Quotes (10005) per second through the market feed's receive path: unscramble, decode,
// dispatch, the quote cache and 100 quote callbacks. The partner is a plain loop over the
// same frames: unscramble, read the fields by offset, keep the latest per code in a hash and
// call 100 plain functions.
#include "app/market/abssocketmanager.h"
#include "app/market/person.h"
#include "app/market/quotecachemanager.h"
#include "corekit/net/bytebuffer.h"
#include "corekit/net/xorcryptoutil.h"

#include <QHash>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

const QString kKey = QStringLiteral("3735928559.305419896");
// The 2000 frames go round these 200 codes, so a code comes back every 200 frames and later quotes
// overwrite earlier ones.
constexpr int kSymbols = 200;
constexpr int kCallbacks = 100;

// Field order and widths must match what BM_PlainLoopPartner reads back by fixed offset; change
// one and the other must follow.
QList<QByteArray> makeFrames()
{
    QList<QByteArray> frames;
    for (int i = 0; i < 2000; ++i) {
        corekit::ByteBuffer w;
        // Prices are integers in millionths: i = 1 gives 1001 * 1000000 + 7919 = 1001007919, read
        // back as 1001.007919.
        const qint64 price = (1000 + i % 977) * 1000000LL + (i * 7919) % 1000000;
        w.writeInt16(10005).writeString(QStringLiteral("SYM%1.GOODS").arg(i % kSymbols, 3, 10, QLatin1Char('0')));
        for (qint64 v : {price, price - 100, price + 100, qint64(1000 + i), price + 5000, price - 2000, price - 6000,
                         price - 1500, qint64(0)})
            w.writeUint64(quint64(v));
        w.writeInt32(1700000000 + i).writeInt8(0);
        // XOR undoes itself, so decrypt on plain bytes scrambles them, and the same key turns them
        // back in the timed loops.
        frames << corekit::XorCryptoUtil::decrypt(w.toBuffer(), kKey);
    }
    return frames;
}

class NoSend : public app::AbsSocketManager {
public:
    void sendMsgPacket(int, const QByteArray&) override {}
};

void BM_MarketQuotes(benchmark::State& state)
{
    const QList<QByteArray> frames = makeFrames();
    NoSend manager;
    // Each element's address is the owner handed over with a callback. The vector has its full
    // size from the start, so the addresses stay distinct and don't move.
    std::vector<int> owners(kCallbacks);
    double sink = 0;
    for (int& o : owners)
        manager.addOnAdvancedQuoteCallback(&o, [&sink](const QString&, const app::QuoteMo& q) { sink += q.price; });
    qsizetype n = 0;
    for (auto _ : state) {
        const auto plain = app::Person::eab(frames[n++ % frames.size()], kKey);
        manager.receiveMsgPacket(plain->toBuffer());
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations());
    state.counters["cached"] = double(app::QuoteCacheManager::instance().size());
}
BENCHMARK(BM_MarketQuotes);

// The partner: the same work written as one plain loop.
struct PlainQuote {
    // Filled by position in BM_PlainLoopPartner, so reordering members would silently put values
    // in the wrong fields.
    double price, buy, sell, high, open, low, histClose;
    qint64 volume;
    qint32 time;
    double change, percent;
};
using PlainFn = void (*)(const PlainQuote&, double&);
void addPrice(const PlainQuote& q, double& sink) { sink += q.price; }

void BM_PlainLoopPartner(benchmark::State& state)
{
    const QList<QByteArray> frames = makeFrames();
    QHash<QString, PlainQuote> latest;
    std::vector<PlainFn> callbacks(kCallbacks, &addPrice);
    double sink = 0;
    qsizetype n = 0;
    for (auto _ : state) {
        const QByteArray p = corekit::XorCryptoUtil::decrypt(frames[n++ % frames.size()], kKey);
        const char* d = p.constData();
        if (qFromLittleEndian<qint16>(d) != 10005)
            continue;
        // The code is length-prefixed: SYM007.GOODS takes 12 bytes, so the numeric fields start at
        // byte 4 + 12 = 16.
        const int len = qFromLittleEndian<quint16>(d + 2);
        const QString code = QString::fromLatin1(d + 4, len);
        const char* f = d + 4 + len;
        auto at = [f](int i) { return double(qFromLittleEndian<qint64>(f + 8 * i)) * 1e-6; };
        // Index 3 is skipped because the volume sits there, at 3 * 8 = 24, and is not scaled. The
        // time follows nine 8-byte slots, at 72.
        PlainQuote q{at(0), at(1), at(2), at(4), at(5), at(6), at(7), qFromLittleEndian<qint64>(f + 24),
                     qFromLittleEndian<qint32>(f + 72), 0, 0};
        // Guards the division: if either price is zero, change and percent keep the 0 they were
        // built with.
        if (q.price != 0 && q.histClose != 0) {
            q.change = q.price - q.histClose;
            q.percent = q.change * 100 / std::abs(q.histClose);
        }
        latest.insert(code, q);
        for (PlainFn fn : callbacks)
            fn(q, sink);
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLoopPartner);

} // namespace

BENCHMARK_MAIN();

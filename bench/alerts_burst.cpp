// Alerts under load, each beside a plain partner measured in the same run.
// - The simulator's book: 10,000 price alerts on 200 symbols, 100,000 quote steps per pass
//   (each symbol's alerts are kept per code); the partner keeps each symbol's open bounds in
//   a plain array and drops one as it fires, the least a book of this kind can do. Both are
//   checked against the alerts a scan of every alert on every quote finds firing.
// - The managers: a 500-alert list reply and 1,000 price triggers of held alerts per pass,
//   through the 10017 entry point; the partner reads the same bytes by offset and finds each
//   alert through a hash from id to index.
#include "app/alerts/indexwarnmag.h"
#include "app/alerts/pricewarnmag.h"
#include "corekit/net/bytebuffer.h"
#include "offscreenmain.h"
#include "sim/alertservice.h"
#include "sim/marketsocketservice.h"

#include <QApplication>
#include <QHash>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Times two pairs of benchmarks over generated data and checks the results of the first pair.
// Quote steps and alerts are built before the timed loops; the simulator's book and its partner
// each replay all of them, and the alerts they fired must equal those a brute-force scan marks.
// The second pair consumes prebuilt message bytes, a list reply followed by triggers, once through
// the app's managers and once through direct offset reads. Fixed random seeds give both sides of a
// pair the same input, and an alert's index ties it to its symbol throughout.
constexpr int kSymbols = 200;
constexpr int kAlerts = 10000;
constexpr int kSteps = 100000;
constexpr int kListSize = 500;
constexpr int kTriggers = 1000;

QString symbolOf(int i) { return QStringLiteral("SYM%1.GOODS").arg(i, 3, 10, QLatin1Char('0')); }
// Prices are integers in millionths: symbol 7 starts at 107000000, which is 107.0. Each base is a
// multiple of 1000000, so the divisions in the walk and in the alert distances leave no remainder.
qint64 basePriceOf(int symbol) { return (100 + symbol) * 1000000LL; }

struct Step {
    int symbol;
    sim::MarketFeed::QuoteValues values;
};

// Each symbol walks around its base price (a few per cent either way); each alert sits
// 0.5-5 % away, so a pass fires some of them and the others wait.
std::vector<Step> makeSteps()
{
    // The seed is fixed and the draws are reduced with % instead of a library distribution, so
    // every call yields the same walk and the figures of separate runs stay comparable.
    std::mt19937 rng(20240301);
    std::vector<qint64> price(kSymbols);
    for (int s = 0; s < kSymbols; ++s)
        price[size_t(s)] = basePriceOf(s);
    std::vector<Step> steps;
    steps.reserve(kSteps);
    for (int i = 0; i < kSteps; ++i) {
        const int s = int(rng() % kSymbols);
        qint64& p = price[size_t(s)];
        const qint64 base = basePriceOf(s);
        // Steps of up to 0.2 % of the base, pulled back toward it.
        p += (qint64(rng() % 2001) - 1000) * (base / 500000) + (base - p) / 100;
        // Slot 0 is the current price, the one value the scan and the plain partner compare with
        // the bounds.
        steps.push_back({s, {p, p - 1, p + 1, 10, p, p, p, base, 0}});
    }
    return steps;
}

// Alert i belongs to symbol i % kSymbols, an order the scan and the partner rely on to find an
// alert's symbol without comparing codes.
std::vector<sim::AlertService::PriceAlert> makeAlerts()
{
    std::vector<sim::AlertService::PriceAlert> out;
    out.reserve(kAlerts);
    for (int i = 0; i < kAlerts; ++i) {
        sim::AlertService::PriceAlert a;
        a.userId = 42;
        a.code = symbolOf(i % kSymbols);
        const qint64 base = basePriceOf(i % kSymbols);
        // The distance grows by 0.1 % with each round of 200 alerts and starts over after 46
        // rounds. Alert 201 is on symbol 1 in round 1: 101000000 * 6 / 1000 = 606000, so its lower
        // bound is 100394000.
        const qint64 away = base * (5 + (i / kSymbols) % 46) / 1000;
        // Only one bound is set, the other keeps the struct's default. As kSymbols is even, i and
        // its symbol share parity: even symbols get upper bounds only, odd symbols lower bounds
        // only.
        if (i % 2 == 0)
            a.more = base + away;
        else
            a.less = base - away;
        out.push_back(a);
    }
    return out;
}

// Which alerts fire over the steps, found the slow sure way: every alert on every quote.
std::vector<char> firedByScan(const std::vector<Step>& steps, const std::vector<sim::AlertService::PriceAlert>& alerts)
{
    std::vector<char> done(alerts.size(), 0);
    for (const Step& s : steps) {
        const qint64 p = s.values[0];
        for (size_t i = 0; i < alerts.size(); ++i) {
            // A fired alert is skipped from then on, so each one fires at most once, however often
            // the price returns to its bound.
            if (done[i] || int(i % kSymbols) != s.symbol)
                continue;
            const auto& a = alerts[i];
            if ((a.more != sim::AlertService::kNoUpper && p >= a.more) || (a.less != sim::AlertService::kNoLower && p <= a.less))
                done[i] = 1;
        }
    }
    return done;
}

void BM_SimAlertBook(benchmark::State& state)
{
    const std::vector<Step> steps = makeSteps();
    const std::vector<sim::AlertService::PriceAlert> alerts = makeAlerts();
    const std::vector<char> want = firedByScan(steps, alerts);
    QStringList codes;
    for (int s = 0; s < kSymbols; ++s)
        codes << symbolOf(s);
    int fired = 0;
    std::vector<char> got(alerts.size(), 0);
    for (auto _ : state) {
        state.PauseTiming();
        // Firing changes the book, so every pass seeds a new one while the clock is paused; a
        // reused book would have fewer alerts left to fire.
        sim::MarketSocketService service(1);
        sim::MarketFeed feed(service, 1);
        sim::AlertService book(service, feed);
        for (const auto& a : alerts)
            book.seedPrice(a);
        state.ResumeTiming();
        for (const Step& s : steps)
            book.evaluateStep(codes[s.symbol], s.values);
        state.PauseTiming();
        fired = book.pricePushes;
        // Seeded in order, the book's alerts stand where the inputs do.
        for (qsizetype i = 0; i < book.priceAlerts().size(); ++i)
            got[size_t(i)] = book.priceAlerts()[i].state == 1 ? 1 : 0;
        state.ResumeTiming();
    }
    // Each pass overwrites the flags, so this compares the last pass with the scan.
    if (got != want)
        state.SkipWithError("the book fired other alerts than the scan finds");
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.counters["fired"] = fired;
}
BENCHMARK(BM_SimAlertBook)->Unit(benchmark::kMillisecond);

void BM_SimAlertBook_PlainPartner(benchmark::State& state)
{
    const std::vector<Step> steps = makeSteps();
    const std::vector<sim::AlertService::PriceAlert> alerts = makeAlerts();
    const std::vector<char> want = firedByScan(steps, alerts);
    // The index remembers the alert's place in the input, since removals reorder the open list and
    // the result is checked by input position.
    struct Open {
        qint64 more;
        qint64 less;
        int index;
    };
    int fired = 0;
    std::vector<char> done(alerts.size(), 0);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::vector<Open>> bySymbol(kSymbols);
        for (size_t i = 0; i < alerts.size(); ++i)
            bySymbol[i % kSymbols].push_back({alerts[i].more, alerts[i].less, int(i)});
        std::fill(done.begin(), done.end(), 0);
        state.ResumeTiming();
        fired = 0;
        for (const Step& s : steps) {
            const qint64 p = s.values[0];
            std::vector<Open>& open = bySymbol[size_t(s.symbol)];
            for (size_t k = 0; k < open.size();) {
                const Open& a = open[k];
                if ((a.more != sim::AlertService::kNoUpper && p >= a.more) || (a.less != sim::AlertService::kNoLower && p <= a.less)) {
                    // The index must be read before the slot is overwritten, because a refers to
                    // open[k] itself.
                    done[size_t(a.index)] = 1;
                    ++fired;
                    // The last entry fills the gap, which avoids shifting the rest. k stays put
                    // because the entry moved in has not been tested yet: if A fires in [A, B, C],
                    // the list becomes [C, B] and C is tested next.
                    open[k] = open.back();
                    open.pop_back();
                } else {
                    ++k;
                }
            }
        }
        benchmark::DoNotOptimize(done.data());
    }
    if (done != want)
        state.SkipWithError("the partner fired other alerts than the scan finds");
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.counters["fired"] = fired;
}
BENCHMARK(BM_SimAlertBook_PlainPartner)->Unit(benchmark::kMillisecond);

// ---- the managers

struct ManagerBytes {
    QByteArray list;
    std::vector<QByteArray> triggers;
};

// Builds one list reply (two 16-bit values, the second the record count, then the records) and the
// triggers (a 16-bit value, one record, nine 64-bit values). Trigger ids are 1000 + k with k below
// kListSize, so each names an alert of the list.
ManagerBytes makeManagerBytes()
{
    ManagerBytes b;
    corekit::ByteBuffer list;
    list.writeInt16(1).writeInt16(kListSize);
    for (int i = 0; i < kListSize; ++i) {
        app::STWarn w;
        w.warnID = 1000 + i;
        w.userID = 42;
        w.warnMore = basePriceOf(i % kSymbols) * 2;
        w.warnLess = app::kWarnNoLowerBound;
        w.strCodeMarket = symbolOf(i % kSymbols);
        w.write(list);
    }
    b.list = list.toBuffer();
    std::mt19937 rng(7);
    for (int i = 0; i < kTriggers; ++i) {
        corekit::ByteBuffer t;
        t.writeInt16(5);
        app::STWarn w;
        const int k = int(rng() % kListSize);
        w.state = 1;
        w.warnID = 1000 + k;
        w.userID = 42;
        w.warnMore = basePriceOf(k % kSymbols) * 2;
        w.warnLess = app::kWarnNoLowerBound;
        w.strCodeMarket = symbolOf(k % kSymbols);
        w.write(t);
        for (int v = 0; v < 9; ++v)
            t.writeUint64(quint64(w.warnMore));
        b.triggers.push_back(t.toBuffer());
    }
    return b;
}

void BM_AlertManagers(benchmark::State& state)
{
    const ManagerBytes bytes = makeManagerBytes();
    // The senders discard what they are given, so no network is involved.
    app::IndexWarnMag index([](const QByteArray&) {});
    app::PriceWarnMag price(index, [](const QByteArray&) {});
    for (auto _ : state) {
        corekit::ByteBuffer list(bytes.list);
        price.handleWarnOperationMessage(list);
        for (const QByteArray& t : bytes.triggers) {
            corekit::ByteBuffer r(t);
            price.handleWarnOperationMessage(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * (kListSize + kTriggers));
}
BENCHMARK(BM_AlertManagers)->Unit(benchmark::kMicrosecond);

struct PlainWarn {
    int state;
    quint32 userId;
    quint32 warnId;
    QString code;
    qint64 more;
    qint64 less;
};

// Decodes one little-endian record and returns the position just past it, so calls can be chained.
// The code's length shifts what follows: the 12 bytes of SYM000.GOODS put the bounds at offset 27,
// after 4 skipped bytes, and the next record at 43. Lengths are not checked, so the caller must
// pass a whole record.
const char* readPlainWarn(const char* d, PlainWarn& w)
{
    w.state = qint8(d[0]);
    w.userId = qFromLittleEndian<quint32>(d + 1);
    w.warnId = qFromLittleEndian<quint32>(d + 5);
    const int len = qFromLittleEndian<quint16>(d + 9);
    w.code = QString::fromUtf8(d + 11, len);
    const char* f = d + 11 + len + 4;
    w.more = qFromLittleEndian<qint64>(f);
    w.less = qFromLittleEndian<qint64>(f + 8);
    return f + 16;
}

void BM_AlertManagers_PlainPartner(benchmark::State& state)
{
    const ManagerBytes bytes = makeManagerBytes();
    std::vector<PlainWarn> held;
    QHash<quint32, int> byId;
    for (auto _ : state) {
        held.clear();
        byId.clear();
        const char* d = bytes.list.constData() + 2;
        const int n = qFromLittleEndian<qint16>(d);
        d += 2;
        held.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            d = readPlainWarn(d, held[size_t(i)]);
            byId.insert(held[size_t(i)].warnId, i);
        }
        for (const QByteArray& t : bytes.triggers) {
            PlainWarn w;
            const char* v = readPlainWarn(t.constData() + 2, w);
            // The first value after the record is the price; 200000000 becomes 200.0.
            const double p = double(qFromLittleEndian<qint64>(v)) / 1e6;
            const auto it = byId.constFind(w.warnId);
            if (it == byId.cend()) {
                // The index is taken before the push, when the size equals the new entry's place.
                byId.insert(w.warnId, int(held.size()));
                held.push_back(w);
            } else if (held[size_t(*it)].state != w.state) {
                held[size_t(*it)].state = w.state;
            }
            benchmark::DoNotOptimize(p);
        }
        benchmark::DoNotOptimize(held.data());
    }
    state.SetItemsProcessed(state.iterations() * (kListSize + kTriggers));
}
BENCHMARK(BM_AlertManagers_PlainPartner)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return benchmain::runOffscreen<QApplication>(argc, argv); }

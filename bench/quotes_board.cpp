// The quotes board's two hot paths, each beside a plain loop over the same data:
// - one symbol search (one-letter and two-letter query) over a 20,000-symbol store, beside a
//   loop that lower-cases each code and tests it with startsWith/contains;
// - 10005 quotes for 500 codes fanned out through the quote hub to three shown lists (one
//   frame), beside a loop that finds each list's row in a hash and formats it.
#include "app/market/quotehub.h"
#include "app/quotes/searchengine.h"

#include <QCoreApplication>
#include <QHash>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Each hot path is paired with a plain loop whose data comes from the same helpers, so both sides
// of a pair work on equal input. The searches read one shared store, while each fan-out run makes
// its own rows and quotes. The hub side has to subscribe its rows before it publishes; its partner
// indexes them in hashes instead. In the store, a code's letters are the base-26 digits of i,
// lowest first, shifted by 0, 7, 14 and 21: i = 0 gives AHOV0, i = 27 gives BIOV27.
QList<app::MarketCategoryMo> makeStore(int n)
{
    QList<app::MarketCategoryMo> store;
    store.reserve(n);
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int i = 0; i < n; ++i) {
        QString code;
        for (int k = 0, v = i; k < 4; ++k, v /= 26)
            code += QLatin1Char(letters[(v + k * 7) % 26]);
        code += QString::number(i % 1000);
        app::MarketCategoryMo s({QStringLiteral("品种%1").arg(i), code, QStringLiteral("EX%1").arg(i % 40)});
        s.ntype = QStringLiteral("FUTURES");
        s.currency = QStringLiteral("USD");
        store << s;
    }
    return store;
}

// Built on the first call and kept until the process ends, so the search benchmarks all read one
// list.
const QList<app::MarketCategoryMo>& store()
{
    static const QList<app::MarketCategoryMo> s = makeStore(20000);
    return s;
}

void BM_Search(benchmark::State& state, const char* query)
{
    const QString q = QString::fromLatin1(query);
    int total = 0;
    for (auto _ : state) {
        const app::search::Outcome out = app::search::performSearch(q, {}, store(), {}, {});
        total = out.total;
        benchmark::DoNotOptimize(out.rows.size());
    }
    state.counters["total"] = total;
}

void BM_SearchPartner(benchmark::State& state, const char* query)
{
    const QString lq = QString::fromLatin1(query).toLower();
    int hits = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counter shows one pass and not a sum. For the query a it is
        // 770: every 26th of the 20,000 codes starts with A.
        hits = 0;
        for (const app::MarketCategoryMo& s : store()) {
            const QString code = s.code.toLower();
            // One letter matches only at the start of a code; two or more may match anywhere in
            // it. ABOV520 is a prefix match for ab.
            if (code.startsWith(lq) || (lq.size() > 1 && code.contains(lq)))
                ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}

constexpr int kCodes = 500;
constexpr int kLists = 3;

// The full codes must be spelled as in makeLists, because the rows are subscribed and indexed by
// theirs.
QList<app::QuoteMo> makeQuotes()
{
    QList<app::QuoteMo> quotes;
    for (int i = 0; i < kCodes; ++i) {
        app::QuoteMo q;
        q.fullCode = QStringLiteral("SYM%1.GOODS").arg(i);
        q.price = 1000 + i;
        q.change = (i % 3) - 1;
        q.changePercent = q.change / 10;
        quotes << q;
    }
    return quotes;
}

std::vector<std::vector<std::shared_ptr<app::MineChooseMo>>> makeLists()
{
    std::vector<std::vector<std::shared_ptr<app::MineChooseMo>>> lists(kLists);
    for (auto& l : lists)
        for (int i = 0; i < kCodes; ++i)
            l.push_back(std::make_shared<app::MineChooseMo>(
                app::MineChooseFields{QStringLiteral("n"), QStringLiteral("SYM%1").arg(i), QStringLiteral("SYM%1.GOODS").arg(i), {}, 2}));
    return lists;
}

void BM_FanOut(benchmark::State& state)
{
    // Locals are destroyed in reverse order: the subscriptions go first, then the rows their
    // callbacks hold by raw pointer, and the hub last.
    app::QuoteHub hub(0);
    auto lists = makeLists();
    QObject owner;
    std::vector<app::QuoteHub::Subscription> subs;
    for (auto& l : lists)
        for (auto& row : l)
            subs.push_back(hub.subscribe(row->codeWithEx(), &owner, [r = row.get()](const app::QuoteMo& q) { r->updateFromQuote(q); }));
    QList<app::QuoteMo> quotes = makeQuotes();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (app::QuoteMo& q : quotes) {
            // Odd rounds add 0.5 and even rounds take it off, so a price changes in every round
            // but never drifts: 1000, 1000.5, 1000.
            q.price += (round % 2) ? 0.5 : -0.5;
            hub.publish(q);
        }
        // Inside the timed loop, so whatever publishing left to the event loop is paid for in the
        // same pass.
        QCoreApplication::processEvents(); // the frame
    }
    state.SetItemsProcessed(state.iterations() * kCodes);
}

void BM_FanOutPartner(benchmark::State& state)
{
    auto lists = makeLists();
    // One hash per list, so a quote costs three lookups, 1500 a pass. A missing key gives a null
    // pointer, hence the test before the update.
    std::vector<QHash<QString, app::MineChooseMo*>> index(kLists);
    for (int k = 0; k < kLists; ++k)
        for (auto& row : lists[size_t(k)])
            index[size_t(k)].insert(row->codeWithEx(), row.get());
    QList<app::QuoteMo> quotes = makeQuotes();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (app::QuoteMo& q : quotes) {
            q.price += (round % 2) ? 0.5 : -0.5;
            for (const auto& idx : index)
                if (app::MineChooseMo* r = idx.value(q.fullCode))
                    r->updateFromQuote(q);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCodes);
}

} // namespace

BENCHMARK_CAPTURE(BM_Search, one_letter, "a")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchPartner, one_letter, "a")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, two_letters, "ab")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchPartner, two_letters, "ab")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FanOut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FanOutPartner)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

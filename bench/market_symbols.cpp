// Two reference-data costs. Start-up: decoding and indexing a 5,000-symbol list (parse,
// MarketDataMo::fromJson, SymbolUtil::saveMarketData); the partner parses the same text and
// fills a hash of full code to name in a plain loop. Quote rows: MineChooseMo::updateFromQuote
// per row; the partner formats the same three texts in a plain loop.
#include "app/market/minechoosemo.h"
#include "app/market/symbolutil.h"

#include "benchloop.h"

#include <QCoreApplication>
#include <QHash>
#include <benchmark/benchmark.h>

namespace {

QByteArray makeList(int n)
{
    ordered_json stocks = ordered_json::array();
    for (int i = 0; i < n; ++i) {
        const std::string code = "SYM" + std::to_string(i);
        // The JSON library makes an object of a braced list whose items are all pairs led by a
        // string; {1, 2} has no such pairs and stays an array.
        stocks.push_back({{"cn", "品种" + std::to_string(i)}, {"code", code}, {"currency", "USD"}, {"decimal", 2},
                          {"exchange", "GOODS"}, {"is_trade", 1}, {"ntype", "ST_OTHER"}, {"subclass", {1, 2}},
                          {"effect", 1}, {"isA", false}, {"DN", code + ".G"}});
    }
    const ordered_json doc = {{"all_exchange", {{{"cn", "国际商品"}, {"name", "GOODS"}}}},
                              {"all_stock", stocks},
                              {"all_type", {{{"name", "贵金属"}, {"recommand", {"SYM1.GOODS"}}, {"list", {{{"exchange", {"GOODS"}}}}}}}},
                              {"version", "1"}};
    return corekit::dumpJson(doc);
}

void BM_SymbolListDecodeAndIndex(benchmark::State& state)
{
    const QByteArray text = makeList(5000);
    benchloop::passes(state, 5000, [&text] {
        // A fresh store each pass, so indexing starts from empty; its destruction falls inside the
        // pass too.
        app::SymbolUtil store;
        store.saveMarketData(app::MarketDataMo::fromJson(corekit::parseJson(text)));
        return store.indexedKeyCount();
    });
}
BENCHMARK(BM_SymbolListDecodeAndIndex)->Unit(benchmark::kMillisecond);

void BM_SymbolListPlainPartner(benchmark::State& state)
{
    const QByteArray text = makeList(5000);
    benchloop::passes(state, 5000, [&text] {
        // The document is const, and looking up a missing key in a const object is not allowed, so
        // makeList must keep writing all_stock, code, exchange and cn.
        const ordered_json j = corekit::parseJson(text);
        QHash<QString, QString> byCode;
        // The key joins two fields: SYM7 and GOODS give SYM7.GOODS.
        for (const ordered_json& s : j["all_stock"])
            byCode.insert(QString::fromStdString(s["code"].get<std::string>() + "." + s["exchange"].get<std::string>()),
                          QString::fromStdString(s["cn"].get<std::string>()));
        return byCode.size();
    });
}
BENCHMARK(BM_SymbolListPlainPartner)->Unit(benchmark::kMillisecond);

std::vector<app::QuoteMo> makeQuotes()
{
    std::vector<app::QuoteMo> quotes(1000);
    for (int i = 0; i < 1000; ++i) {
        quotes[i].price = 2600 + i * 0.37;
        // Runs from -3.2 to 2.8 and is never zero: i % 7 of 0 to 3 gives a fall, 4 to 6 a rise, so
        // both sign branches are used.
        quotes[i].change = (i % 7) - 3.2;
        // Percent against a base of 2600: change * 100 / 2600 is change / 26, so -3.2 gives about
        // -0.12.
        quotes[i].changePercent = quotes[i].change / 26;
    }
    return quotes;
}

void BM_QuoteRowUpdate(benchmark::State& state)
{
    const auto quotes = makeQuotes();
    app::MineChooseMo row({QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("XAUUSD.GOODS"), {}, 2});
    int changes = 0;
    // A changed signal from the row is delivered to this slot at once, so delivery counts in the
    // update's time.
    QObject::connect(&row, &app::MineChooseMo::changed, [&changes] { ++changes; });
    benchloop::cycle(state, quotes, [&row](const app::QuoteMo& q, size_t) { row.updateFromQuote(q); });
    benchmark::DoNotOptimize(changes);
}
BENCHMARK(BM_QuoteRowUpdate);

void BM_QuoteRowPlainPartner(benchmark::State& state)
{
    const auto quotes = makeQuotes();
    QString price, change, percent;
    benchloop::cycle(state, quotes, [&](const app::QuoteMo& q, size_t) {
        price = QString::number(q.price, 'f', 2);
        // QString::number writes a minus but no plus, so the plus is added by hand: 0.8 becomes
        // +0.80, -3.2 becomes -3.20.
        change = (q.change >= 0 ? QStringLiteral("+") : QString()) + QString::number(q.change, 'f', 2);
        // The sign is chosen by change, not changePercent; makeQuotes gives both the same sign. A
        // change of 0.8 gives +0.03% after a leading space.
        percent = (q.change >= 0 ? QStringLiteral(" +") : QStringLiteral(" ")) + QString::number(q.changePercent, 'f', 2)
            + QLatin1Char('%');
        return price.size() + change.size() + percent.size();
    });
}
BENCHMARK(BM_QuoteRowPlainPartner);

} // namespace

int main(int argc, char** argv)
{
    // The row reads the skin's text colour.
    QCoreApplication app(argc, argv);
    // Takes the benchmark flags out of argv, so it must come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

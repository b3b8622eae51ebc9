// History merging and plus-filter matching as the feed runs them.
//
// analyzeHistoryDate merges one 1,000-row page spread over five days into a fresh category
// (records built from the rows, the main category's rules, de-duplication, the item cache,
// day headers). Its partner in the same run is a plain loop over the same rows: read the id
// and time texts, keep them in a vector, insert a header where the day changes.
//
// The plus filter matches 10,000 records (read once from their items, as the feed holds
// them) against a filter with two include keywords, one include kind and one exclude kind.
// Its partner looks for the same two words in the same records' title and content with
// QString::contains.
//
// Read each goal as a rate and as the ratio to its partner.
#include "app/news/newshistoryrequest.h"
#include "app/news/newsmag.h"
#include "app/news/newsmodel.h"
#include "app/news/plusfilter.h"
#include "corekit/localstorageutil.h"

#include "benchloop.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

QList<ordered_json> historyPage()
{
    QList<ordered_json> rows;
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(8 * 3600);
    for (int i = 0; i < 1000; ++i) {
        const QDateTime t = start.addSecs(-i * 430); // about five days
        rows << ordered_json{{"id", "h" + std::to_string(i)},
                             {"action", 1},
                             {"type", 0},
                             {"important", i % 5 == 0 ? 1 : 0},
                             {"time", t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()},
                             {"channel", {1}},
                             {"data", {{"title", ""}, {"content", "【美联储】维持利率不变，报" + std::to_string(1000 + i) + "。"}}}};
    }
    return rows;
}

std::vector<app::NewsModel> records()
{
    static const char* const words[] = {"黄金", "原油", "美元", "欧元", "非农"};
    std::vector<app::NewsModel> items;
    for (int i = 0; i < 10000; ++i)
        items.push_back(app::NewsModel::fromJson(ordered_json{
            {"id", "c" + std::to_string(i)},
            {"kinds", {{{"id", i % 7 + 1}, {"cids", {i % 11 + 20}}}}},
            {"data",
             {{"title", std::string(words[i % 5]) + "快讯"},
              {"content", "市场消息：" + std::string(words[(i / 5) % 5]) + "走势，编号" + std::to_string(i)}}}}));
    return items;
}

struct Env {
    Env()
    {
        corekit::LocalStorageUtil::init(dir.path());
        (void)app::NewsMag::instance();
    }
    QTemporaryDir dir;
};
Env& env()
{
    static Env e;
    return e;
}

void BM_HistoryPage_PlainLoop(benchmark::State& state)
{
    const QList<ordered_json> rows = historyPage();
    struct Row {
        QString id, time;
    };
    benchloop::passes(state, rows.size(), [&rows] {
        std::vector<Row> out;
        out.reserve(size_t(rows.size()) + 8);
        QString day;
        for (const ordered_json& r : rows) {
            Row row{QString::fromStdString(r["id"].get<std::string>()), QString::fromStdString(r["time"].get<std::string>())};
            const QString d = row.time.left(10);
            if (d != day) {
                day = d;
                out.push_back({QString(), d});
            }
            out.push_back(std::move(row));
        }
        return out;
    });
}
BENCHMARK(BM_HistoryPage_PlainLoop);

void BM_HistoryPage_AnalyzeHistoryDate(benchmark::State& state)
{
    env();
    const QList<ordered_json> rows = historyPage();
    app::NewsHistoryRequest req([] { return QStringList{}; }, [] { return app::NewsMag::instance().mainId(); });
    auto cat = std::make_shared<app::NewsCategoryModel>(app::NewsMag::instance().mainChannelIds(),
                                                        app::NewsMag::instance().mainId(), QList<app::NewsModelPtr>{},
                                                        app::NewsMag::kMainName);
    const QDateTime floor = app::NewsHistoryRequest::historyFloor();
    benchloop::passes(state, rows.size(), [&] {
        req.analyzeHistoryDate(rows, floor, cat, true, false, false);
        return cat->newsList.size();
    });
    state.counters["rows_added"] = double(cat->lastPageCount);
    state.counters["list_size"] = double(cat->newsList.size());
}
BENCHMARK(BM_HistoryPage_AnalyzeHistoryDate);

app::PlusFlashFilterConfig filter()
{
    app::PlusFlashFilterConfig c;
    c.matchMode = app::PlusFilterMatchMode::any;
    c.includeKeywords = {QStringLiteral("黄金"), QStringLiteral("非农")};
    c.includeKinds = {3};
    c.excludeKinds = {6};
    return c;
}

void BM_PlusFilter_PlainLoop(benchmark::State& state)
{
    env();
    const std::vector<app::NewsModel> items = records();
    const QString a = QStringLiteral("黄金"), b = QStringLiteral("非农");
    benchloop::passes(state, qint64(items.size()), [&] {
        int passed = 0;
        for (const app::NewsModel& it : items)
            passed += it.title.contains(a) || it.content.contains(a) || it.title.contains(b) || it.content.contains(b);
        return passed;
    });
}
BENCHMARK(BM_PlusFilter_PlainLoop);

void BM_PlusFilter_Matcher(benchmark::State& state)
{
    env();
    const std::vector<app::NewsModel> items = records();
    const app::PlusFlashFilterConfig c = filter();
    int passed = 0;
    benchloop::passes(state, qint64(items.size()), [&] {
        passed = 0;
        for (const app::NewsModel& it : items)
            passed += app::PlusFlashFilterMatcher::passes(c, it);
        return passed;
    });
    state.counters["passed"] = double(passed);
}
BENCHMARK(BM_PlusFilter_Matcher);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

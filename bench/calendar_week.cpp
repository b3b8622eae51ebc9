// A week of macro data as the calendar takes it in: seven day replies of 150 items each
// (Base64, inflate, parse, store) and the filtered day list of each, beside parsing the same
// inflated JSON alone in the same run.
#include "app/calendar/calendardamag.h"
#include "corekit/localstorageutil.h"
#include "corekit/zinflate.h"
#include "sim/calendarfeed.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

// Builds one set of synthetic day payloads and runs two benchmarks over it. The first benchmark
// hands each payload to the calendar singleton and asks for that day's list; the second only
// parses the JSON text recovered from the same payloads. The three lists are parallel, so one
// index means one day in all of them.
struct Week {
    QStringList dates;
    QStringList payloads;
    QList<QByteArray> inflated;
};

// Filled once, on the first call, and shared read-only afterwards. Both benchmarks call it before
// their timing loop, so generating and inflating the data is not measured.
const Week& week()
{
    static const Week w = [] {
        Week out;
        const char* const countries[] = {"美国", "欧元区", "中国", "日本", "英国", "澳大利亚"};
        for (int d = 0; d < 7; ++d) {
            // Runs from Monday to Sunday: d = 6 gives 2025-01-12.
            const QDate day = QDate(2025, 1, 6).addDays(d);
            const QString key = day.toString(QStringLiteral("yyyy-MM-dd"));
            ordered_json items = ordered_json::array();
            for (int i = 0; i < 150; ++i) {
                // Ids stay distinct across days because 150 items fit within a step of 1000. Seven
                // items share an hour: i = 149 gives id 149 on the first day, at 21:29.
                ordered_json item{{"data_id", d * 1000 + i},
                                  {"pub_time", (key + QStringLiteral(" %1:%2:00").arg(i / 7 % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))).toStdString()},
                                  {"pub_time_unix", 1736100000 + i * 60},
                                  {"country", countries[i % 6]},
                                  {"time_period", "12月"},
                                  {"indicator_name", "季调后非农就业人数变动"},
                                  {"flag_url", "http://127.0.0.1/files/calendar/flag_01.png"},
                                  {"star", 1 + i % 5},
                                  {"affect", i % 2},
                                  {"show_affect", 1},
                                  {"unit", i % 2 ? "%" : "万人"},
                                  {"previous", "3.2"},
                                  {"consensus", "3.1"}};
                // Every third item has no actual value, which leaves 100 of the 150 with one.
                if (i % 3)
                    item["actual"] = "3.3";
                items.push_back(item);
            }
            out.dates << key;
            out.payloads << sim::CalendarFeed::payloadFor(items);
            // Unwraps the payload just built, so the parse-only case reads text taken from the
            // same bytes.
            const ordered_json outer = corekit::parseJson(out.payloads.last().toUtf8());
            out.inflated << *corekit::inflateBytes(QByteArray::fromBase64(QByteArray::fromStdString(outer["data"].get<std::string>())),
                                                   corekit::ZFormat::Zlib, corekit::kJsonMaxNetworkBytes);
        }
        return out;
    }();
    return w;
}

void BM_CalendarWeekTakeIn(benchmark::State& state)
{
    QTemporaryDir dir;
    corekit::LocalStorageUtil::init(dir.path());
    const Week& w = week();
    app::CalendarDaMag& da = app::CalendarDaMag::instance();
    for (auto _ : state) {
        qsizetype kept = 0;
        for (int d = 0; d < 7; ++d) {
            // The second argument is the date without dashes, such as 20250106. Later iterations
            // pass the same seven days again.
            da.processCalendarData(w.dates[d], QString(w.dates[d]).remove(u'-'), w.payloads[d]);
            kept += da.getCalenDateModel(w.dates[d])->size();
        }
        benchmark::DoNotOptimize(kept);
    }
    // Must match the day and item counts used in week(), 1050 items per iteration.
    state.SetItemsProcessed(state.iterations() * 7 * 150);
}
BENCHMARK(BM_CalendarWeekTakeIn)->Unit(benchmark::kMicrosecond);

// The partner: only the JSON parse of the same seven inflated texts.
void BM_CalendarWeekParseOnly(benchmark::State& state)
{
    const Week& w = week();
    for (auto _ : state) {
        std::size_t n = 0;
        // Summing the sizes makes the result depend on each parse, so none can be optimised away.
        for (const QByteArray& json : w.inflated)
            n += corekit::parseJsonText(json, corekit::JsonLimits::network()).value.size();
        benchmark::DoNotOptimize(n);
    }
    // The same item count as the take-in case, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * 7 * 150);
}
BENCHMARK(BM_CalendarWeekParseOnly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// A 200-item macro day as the calendar tab shows it: the list built to its first painted
// frame, and the redraw after a filter change, beside a plain column of 200 labels with the
// same texts built and painted in the same run.
#include "app/account/userinfomag.h"
#include "app/calendar/calendardamag.h"
#include "app/calendar/calendarfiltermanager.h"
#include "app/calendar/calendarlists.h"
#include "corekit/localstorageutil.h"
#include "offscreenmain.h"
#include "sim/calendarfeed.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

const QString kDay = QStringLiteral("2025-01-06");

struct Day {
    Day()
    {
        corekit::LocalStorageUtil::init(dir.path());
        app::UserInfoMag::instance().setToken(QStringLiteral("bench"));
        const char* const countries[] = {"美国", "欧元区", "中国", "日本", "英国", "澳大利亚"};
        ordered_json items = ordered_json::array();
        for (int i = 0; i < 200; ++i) {
            items.push_back({{"data_id", i},
                             {"pub_time", (kDay + QStringLiteral(" %1:%2:00").arg(i / 9 % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))).toStdString()},
                             {"country", countries[i % 6]},
                             {"time_period", "12月"},
                             {"indicator_name", "季调后非农就业人数变动"},
                             {"star", 1 + i % 5},
                             {"show_affect", 1},
                             {"unit", i % 2 ? "%" : "万人"},
                             {"previous", "3.2"},
                             {"consensus", "3.1"}});
            if (i % 3)
                items.back()["actual"] = "3.3";
            texts << QStringLiteral("%1 季调后非农就业人数变动 3.2 3.1 3.3").arg(i);
        }
        app::CalendarDaMag::instance().processCalendarData(kDay, QStringLiteral("20250106"), sim::CalendarFeed::payloadFor(items));
    }
    QTemporaryDir dir;
    QStringList texts;
};

void paintOnce(QWidget& w)
{
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    w.render(&img);
    benchmark::DoNotOptimize(img.constBits());
}

void BM_CalendarDayFirstFrame(benchmark::State& state)
{
    benchmain::appFixture<Day>();
    for (auto _ : state) {
        app::CalendarDateWidget list(false, kDay, {});
        list.resize(1280, 800);
        list.show();
        QApplication::processEvents();
        paintOnce(list);
    }
}

void BM_CalendarDayFilterRedraw(benchmark::State& state)
{
    benchmain::appFixture<Day>();
    app::CalendarDateWidget list(false, kDay, {});
    list.resize(1280, 800);
    list.show();
    QApplication::processEvents();
    auto& filter = app::CalendarFilterManager::instance();
    bool published = false;
    for (auto _ : state) {
        published = !published;
        filter.filterState = published ? QStringLiteral("已公布") : QStringLiteral("全部");
        filter.saveFilterCountry(); // posts strCalendarFilter; the list redraws
        paintOnce(list);
    }
    filter.filterState = QStringLiteral("全部");
    filter.saveFilterCountry();
}

// The partner: 200 labels of the same texts in a column, built and painted.
void BM_PlainLabelColumn(benchmark::State& state)
{
    const Day& day = benchmain::appFixture<Day>();
    for (auto _ : state) {
        QWidget w;
        auto* v = new QVBoxLayout(&w);
        for (const QString& t : day.texts)
            v->addWidget(new QLabel(t));
        w.resize(1280, 800);
        w.show();
        QApplication::processEvents();
        paintOnce(w);
    }
}

BENCHMARK(BM_CalendarDayFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarDayFilterRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLabelColumn)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Flags and the usage log stay on the loopback.
    for (const char* v : {"QUVIO_FILES_URL", "QUVIO_LOG_URL", "QUVIO_CALENDAR_URL"})
        qputenv(v, "http://127.0.0.1:9");
    return benchmain::runOffscreen<QApplication>(argc, argv);
}

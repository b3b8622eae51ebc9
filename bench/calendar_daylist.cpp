// A 200-item macro day as the calendar tab shows it: the list built to its first painted
// frame, and the redraw after a filter change, beside the floor measured in the same run:
// one widget that paints only the rows in view, each with the same texts laid out, rules
// and a row of star shapes, and nothing else (no model, no grouping, no row widgets).
#include "app/account/userinfomag.h"
#include "app/calendar/calendardamag.h"
#include "app/calendar/calendarfiltermanager.h"
#include "app/calendar/calendarlists.h"
#include "corekit/localstorageutil.h"
#include "offscreenmain.h"
#include "sim/calendarfeed.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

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

// The rows the list must end up with: every item, or the published ones.
bool holds(const app::CalendarDateWidget& list, qsizetype items)
{
    return list.bodyState() == QLatin1String("rows") && list.dataItems().size() == items;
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
        if (!holds(list, 200)) {
            state.SkipWithError("the list does not show the day's 200 items");
            return;
        }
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
        // Two items in three carry an actual value.
        if (!holds(list, published ? 133 : 200)) {
            state.SkipWithError("the redrawn list does not follow the filter");
            break;
        }
    }
    filter.filterState = QStringLiteral("全部");
    filter.saveFilterCountry();
}

// The floor: the rows in view painted straight from their texts.
class VisibleRowsPainter final : public QWidget {
public:
    explicit VisibleRowsPainter(const QStringList& texts) : m_texts(texts) {}
    int painted = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        QFont title = font();
        title.setPixelSize(16);
        QFont digits = font();
        digits.setPixelSize(16);
        constexpr int kRowH = 57;
        painted = 0;
        for (int i = 0; i < m_texts.size() && i * kRowH < height(); ++i, ++painted) {
            const QRect row(0, i * kRowH, width(), kRowH);
            p.fillRect(QRect(row.x(), row.y(), row.width(), 1), QColor(0xEEEEEE));
            p.setPen(Qt::black);
            p.setFont(title);
            p.drawText(row.adjusted(90, 4, -560, -4), Qt::TextWordWrap | Qt::AlignVCenter, m_texts[i]);
            for (int k = 0; k < 5; ++k)
                p.fillRect(QRect(row.width() - 540 + k * 13, row.center().y() - 6, 12, 12), k < i % 5 + 1 ? QColor(0xE14454) : QColor(0xCCCCCC));
            p.setFont(digits);
            p.drawText(QRect(row.width() - 440, row.y(), 300, kRowH), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("3.2    3.1    3.3"));
        }
    }

private:
    QStringList m_texts;
};

void BM_PaintedVisibleRows(benchmark::State& state)
{
    const Day& day = benchmain::appFixture<Day>();
    for (auto _ : state) {
        VisibleRowsPainter w(day.texts);
        w.resize(1280, 800);
        w.show();
        QApplication::processEvents();
        paintOnce(w);
        if (w.painted != 800 / 57 + 1) {
            state.SkipWithError("the floor did not paint a screenful of rows");
            return;
        }
    }
}

BENCHMARK(BM_CalendarDayFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarDayFilterRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintedVisibleRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Flags and the usage log stay on the loopback.
    for (const char* v : {"QUVIO_FILES_URL", "QUVIO_LOG_URL", "QUVIO_CALENDAR_URL"})
        qputenv(v, "http://127.0.0.1:9");
    return benchmain::runOffscreen<QApplication>(argc, argv);
}

// What one calendar wallpaper costs to draw, at full HD and at 4K.
//
// Compose: the whole drawing of one composition in the frosted look over a crowded week
// (background stretched onto the canvas, layout, fonts, panel blur, columns, boxes, brand).
// Blur: the panel's blur alone. Partner: stretching the same background into a picture of
// that size, the least any composition does.
#include "app/core/windowplacement.h"
#include "app/wallpaper/papercanvas.h"
#include "app/wallpaper/paperblur.h"
#include "app/wallpaper/paperlayout.h"
#include "app/wallpaper/wallpaperlayoutmag.h"
#include "app/wallpaper/wallpaperpainters.h"
#include "app/wallpaper/wallpapersettings.h"
#include "corekit/localstorageutil.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// Builds the picture in two passes: a vertical gradient, then grain over each pixel, so the
// stretch and the blur work on detail and not on a smooth ramp.
QImage benchBackground()
{
    QImage img(2400, 1350, QImage::Format_ARGB32_Premultiplied);
    {
        // The inner block ends the painter before the loop below writes to the pixels directly
        // through scanLine.
        QPainter p(&img);
        QLinearGradient g(0, 0, 0, img.height());
        g.setColorAt(0, QColor(24, 40, 96));
        g.setColorAt(0.6, QColor(190, 110, 96));
        g.setColorAt(1, QColor(30, 30, 60));
        p.fillRect(img.rect(), g);
    }
    // The fixed seed gives the same grain in every run, so times from separate runs are for the
    // same picture.
    QRandomGenerator grain(3);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // bounded(21) yields 0 to 20, so n runs from -10 to 10. One n goes to all three
            // channels, which shifts brightness more than hue: the top colour (24, 40, 96) with n
            // = -10 becomes (14, 30, 86). qRgb sets alpha to 255, so the premultiplied format
            // needs no further scaling.
            const int n = static_cast<int>(grain.bounded(21)) - 10;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return img;
}

const QImage& background()
{
    // Made on the first call and kept, so later calls cost no more than returning the reference.
    static const QImage img = benchBackground();
    return img;
}

// A crowded week: Tuesday splits into a continuation box, the weekend takes a column.
app::PaperCalendarData crowdedWeek()
{
    const QStringList texts = {QStringLiteral("美国2月ISM制造业PMI"), QStringLiteral("欧元区2月CPI年率初值"),
                               QStringLiteral("美国至2月28日当周API原油库存"), QStringLiteral("日本1月失业率"),
                               QStringLiteral("英国2月Halifax房价指数月率"), QStringLiteral("欧洲央行行长召开新闻发布会")};
    std::vector<std::vector<app::PaperCalendarModel>> days(7);
    // Adds n items that share one time. The text index wraps over the six texts: add(1, 8, 30, 1)
    // gives "08:30" with texts[(1 + 8 + 0) % 6], the fourth.
    auto add = [&](int day, int hour, int minute, int n) {
        for (int k = 0; k < n; ++k) {
            app::PaperCalendarModel m;
            m.timeText = QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
            m.text = texts[(day + hour + k) % texts.size()];
            days[day].push_back(m);
        }
    };
    // Day 0 gets 4 times and day 4 gets 8, hourly from 08:30, holding one and two items by turns:
    // day 0 ends up with 1 + 2 + 1 + 2 = 6 items.
    for (int day = 0; day < 5; ++day)
        for (int i = 0; i < 4 + day; ++i)
            add(day, 8 + i, 30, 1 + i % 2);
    // Thirty more half-hour times for day 1, from 07:00 to 21:30. i % 3 / 2 is 0, 0, 1, so every
    // third time holds two items: 40 in all on top of the 7 above. They are appended, so the day's
    // list is not in time order and 08:30 occurs in both parts.
    for (int i = 0; i < 30; ++i)
        add(1, 7 + i / 2, (i % 2) * 30, 1 + i % 3 / 2);
    add(5, 10, 0, 2);
    add(6, 9, 30, 1);
    return app::PaperCalendarData::fromDays(days);
}

// Takes the width from the benchmark's argument and derives a 16:9 height: 1920 gives 1080, 3840
// gives 2160. width must stay declared before height, which is computed from it.
struct BenchScreen {
    int width;
    int height;
    explicit BenchScreen(const benchmark::State& state)
        : width(static_cast<int>(state.range(0)))
        , height(width * 9 / 16)
    {
        // A global, written for both sizes, so a 4K run does not leave it set for a full HD run
        // after it. Build the BenchScreen before anything that lays out or draws.
        app::ScreenInfo::isHighDpi = width >= 3840;
    }
};

void BM_WallpaperComposeFrosted(benchmark::State& state)
{
    const BenchScreen screen(state);
    app::WallPaperSettingMag settings(screen.width, screen.height);
    app::WallpaperLayoutMag mag(settings);
    // A fixed Wednesday keeps the drawn week independent of the day the benchmark runs.
    const QList<QDateTime> week = app::paperWeekOf(QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
    const app::PaperCalendarData calendar = crowdedWeek();
    const QRectF canvasRect(0, 0, screen.width, screen.height);
    for (auto _ : state) {
        // The canvas is made anew inside the loop, so its allocation is timed and no drawing piles
        // up on an earlier picture.
        app::PaperCanvasData canvas(screen.width, screen.height);
        mag.initializeLayoutParams();
        canvas.painter().drawImage(canvasRect, background(), QRectF(background().rect()));
        mag.setBackgroundImageData(background(), QRectF(background().rect()), canvasRect);
        const app::PaperLayoutData layout = mag.calculateLayout(screen.width, screen.height);
        const app::PaperFontData fonts = mag.calculateFontSize(week, layout);
        mag.drawContent(canvas, layout, calendar, fonts, week);
        const QImage out = canvas.finish();
        benchmark::DoNotOptimize(out.constBits());
    }
}

void BM_WallpaperPanelBlur(benchmark::State& state)
{
    const BenchScreen screen(state);
    QImage stretched(screen.width, screen.height, QImage::Format_ARGB32_Premultiplied);
    {
        // The stretch happens once, outside the timed loop, and its painter is closed before the
        // blur reads the image.
        QPainter p(&stretched);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(stretched.rect()), background(), QRectF(background().rect()));
    }
    const app::PaperLayoutData layout = app::LayoutCalculator::calculateLayout(screen.width, screen.height, {});
    for (auto _ : state) {
        // toAlignedRect rounds outwards to whole pixels: a left edge of 10.4 and a right edge of
        // 110.6 become 10 and 111, so no partly covered column is lost.
        const QImage out = app::blurred(stretched, layout.panelRect.toAlignedRect(), 18);
        benchmark::DoNotOptimize(out.constBits());
    }
}

void BM_PlainStretchBackground(benchmark::State& state)
{
    const BenchScreen screen(state);
    for (auto _ : state) {
        QImage out(screen.width, screen.height, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(out.rect()), background(), QRectF(background().rect()));
        // Ends painting inside the timed part, before the pixels are read.
        p.end();
        benchmark::DoNotOptimize(out.constBits());
    }
}

BENCHMARK(BM_WallpaperComposeFrosted)->Arg(1920)->Arg(3840)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WallpaperPanelBlur)->Arg(1920)->Arg(3840)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStretchBackground)->Arg(1920)->Arg(3840)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QGuiApplication, which picks its platform plugin when constructed. A value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    // Settings live in the temporary folder, so the run does not depend on the user's own. The
    // switch is stored before any benchmark starts.
    corekit::LocalStorageUtil::init(dir.path());
    corekit::LocalStorageUtil::setData(QStringLiteral("enableGlassBackground"), true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

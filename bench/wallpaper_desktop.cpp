// What setting the calendar wallpaper costs at 4K, read beside partners measured in the run.
//
// Whole: one composition through the generator (decode the background, stretch, blurs, draw
// the week, the mark, encode PNG, write), on the fake platform in a temporary folder.
// Partner: decode the same background, stretch it to the screen, encode PNG and write it.
// Mark: the own-image reader on the composed file, beside a plain QImage load of it.
#include "app/core/windowplacement.h"
#include "platform/wallpapermark.h"
#include "app/wallpaper/wallpapergenerator.h"
#include "app/wallpaper/wallpaperlayoutmag.h"
#include "app/wallpaper/wallpapersettings.h"
#include "app/wallpaper/winwallpapermag.h"
#include "corekit/atomicfile.h"
#include "corekit/localstorageutil.h"
#include "platform/fake/fakeplatform.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// One folder for the whole process, removed at exit. It is finished before the static Desktop that
// uses its path, so it is also destroyed after it.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Writes the JPEG on the first call and then returns its path. At 2400 x 1800 it is 4:3, so
// filling the 16:9 screen in the partner scales it by 1.6 across and 1.2 down.
QString backgroundFile()
{
    static const QString path = [] {
        QImage img(2400, 1800, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, img.width(), img.height());
        g.setColorAt(0, QColor(24, 40, 96));
        g.setColorAt(1, QColor(190, 110, 96));
        p.fillRect(img.rect(), g);
        // The painter has to let go of the image before it is saved.
        p.end();
        const QString file = folder().path() + QStringLiteral("/background.jpg");
        img.save(file, "JPEG", 90);
        return file;
    }();
    return path;
}

// Member order matters: layout is built from settings, and generator from manager and layout, so
// each must be declared after what it takes. Destruction then runs the other way round.
struct Desktop {
    platform::fake::FakePlatform fake{folder().path()};
    app::WinWallpaperMag manager;
    app::WallPaperSettingMag settings{kWidth, kHeight};
    app::WallpaperLayoutMag layout{settings};
    app::WallpaperGenerator generator{manager, layout};
    Desktop()
    {
        app::ScreenInfo::screenPhysicalWidth = kWidth;
        app::ScreenInfo::screenPhysicalHeight = kHeight;
        app::ScreenInfo::isHighDpi = true;
        generator.showInfo = nullptr;
    }
};

// Built on first use, which comes from inside a benchmark, after main has set up the application
// and the stored settings.
Desktop& desktop()
{
    static Desktop d;
    return d;
}

// Turns the generator's callback into a plain return value: the path of the composed file, or an
// empty string when the callback gets no value.
QString composeOnce()
{
    bool done = false;
    QString path;
    // The callback writes to this function's locals by reference, so the function may not return
    // before it has run.
    desktop().generator.setWallpaper(backgroundFile(), false, nullptr, [&](std::optional<QString> p) {
        done = true;
        path = p.value_or(QString());
    });
    // Events are handled here until the callback sets done. There is no time limit, so this relies
    // on the callback being called on failure too.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return path;
}

void BM_WallpaperWholeComposition4K(benchmark::State& state)
{
    for (auto _ : state) {
        const QString path = composeOnce();
        if (path.isEmpty())
            state.SkipWithError("the composition failed");
    }
}

void BM_DecodeStretchEncode4K(benchmark::State& state)
{
    const QString out = folder().path() + QStringLiteral("/partner.png");
    for (auto _ : state) {
        // The file is opened and read in each iteration, so the partner pays for the input as well
        // as for decoding.
        QFile f(backgroundFile());
        f.open(QIODevice::ReadOnly);
        const QImage decoded = QImage::fromData(f.readAll());
        QImage canvas(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&canvas);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(canvas.rect()), decoded, QRectF(decoded.rect()));
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Painting uses the premultiplied format; the copy handed to the PNG encoder has plain
        // alpha. It is encoded into memory first, then written out in one call.
        canvas.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
        corekit::writeFileReplacing(out, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}

// Composes once and keeps the path. Both readers below call it before their loops, so the
// composition stays out of their times.
const QString& composedFile()
{
    static const QString path = composeOnce();
    return path;
}

void BM_MarkReader4K(benchmark::State& state)
{
    (void)composedFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::SimpleWatermark::containsSimpleWatermark(composedFile()));
}

// Decodes the whole composed PNG, which gives the mark reader's time something to be compared
// with.
void BM_PlainImageLoad4K(benchmark::State& state)
{
    (void)composedFile();
    for (auto _ : state) {
        const QImage image(composedFile());
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Wall time, because the default CPU time of the main thread would leave out waiting and work done
// on other threads. The two readers below keep the default.
BENCHMARK(BM_WallpaperWholeComposition4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeStretchEncode4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkReader4K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainImageLoad4K)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before the application and the storage start, so that support files looked up through
    // this variable land in the temporary folder.
    qputenv("ORVANTA_SUPPORT_DIR", folder().path().toUtf8() + "/support");
    QGuiApplication app(argc, argv);
    corekit::LocalStorageUtil::init(folder().path());
    // Both switches are stored before the benchmarks run, since the first composition may start
    // with any of them when a filter is given.
    corekit::LocalStorageUtil::setData(QStringLiteral("enableGlassBackground"), true);
    corekit::LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

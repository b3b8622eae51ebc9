/*
 * Composes the calendar wallpaper and hands it to the desktop in a chain of callbacks.
 * setWallpaper admits a request, _generateWallpaper picks the background and sizes, a worker
 * decodes, stretches and blurs, the text is then drawn through the layout object, and
 * finishComposition encodes and saves the result on a worker again. The saved path travels back
 * through the same callback to setWallpaper, which gives it to the manager. isSettingWallpaper
 * spans the whole chain, so each way out of it has to report through its callback, or later
 * requests would stay refused.
 */
#include "app/wallpaper/wallpapergenerator.h"

#include "app/wallpaper/columnmeasurer.h"
#include "app/wallpaper/paperblur.h"
#include "app/wallpaper/papercanvas.h"
#include "app/wallpaper/paperlayout.h"
#include "app/wallpaper/wallpaperlayoutmag.h"
#include "app/wallpaper/wallpapersettings.h"
#include "app/wallpaper/winwallpapermag.h"
#include "corekit/atomicfile.h"
#include "corekit/backgroundguard.h"
#include "corekit/clock.h"
#include "corekit/timezonedata.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "uikit/myglobal.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <stdexcept>

namespace app {
namespace {

using corekit::LogUtils;

QString generatorBool(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Reads the stored switch afresh on each call, which lets setWallpaper ask again after the
// composition. A setting that was never stored counts as off.
bool wallpaperEnabled()
{
    return corekit::LocalStorageUtil::getBool(QStringLiteral("enableDesktopWallpaper")).value_or(false);
}

// What the worker makes of the background: the picture, its stretch over the canvas and the
// blurs the panel and today's card will cut from.
struct PreparedBackground {
    QImage decoded;
    // Already at canvas size, so the blurs are cut from it in screen pixels and the UI thread can
    // draw it without scaling.
    QImage stretched;
    QImage panelFrost;
    // Stays empty when no frost was made, as when glass is off; cardRegion does the same when
    // today is not one of the five weekday columns.
    QRect panelRegion;
    QImage cardFrost;
    QRect cardRegion;
    // Empty on success. When it is set the images may be null, so the receiver checks it before
    // touching them.
    QString error;
};

// Result of the encode and save. An empty error means the file was written; logLine is chosen on
// the worker and logged once the result is back.
struct SavedImage {
    QString error;
    QString logLine;
};

// Encodes in memory, so a failed encode never touches the file on disk. Failure comes back as an
// empty array, which finishComposition uses to choose its next step; a quality of -1 means the
// format's default.
QByteArray encodedAs(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return {};
    return bytes;
}

} // namespace

WallpaperGenerator& WallpaperGenerator::instance()
{
    static WallpaperGenerator generator(WinWallpaperMag::instance(), WallpaperLayoutMag::instance());
    return generator;
}

// Both references are kept as plain pointers, so the manager and the layout must outlive the
// generator. The toasts are replaceable functions, and the callers test them for empty before use.
WallpaperGenerator::WallpaperGenerator(WinWallpaperMag& manager, WallpaperLayoutMag& layout)
    : m_manager(&manager), m_layout(&layout), m_guard(std::make_unique<corekit::BackgroundGuard>())
{
    // A second way to clear the busy flag, driven by the manager, besides the completion callback
    // in setWallpaper.
    m_manager->onSetAttempt = [this] { isSettingWallpaper = false; };
    showInfo = [](const QString& text) { MyGlobal::showInfo(text); };
    showError = [](const QString& text) {
        // The progress toast of the same attempt is over: the failure replaces it.
        MyGlobal::removeAllToasts();
        MyGlobal::showMessageToast(text, true);
    };
}

// The hook captures this. Left in place, it would let the manager write to a destroyed generator.
WallpaperGenerator::~WallpaperGenerator()
{
    if (m_manager)
        m_manager->onSetAttempt = nullptr;
}

bool WallpaperGenerator::ensureNonQuvioWallpaper() { return m_manager->ensureNonQuvioWallpaper(); }
void WallpaperGenerator::setAsDesktopWallpaper(const QString& path, QObject* context, std::function<void(bool ok)> done)
{
    m_manager->setAsDesktopWallpaper(path, context, std::move(done));
}
QString WallpaperGenerator::getOriginalWallpaperPath() { return m_manager->getOriginalWallpaperPath(); }
void WallpaperGenerator::restoreSystemDefaultWallpaper() { m_manager->restoreSystemDefaultWallpaper(); }

QList<QDateTime> WallpaperGenerator::weekDays(const QDateTime& now) { return paperWeekOf(now); }

// The extension chosen here also settles the encoder: finishComposition looks at the end of the
// path to decide between JPEG and PNG.
QString WallpaperGenerator::outputFileName()
{
    return Win7Wallpaper::isWindows7OrLater() ? QStringLiteral("quvio_wallpaper.jpg") : QStringLiteral("quvio_wallpaper.png");
}

// Refuses when the feature is off or a composition is running, otherwise takes the busy flag and
// starts the chain. Refusals and failures both reach the caller as an empty path; success delivers
// the path of the file now set.
void WallpaperGenerator::setWallpaper(const std::optional<QString>& background, bool bIsShowMsg, QObject* context,
                                      Done done)
{
    // A QPointer made from no context and one whose object has died are both null. This flag tells
    // them apart: without a context done still runs, with a dead one it is skipped.
    const bool guarded = context != nullptr;
    QPointer<QObject> alive(context);
    auto complete = [done, guarded, alive](std::optional<QString> path) {
        if (done && (!guarded || alive))
            done(std::move(path));
    };

    const bool enabled = wallpaperEnabled();
    LogUtils::i(QStringLiteral("Generator.setWallpaper: enter, enableDesktopWallpaper=") + generatorBool(enabled)
                + QStringLiteral(", isSettingWallpaper=") + generatorBool(isSettingWallpaper) + QStringLiteral(", bgProvided=")
                + generatorBool(background.has_value()) + QStringLiteral(", outDirProvided=false, bIsShowMsg=")
                + generatorBool(bIsShowMsg));
    if (!enabled) {
        LogUtils::i(QStringLiteral("未开启桌面壁纸，忽略设置壁纸"));
        complete(std::nullopt);
        return;
    }
    // A second request is answered with none at once and is not queued, so its background is not
    // used later.
    if (isSettingWallpaper) {
        if (bIsShowMsg && showInfo)
            showInfo(QStringLiteral("正在更新壁纸..."));
        complete(std::nullopt);
        return;
    }
    // From here on each exit has to clear the flag: a failed composition, a feature switched off
    // meanwhile, and the answer from the desktop.
    isSettingWallpaper = true;
    if (bIsShowMsg && showInfo)
        showInfo(QStringLiteral("正在更新壁纸..."));

    // The week of the calendar's Beijing dates.
    const QList<QDateTime> week = weekDays(corekit::TimeZoneData::beijingWallNow());
    QStringList days;
    for (const QDateTime& d : week)
        days << d.toString(Qt::ISODateWithMs);
    LogUtils::i(QStringLiteral("now weekDays: [") + days.join(QStringLiteral(", ")) + QLatin1Char(']'));

    // This callback can run before _generateWallpaper returns, because an error during its setup
    // is reported directly.
    _generateWallpaper(background, week, [this, complete](std::optional<QString> path, QString error) {
        if (!path) {
            LogUtils::i(QStringLiteral("setWallpaper error: ") + error);
            isSettingWallpaper = false;
            complete(std::nullopt);
            return;
        }
        LogUtils::i(QStringLiteral("filePath: ") + *path);
        // A composition takes a while: the user may have switched the feature off meanwhile.
        if (!wallpaperEnabled()) {
            LogUtils::i(QStringLiteral("未开启桌面壁纸，忽略设置壁纸"));
            isSettingWallpaper = false;
            complete(std::nullopt);
            return;
        }
        const QString composed = *path;
        // No context is passed, although the caller may have given one: the flag must be cleared
        // even if the caller's object has died. The caller's lifetime is checked separately,
        // inside complete.
        setAsDesktopWallpaper(composed, nullptr, [this, composed, complete](bool ok) {
            // Cleared before complete, so the caller may ask for the next composition from within
            // its own callback.
            isSettingWallpaper = false;
            LogUtils::i((ok ? QStringLiteral("Generator.setWallpaper: setAsDesktopWallpaper success path=")
                            : QStringLiteral("Generator.setWallpaper: setAsDesktopWallpaper failed path="))
                        + composed);
            if (!ok)
                desktopRefused();
            complete(ok ? std::optional<QString>(composed) : std::nullopt);
        });
    });
}

// Runs when the manager answers false. The setting is stored before the notification goes out, so
// an observer that reads it in response already sees it off.
void WallpaperGenerator::desktopRefused()
{
    // Left on, the switch would promise a calendar the desktop never shows, and every start
    // would try again in silence.
    corekit::LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), false);
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strAutoStartWallpaper);
    if (showError)
        showError(QString::fromUtf8(kRefusedText));
}

// Tries three sources in order: the given file, the original wallpaper, then a generated fallback.
// An empty string, a missing file or a directory does not stop the search, it only moves on to the
// next source.
QString WallpaperGenerator::_getBackgroundImage(const std::optional<QString>& file)
{
    if (file && !file->isEmpty() && QFileInfo(*file).isFile()) {
        LogUtils::i(QStringLiteral("Generator._getBackgroundImage: using userProvidedImage ") + *file);
        return *file;
    }
    const QString original = m_manager->getOriginalWallpaperPath();
    if (!original.isEmpty() && QFileInfo(original).isFile()) {
        LogUtils::i(QStringLiteral("Generator._getBackgroundImage: using original ") + original);
        return original;
    }
    LogUtils::i(QStringLiteral("Generator._getBackgroundImage: using ") + wallpaperPlatformName() + QStringLiteral(" fallback"));
    return m_manager->createFallbackBackgroundImage();
}

PaperCalendarData WallpaperGenerator::_prepareCalendarData(const QList<QDateTime>& week)
{
    return PaperCalendarData::fromWeek(week);
}

// Works in three stages: paths, size and blur regions here, pixel work on the worker, then drawing
// in the result callback. done receives either a path or an error text, and the setup errors below
// are turned into the latter instead of leaving as exceptions.
void WallpaperGenerator::_generateWallpaper(const std::optional<QString>& background, const QList<QDateTime>& week,
                                            Generated done)
{
    QString backgroundFile;
    QString outPath;
    int width = 0;
    int height = 0;
    try {
        // Must come first: both calculateLayout and the column spacing used below read these
        // parameters.
        m_layout->initializeLayoutParams();
        const QString dir = WinWallpaperMag::wallpapersDirectory();
        LogUtils::i(QStringLiteral("Generator._generateWallpaper: outputDirectory=") + dir);
        if (!QDir().mkpath(dir))
            throw std::runtime_error(("cannot create " + dir).toStdString());
        outPath = dir + QLatin1Char('/') + outputFileName();
        if (Win7Wallpaper::isWindows7OrLater())
            LogUtils::i(QStringLiteral("Generator._generateWallpaper: platform=") + wallpaperPlatformName()
                        + QStringLiteral(", output=") + outPath);
        backgroundFile = _getBackgroundImage(background);
        LogUtils::i(QStringLiteral("Generator._generateWallpaper: selected background=") + backgroundFile);
        const QSizeF size = m_manager->getScreenSize();
        width = static_cast<int>(size.width());
        height = static_cast<int>(size.height());
        LogUtils::i(QStringLiteral("Generator._prepareCanvas: screenSize=") + QString::number(width) + QLatin1Char('x')
                    + QString::number(height));
        // A canvas without pixels could be neither painted nor encoded, so a missing size ends the
        // composition here.
        if (width <= 0 || height <= 0)
            throw std::runtime_error("no screen size");
    } catch (const std::exception& e) {
        done(std::nullopt, QString::fromUtf8(e.what()));
        return;
    }

    // Where the blurs will be read: the panel (frosted only when glass is on) and the column
    // strip of today's card, which lies inside it.
    const PaperLayoutData layout = m_layout->calculateLayout(width, height);
    const QRect canvasPixels(0, 0, width, height);
    const QRect panelRegion =
        WallPaperSettingMag::glassBackgroundEnabled() ? layout.panelRect.toAlignedRect().intersected(canvasPixels) : QRect();
    // Stays empty on Saturday and Sunday, since the loop tests just the five weekday columns; the
    // worker then skips this blur.
    QRect cardRegion;
    for (int i = 0; i < 5; ++i)
        if (ColumnMeasurer::isToday(i, week)) {
            // With content starting at 100, columns 200 wide and a spacing of 20, Wednesday (i =
            // 2) starts at 100 + 2 * 220 = 540.
            const double x = layout.contentRect.left() + i * (layout.columnWidth + m_layout->layoutParams.columnSpacing);
            // toAlignedRect rounds outwards: a strip from 540.5 to 740.5 becomes 540 to 741, 201
            // pixels wide. That can step past the edge, hence the last cut to the canvas.
            cardRegion = QRectF(x, layout.panelRect.top(), layout.columnWidth, layout.panelRect.height())
                             .intersected(layout.panelRect)
                             .toAlignedRect()
                             .intersected(canvasPixels);
        }

    // Captures values and not this, so the worker shares no state with the layout object or the
    // generator.
    auto job = [backgroundFile, width, height, panelRegion, cardRegion]() {
        PreparedBackground r;
        QFile f(backgroundFile);
        if (!f.open(QIODevice::ReadOnly)) {
            r.error = backgroundFile + QStringLiteral(": ") + f.errorString();
            return r;
        }
        // The format is recognised from the bytes, so a picture with a misleading extension still
        // decodes.
        r.decoded = QImage::fromData(f.readAll());
        if (r.decoded.isNull()) {
            r.error = QStringLiteral("cannot decode ") + backgroundFile;
            return r;
        }
        // Stretched over the whole screen; the aspect ratio is not kept.
        r.stretched = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, which would show through the transparent parts
        // of a picture.
        r.stretched.fill(Qt::transparent);
        {
            // The inner block ends the painter before the blurs read the image.
            QPainter p(&r.stretched);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(0, 0, width, height), r.decoded, QRectF(r.decoded.rect()));
        }
        if (!panelRegion.isEmpty()) {
            r.panelRegion = panelRegion;
            // The 18 here and the 10 for the card are repeated in the setPreparedBlur calls below;
            // change each pair together.
            r.panelFrost = blurred(r.stretched, panelRegion, 18);
        }
        if (!cardRegion.isEmpty()) {
            r.cardRegion = cardRegion;
            r.cardFrost = blurred(r.stretched, cardRegion, 10);
        }
        return r;
    };
    // Reports through the same done, so setWallpaper clears its busy flag on this route as well.
    auto dropped = [done] { done(std::nullopt, QStringLiteral("the background could not be prepared")); };
    m_guard->run(
        std::move(job),
        [this, week, width, height, outPath, done](PreparedBackground r) {
            if (!r.error.isEmpty()) {
                done(std::nullopt, r.error);
                return;
            }
            try {
                PaperCanvasData canvas(width, height);
                const QRectF canvasRect(0, 0, width, height);
                canvas.painter().drawImage(QPointF(0, 0), r.stretched);
                // Already on the canvas, so this copy is let go before the text is drawn. At 3840
                // x 2160 and four bytes a pixel it takes about 33 MB.
                r.stretched = QImage();
                // The whole picture maps onto the whole canvas, the same stretch the worker
                // applied, so parts cut from the decoded picture line up with what is already
                // drawn.
                m_layout->setBackgroundImageData(r.decoded, QRectF(r.decoded.rect()), canvasRect);
                m_layout->backgroundPainter.setPreparedBlur(18, r.panelRegion, r.panelFrost);
                m_layout->backgroundPainter.setPreparedBlur(10, r.cardRegion, r.cardFrost);
                const PaperLayoutData layoutData = m_layout->calculateLayout(width, height);
                const PaperCalendarData calendar = _prepareCalendarData(week);
                const PaperFontData fonts = m_layout->calculateFontSize(week, layoutData);
                m_layout->drawContent(canvas, layoutData, calendar, fonts, week);
                // Last, so nothing drawn later can spoil the mark.
                WallpaperLayoutMag::drawBinaryTagOnCanvas(canvas, static_cast<int>(height - 1));
                const QImage image = canvas.finish();
                // The 4K pictures are not kept between compositions.
                m_layout->setBackgroundImageData(QImage(), QRectF(), QRectF());
                finishComposition(image, outPath, done);
            } catch (const std::exception& e) {
                // An exception skips the release above, so the pictures are let go here too.
                m_layout->setBackgroundImageData(QImage(), QRectF(), QRectF());
                done(std::nullopt, QString::fromUtf8(e.what()));
            }
        },
        dropped);
}

void WallpaperGenerator::finishComposition(const QImage& image, const QString& outPath, Generated done)
{
    // The image is captured by value, which shares its pixels and keeps them alive until the job
    // is done.
    auto job = [image, outPath]() {
        SavedImage r;
        const QString lower = outPath.toLower();
        const bool jpeg = lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"));
        QByteArray bytes;
        if (jpeg) {
            bytes = encodedAs(image, "JPEG", 85);
            r.logLine = QStringLiteral("成功生成 JPG 格式壁纸: ") + outPath;
        }
        // Reached for a PNG path, and also when the JPEG encoder gave nothing; in that case the
        // PNG bytes are written under the same outPath.
        if (bytes.isEmpty()) {
            if (jpeg)
                r.logLine = QStringLiteral("PNG 解码失败，回退到 PNG 格式");
            bytes = encodedAs(image.convertToFormat(QImage::Format_ARGB32), "PNG", -1);
            if (!jpeg)
                r.logLine = QStringLiteral("成功生成 PNG 格式壁纸: ") + outPath;
        }
        QString error;
        if (bytes.isEmpty())
            r.error = QStringLiteral("cannot encode the wallpaper");
        else if (!corekit::writeFileReplacing(outPath, bytes, &error))
            r.error = outPath + QStringLiteral(": ") + error;
        return r;
    };
    // outPath is reported only after the write succeeded, so the manager is not pointed at a file
    // that could not be saved.
    m_guard->run(
        std::move(job),
        [outPath, done](SavedImage r) {
            if (!r.error.isEmpty()) {
                done(std::nullopt, r.error);
                return;
            }
            LogUtils::i(r.logLine);
            done(outPath, QString());
        },
        [done] { done(std::nullopt, QStringLiteral("the wallpaper could not be saved")); });
}

} // namespace app

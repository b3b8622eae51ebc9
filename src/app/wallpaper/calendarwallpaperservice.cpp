/*
 * Passes the calls of the WallpaperService interface on to two singletons, WallpaperGenerator and
 * WallpaperStyleDownloadMag, and creates the two wallpaper views. The class keeps no state: the
 * busy flag lives in the generator, so whoever reads or sets it there shares it with callers of
 * this service. Some generator calls take the callback along, while others return directly and
 * have their callback run here.
 */
#include "app/wallpaper/calendarwallpaperservice.h"

#include "app/wallpaper/papertipsview.h"
#include "app/wallpaper/wallpapergenerator.h"
#include "app/wallpaper/wallpaperstyles.h"
#include "app/wallpaper/wallsettingview.h"

#include <QPointer>

namespace app {

void CalendarWallpaperService::refreshCurrentStyleForWeekIfNeeded(const QDateTime& now)
{
    // The null context and empty callback mean that the caller gets no word of the outcome.
    WallpaperStyleDownloadMag::instance().refreshCurrentStyleForWeekIfNeeded(now, nullptr, {});
}

bool CalendarWallpaperService::isBusy() const { return WallpaperGenerator::instance().isSettingWallpaper; }
void CalendarWallpaperService::setBusy(bool on) { WallpaperGenerator::instance().isSettingWallpaper = on; }

std::optional<QString> CalendarWallpaperService::backgroundFileForComposition()
{
    return WallpaperStyleDownloadMag::instance().backgroundFileForComposition();
}

void CalendarWallpaperService::setWallpaper(const std::optional<QString>& background, QObject* context,
                                            std::function<void(std::optional<QString> path)> done)
{
    // The settings page's composition says what it is doing ("正在更新壁纸...").
    WallpaperGenerator::instance().setWallpaper(background, true, context, std::move(done));
}

// The generator answers directly, so done runs before this method returns. An empty done is
// skipped, and a null context does not keep it from running.
void CalendarWallpaperService::ensureNonQuvioWallpaper(QObject* context, std::function<void(bool ok)> done)
{
    const bool ok = WallpaperGenerator::instance().ensureNonQuvioWallpaper();
    QPointer<QObject> alive(context);
    if (done && (!context || alive))
        done(ok);
}

void CalendarWallpaperService::setAsDesktopWallpaper(const QString& path, QObject* context, std::function<void(bool ok)> done)
{
    WallpaperGenerator::instance().setAsDesktopWallpaper(path, context, std::move(done));
}

QString CalendarWallpaperService::getOriginalWallpaperPath() { return WallpaperGenerator::instance().getOriginalWallpaperPath(); }

// As in ensureNonQuvioWallpaper(), done runs before the return; it carries no result.
void CalendarWallpaperService::restoreSystemDefaultWallpaper(QObject* context, std::function<void()> done)
{
    WallpaperGenerator::instance().restoreSystemDefaultWallpaper();
    QPointer<QObject> alive(context);
    if (done && (!context || alive))
        done();
}

// Each call makes a new view without passing a parent, so the caller has to place or delete it.
QWidget* CalendarWallpaperService::createOpenTipsView() { return new OpenTipsView; }
QWidget* CalendarWallpaperService::createWallSettingView() { return new WallSettingView; }

} // namespace app

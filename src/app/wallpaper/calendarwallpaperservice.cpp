#include "app/wallpaper/calendarwallpaperservice.h"

#include "app/wallpaper/wallpapergenerator.h"
#include "app/wallpaper/wallpaperstyles.h"

namespace app {

void CalendarWallpaperService::refreshCurrentStyleForWeekIfNeeded(const QDateTime& now)
{
    WallpaperStyleDownloadMag::instance().refreshCurrentStyleForWeekIfNeeded(now, nullptr, {});
}

bool CalendarWallpaperService::isSettingWallpaper() const { return WallpaperGenerator::instance().isSettingWallpaper; }
void CalendarWallpaperService::setSettingWallpaper(bool on) { WallpaperGenerator::instance().isSettingWallpaper = on; }

std::optional<QString> CalendarWallpaperService::backgroundFileForComposition() const
{
    return WallpaperStyleDownloadMag::instance().backgroundFileForComposition();
}

void CalendarWallpaperService::setWallpaper(const std::optional<QString>& background, bool bIsShowMsg, QObject* context,
                                            PathReply reply)
{
    WallpaperGenerator::instance().setWallpaper(background, bIsShowMsg, context, std::move(reply));
}

bool CalendarWallpaperService::ensureNonQuvioWallpaper() { return WallpaperGenerator::instance().ensureNonQuvioWallpaper(); }

bool CalendarWallpaperService::setAsDesktopWallpaper(const QString& path)
{
    return WallpaperGenerator::instance().setAsDesktopWallpaper(path);
}

QString CalendarWallpaperService::getOriginalWallpaperPath() { return WallpaperGenerator::instance().getOriginalWallpaperPath(); }

void CalendarWallpaperService::restoreSystemDefaultWallpaper() { WallpaperGenerator::instance().restoreSystemDefaultWallpaper(); }

} // namespace app

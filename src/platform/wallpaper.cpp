/*
 * Reads the wallpaper path, background type and colour, and leaves the decision to
 * resolveWallpaperMonitor. A missing path or colour becomes an empty string, but a missing type
 * stays nullopt, distinct from a stored 0.
 */
#include "platform/wallpaper.h"

#include "platform/registry.h"

namespace platform {

WallpaperMonitor wallpaperMonitorFromRegistry(const Registry& reg)
{
    const QString path = reg.stringValue(QString::fromLatin1(kDesktopKey), QString::fromLatin1(kWallpaperValue)).value_or(QString());
    const auto type = reg.dwordValue(QString::fromLatin1(kWallpapersKey), QString::fromLatin1(kBackgroundTypeValue));
    const QString color = reg.stringValue(QString::fromLatin1(kColorsKey), QString::fromLatin1(kBackgroundValue)).value_or(QString());
    return resolveWallpaperMonitor(path.toStdString(), type, color.toStdString());
}

} // namespace platform

#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Where the desktop keeps pictures that are not ours, in search order.
struct WallpaperPlaces {
    // The desktop's own cached copies of the current picture (files, maybe missing).
    QStringList cachedCopies;
    // The system's default pictures, the first existing one wins.
    QStringList defaultPictures;
    // Failing those, the newest png/jpg/jpeg in this folder ("" for none).
    QString defaultFolder;
};

// The desktop wallpaper. The chosen path is always recorded where Windows keeps it
// (registry "Control Panel\Desktop" "Wallpaper"), so the restore program and the
// plug-ins read it back from one place.
class Wallpaper {
public:
    virtual ~Wallpaper() = default;
    // False only when the path is not a readable file; a desktop that refuses the image
    // is logged and not a failure.
    virtual bool setWallpaper(const QString& imagePath) = 0;
    [[nodiscard]] virtual QString currentWallpaper() const = 0;
    // No picture of ours: the desktop goes back to its own default.
    virtual void clearWallpaper() = 0;
    [[nodiscard]] virtual WallpaperPlaces searchPlaces() const = 0;
};

inline constexpr auto kDesktopKey = "Control Panel\\Desktop";
inline constexpr auto kWallpaperValue = "Wallpaper";

} // namespace platform

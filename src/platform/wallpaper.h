#pragma once

#include <QString>

namespace platform {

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
};

inline constexpr auto kDesktopKey = "Control Panel\\Desktop";
inline constexpr auto kWallpaperValue = "Wallpaper";

} // namespace platform

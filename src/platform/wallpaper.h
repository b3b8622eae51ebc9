#pragma once

#include "platform/wallpaperstate.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace platform {

class Registry;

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
    // Records the path and asks the desktop to show it, then calls done (bound to context)
    // with whether it did: false for a path that is not a readable file, a desktop that
    // refuses or cannot be reached, or one this backend does not know. done may run before
    // the call returns.
    using SetDone = std::function<void(bool ok)>;
    virtual void setWallpaper(const QString& imagePath, QObject* context, SetDone done) = 0;
    // Puts back what the desktop showed before our pictures: where the backend kept that per
    // monitor, each monitor's own picture, elsewhere picture ("" for the desktop's default).
    // done as for setWallpaper.
    virtual void restoreWallpaper(const QString& picture, QObject* context, SetDone done)
    {
        if (!picture.isEmpty())
            return setWallpaper(picture, context, std::move(done));
        const QPointer<QObject> alive(context);
        clearWallpaper();
        if (done && (!context || alive))
            done(true);
    }
    [[nodiscard]] virtual QString currentWallpaper() const = 0;
    // No picture of ours: the desktop goes back to its own default.
    virtual void clearWallpaper() = 0;
    [[nodiscard]] virtual WallpaperPlaces searchPlaces() const = 0;

    // What the desktop shows now, one entry per monitor (one on Linux).
    [[nodiscard]] virtual std::vector<WallpaperMonitor> monitors() const = 0;
    // Calls changed (bound to context) whenever the wallpaper may have changed; a spurious
    // call is fine, the caller compares. False when nothing could be watched.
    virtual bool watch(QObject* context, std::function<void()> changed) = 0;
    // Calls done (bound to context) once every request to the desktop has ended, at once
    // when none is under way.
    virtual void whenSettled(QObject* context, std::function<void()> done) = 0;
};

inline constexpr auto kDesktopKey = "Control Panel\\Desktop";
inline constexpr auto kWallpaperValue = "Wallpaper";
inline constexpr auto kWallpapersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Wallpapers";
inline constexpr auto kBackgroundTypeValue = "BackgroundType";
inline constexpr auto kColorsKey = "Control Panel\\Colors";
inline constexpr auto kBackgroundValue = "Background";

// The one monitor's state as the registry records it: "Wallpaper", the "BackgroundType"
// table and, for a solid colour, "Control Panel\Colors" "Background".
[[nodiscard]] WallpaperMonitor wallpaperMonitorFromRegistry(const Registry& registry);

} // namespace platform

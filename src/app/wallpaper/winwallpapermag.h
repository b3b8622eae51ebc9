#pragma once

#include <QObject>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

namespace app {

// The Windows 7 road: JPEG files, and a picture set from an ASCII-named copy when its path
// holds Chinese characters. Everywhere else it is the road of later versions.
class Win7Wallpaper {
public:
    // True only on Windows 7 (6.1), whatever the name says.
    [[nodiscard]] static bool isWindows7OrLater();
    // Tests: run the Windows 7 forms here; none goes back to the system's answer.
    static void setWindows7ForTests(std::optional<bool> on);

    // done (bound to context) says whether the desktop took the picture.
    static void setWallpaper(const QString& path, QObject* context, std::function<void(bool ok)> done);
    // Backslashes, and the working folder in front of a path without a drive.
    [[nodiscard]] static QString _normalizePathForWin7(const QString& path, const QString& workingFolder);
    // "wallpaper_temp_" + ms + "." + extension in the temporary folder; none on failure.
    [[nodiscard]] static std::optional<QString> _copyToEnglishPath(const QString& path);
    static void notifyWallpaperChange();
    [[nodiscard]] static bool hasChineseCharacter(const QString& text);
};

// Keeps the user's own desktop picture aside ("original/TranscodedWallpaper.png", the file
// the restore program reads) while the calendar is shown, and sets and restores the desktop
// wallpaper through the platform layer.
class WinWallpaperMag {
public:
    static WinWallpaperMag& instance();

    [[nodiscard]] static QString wallpapersDirectory();
    [[nodiscard]] static QString originalDirectory();
    // The saved own picture's path; creates its folder.
    [[nodiscard]] QString getTargetPath() const;
    // The newest png/jpg/jpeg/bmp in "original", "" when none.
    [[nodiscard]] QString getOriginalWallpaperPath() const;
    [[nodiscard]] QString getCurrentWallpaperPath() const;
    // The current picture, the desktop's cached copy, then the default picture: the first
    // that exists and is not ours.
    [[nodiscard]] std::optional<QString> getNonQuvioWallpaper() const;
    [[nodiscard]] std::optional<QString> _getDefaultWindowsWallpaperPath() const;
    [[nodiscard]] std::optional<QString> _extractCachedWallpaper() const;
    // The saved own picture is in place afterwards (true), or an error was logged.
    bool ensureNonQuvioWallpaper() const;
    // A black picture of the screen size saved as the own picture; throws on a failed write.
    QString createFallbackBackgroundImage() const;
    [[nodiscard]] QSizeF getScreenSize() const;
    // Throws std::runtime_error when the target cannot be written.
    void _copyWithWin7JpgTranscode(const QString& source, const QString& target) const;
    [[nodiscard]] static bool _isSameFileName(const QString& a, const QString& b);
    [[nodiscard]] static QString _extractFileName(const QString& path);
    // Removes the composed image and "original/"; the style pictures stay.
    void clearWallpapersDirectory() const;
    // False on any error (logged).
    [[nodiscard]] bool checkIfQuvioWallpaper(const QString& path) const;
    // The same, read on a worker thread; done runs on context's thread unless it died.
    void checkIfQuvioWallpaperOffThread(const QString& path, QObject* context, std::function<void(bool)> done) const;

    // done (bound to context) is true when the desktop took the picture. Every call ends the
    // composition's busy state once the desktop has answered.
    void setAsDesktopWallpaper(const QString& path, QObject* context, std::function<void(bool ok)> done) const;
    // Drops our images from the desktop's list of recent pictures; never fails.
    void _clearWallpaperHistory() const;
    void restoreSystemDefaultWallpaper() const;
    void _clearDesktopWallpaper() const;

    // Where the saved own picture was copied from, beside it in "original/": the path, or ""
    // for the black fallback. Desktops here show a file by its path, so putting the saved
    // picture back means showing that file again, not our copy of it.
    [[nodiscard]] static QString savedCopyPath();
    [[nodiscard]] static QString sourceRecordPath();
    void recordOwnSource(const QString& source) const;
    // What the desktop is given for path: the recorded source while path is the saved own
    // picture and the source still holds it, "" when the saved picture is the fallback (the
    // desktop's own default is put back), else path itself.
    [[nodiscard]] QString desktopPictureFor(const QString& path) const;

    // The generator's busy flag, cleared after every attempt to set a wallpaper.
    std::function<void()> onSetAttempt;

    static constexpr const char* kHistoryKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Wallpapers";
};

// The name of the system this runs on, for log lines.
[[nodiscard]] QString wallpaperPlatformName();

} // namespace app

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QImage;
class QObject;

namespace corekit {
class BackgroundGuard;
}

namespace app {

class WallpaperLayoutMag;
class WinWallpaperMag;
struct PaperCalendarData;

// Turns the week's calendar into the desktop wallpaper, one composition at a time. Decoding,
// stretching, the blurs and the encode run off the UI thread; the text is drawn on it.
class WallpaperGenerator {
public:
    // The path of the image that became the wallpaper, or none.
    using Done = std::function<void(std::optional<QString> path)>;

    static WallpaperGenerator& instance();
    WallpaperGenerator(WinWallpaperMag& manager, WallpaperLayoutMag& layout);
    ~WallpaperGenerator();
    WallpaperGenerator(const WallpaperGenerator&) = delete;
    WallpaperGenerator& operator=(const WallpaperGenerator&) = delete;

    // True while a composition runs; a request meanwhile is dropped.
    bool isSettingWallpaper = false;

    // done runs on the UI thread, unless context is given and died first.
    void setWallpaper(const std::optional<QString>& background, bool bIsShowMsg, QObject* context, Done done);
    void setWallpaper(const std::optional<QString>& background, bool bIsShowMsg = true)
    {
        setWallpaper(background, bIsShowMsg, nullptr, {});
    }

    bool ensureNonQuvioWallpaper();
    void setAsDesktopWallpaper(const QString& path, QObject* context, std::function<void(bool ok)> done);
    [[nodiscard]] QString getOriginalWallpaperPath();
    void restoreSystemDefaultWallpaper();

    // Monday to Sunday of the week holding now, at now's time of day.
    [[nodiscard]] static QList<QDateTime> weekDays(const QDateTime& now);
    [[nodiscard]] static QString outputFileName(); // "quvio_wallpaper.png", ".jpg" on Windows 7

    // The steps, in the order a composition runs them.
    using Generated = std::function<void(std::optional<QString> path, QString error)>;
    void _generateWallpaper(const std::optional<QString>& background, const QList<QDateTime>& week, Generated done);
    // Throws when the black fallback cannot be written.
    [[nodiscard]] QString _getBackgroundImage(const std::optional<QString>& file);
    [[nodiscard]] static PaperCalendarData _prepareCalendarData(const QList<QDateTime>& week);

    // The information toast; MyGlobal::showInfo unless a test installs a recorder.
    std::function<void(const QString&)> showInfo;
    // The error toast, the same way.
    std::function<void(const QString&)> showError;

    // Shown when the desktop did not take the calendar; the feature is then switched off.
    static constexpr const char* kRefusedText = "设置壁纸失败，当前桌面未能显示日历壁纸，已关闭桌面壁纸";

private:
    void desktopRefused();
    void finishComposition(const QImage& image, const QString& outPath, Generated done);

    WinWallpaperMag* m_manager;
    WallpaperLayoutMag* m_layout;
    std::unique_ptr<corekit::BackgroundGuard> m_guard;
};

} // namespace app

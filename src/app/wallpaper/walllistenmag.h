#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace app {

class WallpaperGenerator;
class WinWallpaperMag;
class WallpaperStyleDownloadMag;

// Pictures the calendar cannot be drawn over; none here.
class MacOSWallpaper {
public:
    [[nodiscard]] static bool isCurrentWallpaperHeic() { return false; }
};

// Follows the watcher's wallpaper events: a picture the user sets becomes the saved own
// picture, and the calendar is composed again over it (or over the selected style).
class WallListenMag {
public:
    static constexpr const char* kChannel = "quvio/wallpaper_events";

    static WallListenMag& instance();
    WallListenMag(WallpaperGenerator& generator, WinWallpaperMag& manager, WallpaperStyleDownloadMag& styles);
    ~WallListenMag();

    // Subscribes once; later calls do nothing.
    void startListenWallpaperChanges();
    // The change handler: one event of the channel.
    void handleEvent(const QVariant& event);
    void _handleWallpaperChange(const QString& path, const QString& type, std::function<void()> done);
    void _handlePictureWallpaper(const QString& path, std::function<void()> done);

    [[nodiscard]] bool isListening() const { return m_listening; }
    [[nodiscard]] bool isProcessing() const { return m_processing; }
    [[nodiscard]] std::optional<QString> lastPath() const { return m_lastPath; }

private:
    void compose(std::function<void()> done);

    WallpaperGenerator* m_generator;
    WinWallpaperMag* m_manager;
    WallpaperStyleDownloadMag* m_styles;
    std::unique_ptr<QObject> m_context;
    bool m_listening = false;
    bool m_processing = false;
    std::optional<QString> m_lastPath;
};

} // namespace app

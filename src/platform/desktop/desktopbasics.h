#pragma once

#include "platform/platform.h"

#include <QPointer>

// The small desktop backends: wallpaper, shell folders, process start, window manager, screens.
namespace platform::desktop {

class DesktopWallpaper final : public Wallpaper {
public:
    explicit DesktopWallpaper(Platform& platform) : m_platform(platform) {}
    bool setWallpaper(const QString& imagePath) override;
    [[nodiscard]] QString currentWallpaper() const override;
    void clearWallpaper() override;
    [[nodiscard]] WallpaperPlaces searchPlaces() const override;

private:
    void runGsettings(const QStringList& arguments, const char* key);
    Platform& m_platform;
};

class DesktopShellFolders final : public ShellFolders {
public:
    [[nodiscard]] QString roamingAppData() const override;
    [[nodiscard]] QString temp() const override;
    [[nodiscard]] QString cache() const override;
};

class DesktopProcessLauncher final : public ProcessLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingDirectory = {}) override;
    void run(const QString& program, const QStringList& arguments, QObject* context, Done done,
             int timeoutMs = 30000) override;
};

class DesktopWindowManager final : public WindowManager {
public:
    void setFrameless(QWidget* window, bool on) override;
    void minimize(QWidget* window) override;
    void maximize(QWidget* window) override;
    void restore(QWidget* window) override;
    void bringToFront(QWidget* window) override;
    [[nodiscard]] bool isMaximized(const QWidget* window) const override;
    [[nodiscard]] bool isMinimized(const QWidget* window) const override;
    void setAlwaysOnTop(QWidget* window, bool on) override;
    [[nodiscard]] bool isAlwaysOnTop(const QWidget* window) const override;
    void setSkipTaskbar(QWidget* window, bool on) override;
    [[nodiscard]] bool skipsTaskbar(const QWidget* window) const override;
    bool startSystemMove(QWidget* window) override;
    [[nodiscard]] QRectF framePhysical(const QWidget* window) const override;
    void movePhysical(QWidget* window, QPointF topLeft) override;
    void raiseAndFocus(QWidget* window) override;
    [[nodiscard]] QPointF cursorPhysical() const override;
};

class DesktopScreens final : public Screens {
public:
    [[nodiscard]] QList<ScreenDesc> screens() const override;
    [[nodiscard]] ScreenDesc primary() const override;
    [[nodiscard]] ScreenDesc screenAt(const QPoint& point) const override;
};

} // namespace platform::desktop

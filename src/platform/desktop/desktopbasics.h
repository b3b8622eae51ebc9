#pragma once

#include "platform/platform.h"

#include <QDBusConnection>
#include <QPointer>

// The small desktop backends: wallpaper, shell folders, process start, window manager, screens.
namespace platform::desktop {

class DesktopWallpaper final : public Wallpaper {
public:
    // The bus is where the desktop portal is asked for the desktop's own setting.
    explicit DesktopWallpaper(Platform& platform, QDBusConnection bus = QDBusConnection::sessionBus());
    ~DesktopWallpaper() override;
    // Records the path in the registry, then sets it on the desktop that XDG_CURRENT_DESKTOP
    // names and reads it back; a desktop without a road is a failure.
    void setWallpaper(const QString& imagePath, QObject* context, SetDone done) override;
    [[nodiscard]] QString currentWallpaper() const override;
    void clearWallpaper() override;
    [[nodiscard]] WallpaperPlaces searchPlaces() const override;
    // Read from the registry, which the watch keeps in step with the desktop's setting.
    [[nodiscard]] std::vector<WallpaperMonitor> monitors() const override;
    // The registry file's folder (the file is replaced by rename), the portal's change
    // signal and a 1 s look at the desktop's setting.
    bool watch(QObject* context, std::function<void()> changed) override;
    void whenSettled(QObject* context, std::function<void()> done) override;

private:
    void askDesktop(const QString& path, std::function<void(bool)> finish);
    void settle();
    Platform& m_platform;
    QDBusConnection m_bus;
    int m_pending = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_settled;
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

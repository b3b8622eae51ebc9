#pragma once

#include "platform/desktop/desktoppicture.h"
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
    // Each monitor's picture that is not ours is kept (in the registry, under kUserPicturesKey)
    // before ours replaces it; the registry records the path once the desktop took it.
    void setWallpaper(const QString& imagePath, QObject* context, SetDone done) override;
    // Each monitor back to the picture kept for it; a monitor with none kept gets picture, or
    // with picture "" goes back to the desktop's default only where it shows one of ours.
    void restoreWallpaper(const QString& picture, QObject* context, SetDone done) override;
    [[nodiscard]] QString currentWallpaper() const override;
    // Xfce forgets a reset property, so there only the monitors showing ours are reset.
    void clearWallpaper() override;

    // Why the desktop last refused, "" after a success.
    [[nodiscard]] QString lastFailure() const { return m_lastFailure; }

    static constexpr auto kUserPicturesKey = "Software\\Quvio\\Wallpaper\\UserPictures";
    [[nodiscard]] WallpaperPlaces searchPlaces() const override;
    // Read from the registry, which the watch keeps in step with the desktop's setting.
    [[nodiscard]] std::vector<WallpaperMonitor> monitors() const override;
    // The registry file's folder (the file is replaced by rename), the portal's change
    // signal and a 1 s look at the desktop's setting.
    bool watch(QObject* context, std::function<void()> changed) override;
    void whenSettled(QObject* context, std::function<void()> done) override;

private:
    using Plan = std::function<PictureSlots(DesktopKind kind, const PictureSlots& now)>;
    // Reads the desktop, writes what plan makes of it, records the first monitor's picture
    // in the registry once the desktop took it, and calls finish with the outcome.
    void askDesktop(const QString& what, Plan plan, std::function<void(bool)> finish);
    void keepUserPictures(const PictureSlots& now, const QString& ours);
    void settle();
    Platform& m_platform;
    QDBusConnection m_bus;
    int m_pending = 0;
    QString m_lastFailure;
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

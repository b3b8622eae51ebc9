#pragma once

#include "platform/autostart.h"
#include "platform/binarymessenger.h"
#include "platform/colorscheme.h"
#include "platform/multiviewwindows.h"
#include "platform/multiwindowengine.h"
#include "platform/notifier.h"
#include "platform/processlauncher.h"
#include "platform/registry.h"
#include "platform/screens.h"
#include "platform/secretprotector.h"
#include "platform/shellfolders.h"
#include "platform/trayicon.h"
#include "platform/wallpaper.h"
#include "platform/windowmanager.h"

#include <memory>

namespace platform {

// Holds the active backend of every platform interface. A backend nobody installed is
// created on first use from the desktop set; tests install fakes (platform/fake/fakeplatform.h).
// App code reaches the platform only through here. Everything lives on the UI thread.
class Platform {
public:
    static Platform& instance();

    Platform();
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    [[nodiscard]] Registry& registry();
    [[nodiscard]] Wallpaper& wallpaper();
    [[nodiscard]] ShellFolders& shellFolders();
    [[nodiscard]] ProcessLauncher& processes();
    [[nodiscard]] SecretProtector& secrets();
    [[nodiscard]] Notifier& notifier();
    [[nodiscard]] TrayIcon& trayIcon();
    [[nodiscard]] WindowManager& windows();
    [[nodiscard]] Screens& screens();
    [[nodiscard]] ColorSchemeSource& colorScheme();
    [[nodiscard]] AutoStart& autoStart();
    // The channel pipe between app code (hostEnd) and the plug-ins (pluginEnd).
    [[nodiscard]] MessagePipe& channels();
    // The engines of the separate windows (the main engine's unless a window's was installed).
    [[nodiscard]] MultiWindowEngine& multiWindows();
    // Further top-level windows of this process (the mini windows).
    [[nodiscard]] MultiViewWindows& multiViews();

    void setRegistry(std::unique_ptr<Registry> b);
    void setWallpaper(std::unique_ptr<Wallpaper> b);
    void setShellFolders(std::unique_ptr<ShellFolders> b);
    void setProcesses(std::unique_ptr<ProcessLauncher> b);
    void setSecrets(std::unique_ptr<SecretProtector> b);
    void setNotifier(std::unique_ptr<Notifier> b);
    void setTrayIcon(std::unique_ptr<TrayIcon> b);
    void setWindows(std::unique_ptr<WindowManager> b);
    void setScreens(std::unique_ptr<Screens> b);
    void setColorScheme(std::unique_ptr<ColorSchemeSource> b);
    void setAutoStart(std::unique_ptr<AutoStart> b);
    void setMultiWindows(std::unique_ptr<MultiWindowEngine> b);
    void setMultiViews(std::unique_ptr<MultiViewWindows> b);

    // Drops every backend and the channel pipe; the next use creates desktop ones again.
    void reset();

private:
    struct Backends;
    std::unique_ptr<Backends> m_b;
};

} // namespace platform

#pragma once

#include "app/core/globaltimer.h"

#include <QStringList>
#include <memory>

namespace platform {
class PluginHost;
}

namespace app {

class AppThemeCubit;
class MainWindow;
class UserWebAuth;

// The one composition root: it creates the engines, installs every seam between the floors
// and starts the app, in the start-up order of the main window. main() only parses the
// arguments and hands them here.
class Startup {
public:
    explicit Startup(QStringList args);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Runs the floating-window branch or the main window until the event loop ends.
    int run();

    // The hooks of the one-second tick as the running app wires them.
    [[nodiscard]] static AppTickRoutine::Hooks tickHooks();
    // The calendar's requests go out on the flash socket, sign-in and clean-up redraw its
    // lists, and the wallpaper reads its week map.
    static void wireCalendar();
    // The web-view companion hears the token, the skin ({"idark"}) and the window's close
    // ({"close"}) over the loopback client; the account seam of app core carries the close.
    static void wireCompanion(AppThemeCubit* theme);
    // Usage reports name the version record's "version_ex" as their version.
    static void wireUsageVersion();

private:
    int runSubWindow();
    int runMainWindow();
    // Everything after the URL-scheme hand-off check.
    void startMainWindow();
    // The main engine's native plug-ins (wallpaper watcher, audio bridge).
    void loadPlugins();
    // The main engine's start-up services, in order, and the one-second tick.
    void injection();
    // The seams each floor declares for the floors above it.
    void installSeams();
    void wireNewsEngine();
    void wireMarketFeed();
    void installDesktopSubWindows();
    void installQuitSignals();
    void initWindowSize();

    QStringList m_args;
    MainWindow* m_window = nullptr;
    std::unique_ptr<AppTickRoutine> m_tick;
    std::unique_ptr<UserWebAuth> m_webAuth;
    std::unique_ptr<QObject> m_webOwner; // owns the browser backend once a page asked for it
    std::unique_ptr<platform::PluginHost> m_plugins;
};

} // namespace app

/*
 * Ties each platform interface to its Linux desktop implementation. Each factory creates a new
 * object and hands it to the caller, who owns it, so two calls give two independent backends. For
 * the separate windows there are two engine types: one for the main process and one for a process
 * that shows a single window and connects back.
 */
#include "platform/desktop/desktopbackends.h"

#include "platform/desktop/dbusnotifier.h"
#include "platform/desktop/desktopbasics.h"
#include "platform/desktop/desktoptrayicon.h"
#include "platform/desktop/jsonfileregistry.h"
#include "platform/desktop/localmultiview.h"
#include "platform/desktop/localmultiwindow.h"
#include "platform/desktop/portalcolorscheme.h"
#include "platform/desktop/sodiumsecretprotector.h"
#include "platform/desktop/xdgautostart.h"

namespace platform::desktop {

std::unique_ptr<MultiViewWindows> makeMultiViewWindows(Platform& p) { return std::make_unique<LocalMultiViewWindows>(p); }
std::unique_ptr<Registry> makeRegistry() { return std::make_unique<JsonFileRegistry>(); }
// The wallpaper backend goes on using p for its registry and process launcher after this call, so
// p has to outlive it.
std::unique_ptr<Wallpaper> makeWallpaper(Platform& p) { return std::make_unique<DesktopWallpaper>(p); }
std::unique_ptr<ShellFolders> makeShellFolders() { return std::make_unique<DesktopShellFolders>(); }
std::unique_ptr<ProcessLauncher> makeProcessLauncher() { return std::make_unique<DesktopProcessLauncher>(); }
std::unique_ptr<SecretProtector> makeSecretProtector() { return std::make_unique<SodiumSecretProtector>(); }
std::unique_ptr<Notifier> makeNotifier() { return std::make_unique<DBusNotifier>(); }
std::unique_ptr<TrayIcon> makeTrayIcon() { return std::make_unique<DesktopTrayIcon>(); }
std::unique_ptr<WindowManager> makeWindowManager() { return std::make_unique<DesktopWindowManager>(); }
std::unique_ptr<Screens> makeScreens() { return std::make_unique<DesktopScreens>(); }
std::unique_ptr<ColorSchemeSource> makeColorSchemeSource(Platform& p)
{
    return std::make_unique<PortalColorScheme>(p);
}
std::unique_ptr<AutoStart> makeAutoStart() { return std::make_unique<XdgAutoStart>(); }
std::unique_ptr<MultiWindowEngine> makeMultiWindowEngine() { return std::make_unique<MainMultiWindowEngine>(); }
std::unique_ptr<MultiWindowEngine> makeSubWindowEngine(qint64 windowId)
{
    // The server's name comes from the process environment, which must therefore be set before
    // this call.
    return std::make_unique<SubMultiWindowEngine>(windowId, qEnvironmentVariable(kMultiWindowServerVar));
}

} // namespace platform::desktop

#pragma once

#include "platform/platform.h"

// Factories of the Linux desktop backends.
namespace platform::desktop {

std::unique_ptr<Registry> makeRegistry();
std::unique_ptr<Wallpaper> makeWallpaper(Platform& platform);
std::unique_ptr<ShellFolders> makeShellFolders();
std::unique_ptr<ProcessLauncher> makeProcessLauncher();
std::unique_ptr<SecretProtector> makeSecretProtector();
std::unique_ptr<Notifier> makeNotifier();
std::unique_ptr<TrayIcon> makeTrayIcon();
std::unique_ptr<WindowManager> makeWindowManager();
std::unique_ptr<Screens> makeScreens();
std::unique_ptr<ColorSchemeSource> makeColorSchemeSource(Platform& platform);
std::unique_ptr<AutoStart> makeAutoStart();
// The main engine's side of the separate windows.
std::unique_ptr<MultiWindowEngine> makeMultiWindowEngine();
// A window's engine, connecting to the main engine that started this process.
std::unique_ptr<MultiWindowEngine> makeSubWindowEngine(qint64 windowId);
// The further windows of this process, over the platform's window manager.
std::unique_ptr<MultiViewWindows> makeMultiViewWindows(Platform& platform);

} // namespace platform::desktop

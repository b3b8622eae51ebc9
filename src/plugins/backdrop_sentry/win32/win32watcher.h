#pragma once

// The watcher's Windows side: the version test, the top-level window delegate, the HKCU
// readers, the shell's desktop-wallpaper object and the process-wide polling thread. The
// plug-in's channel glue waits for a Windows build of the toolkit; events go to a sink here.
#include "plugins/backdrop_sentry/core/watchercore.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>

namespace backdrop_sentry {

// VerifyVersionInfoW on major, minor and service-pack major, each at least the given value.
[[nodiscard]] bool windowsVersionAtLeast(unsigned major, unsigned minor, unsigned servicePackMajor);
// The "getPlatformVersion" answer of this system.
[[nodiscard]] std::string getPlatformVersion();

// The top-level window delegate: WM_SETTINGCHANGE posts kWallpaperSettingChangedMessage
// (0, 0) to the same window. Always "not handled" (no result), so the window's own handling
// follows.
[[nodiscard]] std::optional<LRESULT> WallpaperWindowDelegate(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// HKEY_CURRENT_USER, each key opened for reading and closed again. A base key puts every
// key below it, so tests read a tree of their own.
class Win32WatcherRegistry final : public WatcherRegistry {
public:
    explicit Win32WatcherRegistry(std::u16string base = {}) : m_base(std::move(base)) {}
    [[nodiscard]] std::optional<RawRegValue> query(std::u16string_view key, std::u16string_view name) const override;

private:
    std::u16string m_base;
};

// IDesktopWallpaper (CLSID_DesktopWallpaper, CLSCTX_ALL) on the calling thread's COM state.
class ComDesktopWallpaper final : public DesktopWallpaperSource {
public:
    // None when the class cannot be created (Windows 7 has none).
    [[nodiscard]] static std::unique_ptr<ComDesktopWallpaper> create();
    ~ComDesktopWallpaper() override;
    ComDesktopWallpaper(const ComDesktopWallpaper&) = delete;
    ComDesktopWallpaper& operator=(const ComDesktopWallpaper&) = delete;

    [[nodiscard]] std::optional<std::uint32_t> monitorCount() override;
    [[nodiscard]] std::optional<std::u16string> monitorDevicePath(std::uint32_t index) override;
    [[nodiscard]] std::u16string wallpaper(const std::u16string& monitorId) override;

private:
    explicit ComDesktopWallpaper(void* object) : m_object(object) {}
    void* m_object; // IDesktopWallpaper*, kept out of this header
};

// Receives each wallpaper event; it may be called on the polling thread.
using WallpaperEventSink = std::function<void(const WallpaperEvent&)>;

// The process-wide watcher: every registration shares it.
void InitializeWallpaperWatcher();
void StartWallpaperWatch();
void StopWallpaperWatch();
void ShutdownWallpaperWatcher();
// A new listener takes the sink's place; with a shared object it gets the current state.
void OnListen(WallpaperEventSink sink);
void OnCancel();
void SendCurrentWallpaperState();
[[nodiscard]] bool wallpaperWatchRunning();
// The log lines go to standard output; a test may collect them instead (empty: stdout again).
void setWatcherLog(WatcherLog log);
// Tests: take the Windows 7 road (true) or the modern one (false) whatever the version says;
// none goes back to the version.
void forceWatcherRoad(std::optional<bool> windows7);

} // namespace backdrop_sentry

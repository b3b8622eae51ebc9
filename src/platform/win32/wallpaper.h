#pragma once

#include "platform/native/wallpaperrules.h"

namespace native {
class FolderCore;
} // namespace native

namespace win32 {

// The desktop wallpaper through SystemParametersInfoW, with the UTF-16 path (the system
// records it in "Control Panel\Desktop" "Wallpaper"). On Windows 7 a path with Chinese
// characters is set from one reused copy in the temporary folder, and the change is broadcast
// twice.
class SpiWallpaper final : public native::WallpaperCore {
public:
    SpiWallpaper(const native::FolderCore& folders, bool windows7);
    bool setWallpaper(std::u16string_view path) override;
    [[nodiscard]] std::u16string currentWallpaper() const override;
    void clearWallpaper() override;
    [[nodiscard]] native::WallpaperPlaces searchPlaces() const override;

    // The path the last set handed to the system (the copy on the Windows 7 road).
    [[nodiscard]] const std::u16string& lastSetPath() const { return m_lastSetPath; }
    // How many of the last set's two broadcasts returned (Windows 7 road only).
    [[nodiscard]] int lastBroadcasts() const { return m_lastBroadcasts; }

private:
    const native::FolderCore& m_folders;
    bool m_windows7;
    std::u16string m_lastSetPath;
    int m_lastBroadcasts = 0;
};

// True only on Windows 6.1.
[[nodiscard]] bool isWindows7();
// WM_SETTINGCHANGE with "Environment" to every top-level window, twice, never waiting on a
// hung one; how many sends returned.
int notifyWallpaperChange();

} // namespace win32

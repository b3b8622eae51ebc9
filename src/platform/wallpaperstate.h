#pragma once

// Plain-type wallpaper readings, shared by the desktop readers and the watcher; free of Qt
// so the Windows build compiles the same table.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// One monitor's wallpaper, all texts UTF-8.
struct WallpaperMonitor {
    std::string path;
    std::string type;
    std::string color;
    friend bool operator==(const WallpaperMonitor&, const WallpaperMonitor&) = default;
};

// "BackgroundType": 0 picture, 1 solid_color, 2 slideshow, 3 spotlight, else unknown.
[[nodiscard]] const char* backgroundTypeText(std::uint32_t value);

// Without a recorded type a path means a picture and no path a solid colour; the colour
// counts only for a solid colour.
[[nodiscard]] WallpaperMonitor resolveWallpaperMonitor(std::string path, std::optional<std::uint32_t> backgroundType,
                                                       const std::string& background);

} // namespace platform

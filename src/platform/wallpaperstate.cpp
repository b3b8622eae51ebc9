/*
 * Turns a raw background type, a path and a colour into one monitor's reading, with the type
 * spelled out as text.
 */
#include "platform/wallpaperstate.h"

namespace platform {

const char* backgroundTypeText(std::uint32_t value)
{
    switch (value) {
    case 0: return "picture";
    case 1: return "solid_color";
    case 2: return "slideshow";
    case 3: return "spotlight";
    default: return "unknown";
    }
}

WallpaperMonitor resolveWallpaperMonitor(std::string path, std::optional<std::uint32_t> backgroundType,
                                         const std::string& background)
{
    WallpaperMonitor m;
    m.type = backgroundType ? backgroundTypeText(*backgroundType) : (path.empty() ? "solid_color" : "picture");
    // Other types keep an empty colour, so a stale one cannot make equal readings differ.
    if (m.type == "solid_color")
        m.color = background;
    m.path = std::move(path);
    return m;
}

} // namespace platform

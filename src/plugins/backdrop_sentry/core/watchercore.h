#pragma once

// The watcher's platform-neutral half: state text, compare and the event record, in plain
// types so the Windows build compiles it unchanged.
#include "platform/wallpaperstate.h"

#include <string>
#include <vector>

namespace backdrop_sentry {

inline constexpr auto kWallpaperEventChannel = "quvio/wallpaper_events";
inline constexpr auto kWallpaperChangedEvent = "wallpaperChanged";

// "path|type|colour", compared byte for byte: Linux file names are case-sensitive.
[[nodiscard]] std::string stateText(const platform::WallpaperMonitor& m);

// The last state seen and the compare of a new reading with it.
class WatchedState {
public:
    // True (and the reading kept) when its state text differs from the last one.
    bool update(const platform::WallpaperMonitor& current);
    void reset(const platform::WallpaperMonitor& current) { m_last = current; }
    [[nodiscard]] const platform::WallpaperMonitor& last() const { return m_last; }

private:
    platform::WallpaperMonitor m_last;
};

// The one event on the channel: {"eventType": "wallpaperChanged", "monitors": [...]}.
struct WallpaperEvent {
    std::vector<platform::WallpaperMonitor> monitors;
};

} // namespace backdrop_sentry

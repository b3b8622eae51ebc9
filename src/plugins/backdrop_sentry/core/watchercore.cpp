#include "plugins/backdrop_sentry/core/watchercore.h"

namespace backdrop_sentry {

std::string stateText(const platform::WallpaperMonitor& m) { return m.path + '|' + m.type + '|' + m.color; }

bool WatchedState::update(const platform::WallpaperMonitor& current)
{
    if (stateText(current) == stateText(m_last))
        return false;
    m_last = current;
    return true;
}

} // namespace backdrop_sentry

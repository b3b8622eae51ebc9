/*
 * Turns an index change into notifications: the palette is replaced first, then dark-mode
 * listeners run if darkness flipped, and skinChanged() goes out last, so both kinds of observer
 * already read the new colours.
 */
#include "uikit/skincontroller.h"

#include <algorithm>

namespace app {

SkinController::SkinController(QObject* parent)
    : QObject(parent)
{
}

void SkinController::setSkinIndex(int index)
{
    if (index == m_index)
        return;
    // Taken before m_index changes because isDark() derives from it; going from 1 to 2 leaves it
    // true, so only skinChanged() follows.
    const bool wasDark = isDark();
    m_index = index;
    m_palette = SkinPalette::fromIndex(index);
    if (wasDark != isDark()) {
        // A listener may add or remove listeners while it runs: call a snapshot, and
        // skip entries removed by an earlier call of this round.
        const auto snapshot = m_darkListeners;
        const bool dark = isDark();
        for (const auto& [id, fn] : snapshot) {
            const bool stillThere = std::any_of(m_darkListeners.begin(), m_darkListeners.end(),
                                                [id = id](const auto& e) { return e.first == id; });
            if (stillThere && fn)
                fn(dark);
        }
    }
    emit skinChanged();
}

SkinController::ListenerId SkinController::addDarkModeListener(DarkModeListener listener)
{
    // Ids count up and are not reused, so a stale id cannot remove a later listener.
    const ListenerId id = m_nextId++;
    m_darkListeners.emplace_back(id, std::move(listener));
    return id;
}

void SkinController::removeDarkModeListener(ListenerId id)
{
    for (auto it = m_darkListeners.begin(); it != m_darkListeners.end(); ++it) {
        if (it->first == id) {
            m_darkListeners.erase(it);
            return;
        }
    }
}

SkinController& SkinRegistry::main()
{
    static SkinController controller;
    return controller;
}

} // namespace app

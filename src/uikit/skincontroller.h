#pragma once

#include "uikit/skinpalette.h"

#include <QObject>
#include <functional>
#include <vector>

namespace app {

// Holds the skin index and its palette and tells listeners when the skin changes.
// skinChanged() fires on every index change; dark-mode listeners only when darkness flips.
class SkinController : public QObject {
    Q_OBJECT
public:
    using DarkModeListener = std::function<void(bool isDark)>;
    using ListenerId = quint64;

    explicit SkinController(QObject* parent = nullptr);

    [[nodiscard]] int skinIndex() const { return m_index; }
    [[nodiscard]] const SkinPalette& palette() const { return m_palette; }
    [[nodiscard]] bool isDark() const { return m_index != 0; }

    void setSkinIndex(int index);

    // Appended without a duplicate check; the id removes exactly this entry.
    ListenerId addDarkModeListener(DarkModeListener listener);
    void removeDarkModeListener(ListenerId id);
    [[nodiscard]] int darkModeListenerCount() const { return static_cast<int>(m_darkListeners.size()); }

signals:
    void skinChanged();

private:
    int m_index = 0;
    SkinPalette m_palette = SkinPalette::light();
    ListenerId m_nextId = 1;
    std::vector<std::pair<ListenerId, DarkModeListener>> m_darkListeners;
};

// The one controller of this engine, created on first use.
class SkinRegistry {
public:
    [[nodiscard]] static SkinController& main();
};

} // namespace app

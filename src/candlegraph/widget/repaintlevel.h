#pragma once

#include <algorithm>

namespace candlegraph {

// Repaint requests merge by level into one frame: cursor (crosshair and hover only) < body
// (the chart body with its configuration re-applied) < full (the whole element: layers,
// overlay layer, loading notice, height).
enum class RepaintLevel { none, cursor, body, full };

// The highest level raised since the last frame.
class RepaintMerger {
public:
    // True when this raise is the first since the last take: the caller schedules a frame.
    bool raise(RepaintLevel level)
    {
        const bool first = m_level == RepaintLevel::none;
        m_level = std::max(m_level, level);
        return first && m_level != RepaintLevel::none;
    }
    [[nodiscard]] RepaintLevel pending() const { return m_level; }
    RepaintLevel take()
    {
        const RepaintLevel l = m_level;
        m_level = RepaintLevel::none;
        return l;
    }

private:
    RepaintLevel m_level = RepaintLevel::none;
};

} // namespace candlegraph

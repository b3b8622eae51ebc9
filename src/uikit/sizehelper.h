#pragma once

#include <QMarginsF>
#include <QSpacerItem>

namespace app {

// Sizes, gaps, insets and corner radii in logical pixels. Sizes are the identity: the
// toolkit already works in logical pixels, so nothing is scaled to a design size.
class SizeHelper {
public:
    [[nodiscard]] static constexpr double w(double v) { return v; }
    [[nodiscard]] static constexpr double h(double v) { return v; }
    [[nodiscard]] static constexpr double r(double v) { return v; }

    // Empty fixed boxes for layouts (the layout that takes them owns them).
    [[nodiscard]] static QSpacerItem* gapW(double v)
    {
        return new QSpacerItem(static_cast<int>(v), 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    [[nodiscard]] static QSpacerItem* gapH(double v)
    {
        return new QSpacerItem(0, static_cast<int>(v), QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    [[nodiscard]] static constexpr QMarginsF all(double v) { return {v, v, v, v}; }
    [[nodiscard]] static constexpr QMarginsF symmetric(double horizontal = 0, double vertical = 0)
    {
        return {horizontal, vertical, horizontal, vertical};
    }
    [[nodiscard]] static constexpr QMarginsF only(double left = 0, double top = 0, double right = 0, double bottom = 0)
    {
        return {left, top, right, bottom};
    }
    [[nodiscard]] static constexpr QMarginsF fromLTRB(double left, double top, double right, double bottom)
    {
        return {left, top, right, bottom};
    }
    [[nodiscard]] static constexpr double borderRadius() { return 2.0; }
};

} // namespace app

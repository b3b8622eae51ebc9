#pragma once

#include "uikit/fonttable.h"

#include <QColor>
#include <QFont>
#include <optional>

namespace app {

// A text style as the controls take it: size in logical px, weight 100..900 and an
// optional colour (none = the control's default role).
struct MyTextStyle {
    double size = 14;
    int weight = 400;
    std::optional<QColor> color;

    [[nodiscard]] QFont font() const { return FontTable::uiFont(size, weight); }
    [[nodiscard]] QColor colorOr(const QColor& fallback) const { return color.value_or(fallback); }
};

} // namespace app

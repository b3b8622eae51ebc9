#pragma once

#include "candlegraph/util/textstyle.h"

#include <QSizeF>
#include <QString>

#include <functional>

namespace candlegraph {

// Text measuring for layout decisions (price-axis width, scroll bounds, padding).
class ViewUtil {
public:
    // 0 for an empty text and after a failed layout (the failure is recorded).
    [[nodiscard]] static double measureTextWidth(const QString& text, const TextStyle& style);
    // Unguarded: callers that need their own fallback catch what it throws.
    [[nodiscard]] static double layoutTextWidth(const QString& text, const TextStyle& style);
    [[nodiscard]] static double measureTextHeight(const QString& text, const TextStyle& style);

    // How a text is laid out on one line; tests give a fixed size or a failure.
    // An empty function restores the font metrics.
    using Layout = std::function<QSizeF(const QString& text, const TextStyle& style)>;
    static void setLayout(Layout layout);
};

} // namespace candlegraph

#pragma once

#include "app/news/newsmodel.h"

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QRectF>

namespace app {

enum class SubWindowNewsCardStyle { normal, vip, important };
// vip for a VIP-locked or VIP item, else important for important ≥ 1, else normal.
[[nodiscard]] SubWindowNewsCardStyle subWindowNewsCardStyleOf(const NewsModel& item);

// A linear gradient as colours and stops; drawn over a rectangle from its top-right corner to
// the bottom-left (page, card fills) or the top-left (card borders).
struct SubWindowGradient {
    QList<QColor> colors;
    QList<double> stops;
    bool horizontal = false;
    [[nodiscard]] QLinearGradient over(const QRectF& r) const;
};

namespace subwindowgradients {
// Alpha × factor, rounded half away from zero and kept in 0..255.
[[nodiscard]] QColor applyOpacityFactor(const QColor& c, double factor);
[[nodiscard]] SubWindowGradient applyOpacityToGradient(SubWindowGradient g, double factor);
// 0.74 up to an opacity of 0.3, rising linearly to 1.0 at full opacity.
[[nodiscard]] double borderOpacityMultiplierFromBgOpacity(double backgroundOpacity);
[[nodiscard]] SubWindowGradient pageBackground(bool dark, double opacity);
[[nodiscard]] SubWindowGradient cardFill(bool dark, SubWindowNewsCardStyle style, double multiplier);
[[nodiscard]] SubWindowGradient cardBorder(bool dark, SubWindowNewsCardStyle style, double multiplier);
} // namespace subwindowgradients

} // namespace app

#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <optional>

class QPainter;
class QRectF;

namespace app {

// Renders an SVG asset ("assets/svg/copy.svg" or ":/assets/...") at a logical size,
// optionally tinted with one colour (every painted pixel takes the colour, alpha kept).
// An icon is rasterised at the device pixel ratio it is shown at, never resampled from
// another ratio, and kept per (asset, size, tint, ratio) so a repaint does not parse the
// SVG again.
class SvgIcon {
public:
    // size x dpr device pixels, with its device pixel ratio set to dpr.
    [[nodiscard]] static QPixmap pixmap(const QString& path, const QSize& size, qreal dpr,
                                        std::optional<QColor> tint = std::nullopt);
    // Draws the icon into `rect` at the ratio of the painter's device (for a widget, the
    // ratio of the screen it is on).
    static void paint(QPainter& painter, const QString& path, const QRectF& rect,
                      std::optional<QColor> tint = std::nullopt);
    [[nodiscard]] static qreal deviceRatio(const QPainter& painter);
    [[nodiscard]] static QString resourcePath(const QString& path);
    [[nodiscard]] static bool exists(const QString& path);
};

} // namespace app

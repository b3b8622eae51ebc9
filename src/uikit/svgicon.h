#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <optional>

namespace app {

// Renders an SVG asset ("assets/svg/x.svg" or ":/assets/...") at a logical size,
// optionally tinted with one colour (every painted pixel takes the colour, alpha kept).
class SvgIcon {
public:
    [[nodiscard]] static QPixmap pixmap(const QString& path, const QSize& size,
                                        std::optional<QColor> tint = std::nullopt, qreal dpr = 2.0);
    [[nodiscard]] static QString resourcePath(const QString& path);
    [[nodiscard]] static bool exists(const QString& path);
};

} // namespace app

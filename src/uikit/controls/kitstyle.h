#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QPainter;
class QRectF;
class QWidget;

namespace app {

// The palette roles the kit's controls read, taken from the active skin in one place so
// every control of this folder reads the same names.
struct KitPalette {
    bool dark = false;
    QColor primary, onPrimary, primaryLight, popUpColor, surface, onSurface, onSurfaceLow,
        hoverColor, onInputLow, outLine, switchOffColor, onFlat, mock;

    [[nodiscard]] static KitPalette current();
};

// Light/dark asset of an icon, as a resource path (":/assets/...").
[[nodiscard]] QString kitIcon(const QString& lightPath, const QString& darkPath);
// Paints an SVG resource scaled into `rect`; nothing when the file is missing.
void paintSvg(QPainter& p, const QString& resourcePath, const QRectF& rect);

// Calls `onChange` on every skin change, for as long as `owner` lives.
void followSkin(QWidget* owner, std::function<void()> onChange);

} // namespace app

namespace app {
// Paints an SVG resource as a one-colour mask (the "tinted" icons of the zoom bar).
void paintSvgTinted(QPainter& p, const QString& resourcePath, const QRectF& rect, const QColor& tint);
} // namespace app

/*
 * Supplies the shared look of the controls: a palette of fixed colours, resource paths for icons,
 * and two ways to draw an SVG. The icon path depends on the palette's dark flag, which is constant
 * here, so the light variant is the one returned. The drawing functions take a finished resource
 * path and a painter that is already active, and draw nothing when the resource does not exist.
 */
#include "app/common/controls/kitstyle.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

namespace app {

// TEMPORARY until the skin module is merged: fixed light palette.
KitPalette KitPalette::current()
{
    KitPalette k;
    k.dark = false;
    k.primary = QColor::fromRgba(0xFF5A82E6);
    k.onPrimary = QColor::fromRgba(0xFFFFFFFF);
    k.primaryLight = QColor::fromRgba(0xFFF1F5FF);
    k.popUpColor = QColor::fromRgba(0xFFFFFFFF);
    k.surface = QColor::fromRgba(0xFFFFFFFF);
    k.onSurface = QColor::fromRgba(0xCC000000);
    k.onSurfaceLow = QColor::fromRgba(0x7F000000);
    k.hoverColor = QColor::fromRgba(0xFFF5F5F5);
    k.onInputLow = QColor::fromRgba(0x0A000000);
    k.outLine = QColor::fromRgba(0x1A000000);
    k.switchOffColor = QColor::fromRgba(0x14000000);
    k.onFlat = QColor::fromRgba(0xFFFFFFFF);
    k.mock = QColor::fromRgba(0x99000000);
    return k;
}

void followSkin(QWidget*, std::function<void()>) {}

// Prepends ":/" unconditionally, so callers pass paths without it: "icons/a.svg" becomes
// ":/icons/a.svg".
QString kitIcon(const QString& lightPath, const QString& darkPath)
{
    return QStringLiteral(":/") + (KitPalette::current().dark ? darkPath : lightPath);
}

void paintSvg(QPainter& p, const QString& resourcePath, const QRectF& rect)
{
    if (!QFile::exists(resourcePath))
        return;
    QSvgRenderer r(resourcePath);
    r.render(&p, rect);
}

} // namespace app

namespace app {
// Draws the SVG's shape in a single colour. The picture is first rendered to a transparent image
// of its own, because recolouring directly on the target would also affect what is already painted
// there.
void paintSvgTinted(QPainter& p, const QString& resourcePath, const QRectF& rect, const QColor& tint)
{
    if (!QFile::exists(resourcePath))
        return;
    // The image is sized in device pixels but painted in logical ones: a 16x16 rect at ratio 2
    // gets a 32x32 image and stays sharp.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QImage img((rect.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        QSvgRenderer r(resourcePath);
        r.render(&ip, QRectF(QPointF(0, 0), rect.size()));
        // SourceIn keeps the tint only where the SVG left pixels and scales it by their alpha, so
        // smooth edges survive.
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ip.fillRect(QRectF(QPointF(0, 0), rect.size()), tint);
    }
    p.drawImage(rect.topLeft(), img);
}
} // namespace app

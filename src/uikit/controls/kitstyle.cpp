/*
 * Hands controls the active skin's colours and paints SVG resources, plain or recoloured. A
 * KitPalette is a copy taken at the call, so a control that stores one, or a path from kitIcon,
 * has to fetch it again in its followSkin callback.
 */
#include "uikit/controls/kitstyle.h"

#include "uikit/skinmgr.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

namespace app {

KitPalette KitPalette::current()
{
    const SkinPalette& s = SkinMgr::palette();
    KitPalette k;
    k.dark = SkinMgr::isDark();
    k.primary = s.primary;
    k.onPrimary = s.onPrimary;
    k.primaryLight = s.primaryLight;
    k.popUpColor = s.popUpColor;
    k.surface = s.surface;
    k.onSurface = s.onSurface;
    k.onSurfaceLow = s.onSurfaceLow;
    k.hoverColor = s.hoverColor;
    k.onInputLow = s.onInputLow;
    k.outLine = s.outLine;
    k.switchOffColor = s.switchOffColor;
    k.onFlat = s.onFlat;
    k.mock = s.mock;
    return k;
}

void followSkin(QWidget* owner, std::function<void()> onChange)
{
    // Controls read the skin when built; this re-reads it on every switch.
    SkinMgr::follow(owner, std::move(onChange));
}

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
void paintSvgTinted(QPainter& p, const QString& resourcePath, const QRectF& rect, const QColor& tint)
{
    if (!QFile::exists(resourcePath))
        return;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The image is sized in device pixels: a 20 x 20 rect at ratio 1.5 gets 30 x 30, and the ratio
    // set on it lets the drawing below stay in logical units.
    QImage img((rect.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        QSvgRenderer r(resourcePath);
        r.render(&ip, QRectF(QPointF(0, 0), rect.size()));
        // SourceIn keeps the tint in proportion to the alpha already there, so the icon's own
        // colours go and its soft edges stay. Done straight on p, it would also recolour the
        // background.
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ip.fillRect(QRectF(QPointF(0, 0), rect.size()), tint);
    }
    p.drawImage(rect.topLeft(), img);
}
} // namespace app

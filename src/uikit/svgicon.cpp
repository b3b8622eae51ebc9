/*
 * Turns an SVG file into a pixmap in device pixels and draws it at a logical position. paint()
 * asks the painter's device for its ratio, and pixmap() looks in ImageMemoryCache first and
 * renders only on a miss. Paths go through resourcePath(), so an asset named with or without the
 * leading ":/" shares one cache entry.
 */
#include "uikit/svgicon.h"

#include "uikit/imagecacheutil.h"

#include <QFile>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace app {

QString SvgIcon::resourcePath(const QString& path)
{
    if (path.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1Char('/')))
        return path;
    return QStringLiteral(":/") + path;
}

bool SvgIcon::exists(const QString& path)
{
    return QFile::exists(resourcePath(path));
}

qreal SvgIcon::deviceRatio(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    const qreal dpr = device ? device->devicePixelRatioF() : 1.0;
    return dpr > 0 ? dpr : 1.0;
}

QPixmap SvgIcon::pixmap(const QString& path, const QSize& size, qreal dpr, std::optional<QColor> tint)
{
    if (dpr <= 0)
        dpr = 1.0;
    const QString source = resourcePath(path);
    const QString key = QStringLiteral("svgicon|%1|%2x%3|%4|%5")
                            .arg(source)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dpr)
                            .arg(tint ? QString::number(tint->rgba(), 16) : QStringLiteral("-"));
    QPixmap pm;
    if (ImageMemoryCache::find(key, &pm))
        return pm;
    // 20 x 20 at ratio 1.5 makes 30 x 30 device pixels; with the ratio set, the painter below
    // still works in 20 x 20 logical units.
    pm = QPixmap(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QSvgRenderer renderer(source);
    if (renderer.isValid()) {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        if (tint) {
            // SourceIn replaces the colour but keeps the alpha already drawn, so the background
            // stays transparent.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), *tint);
        }
    }
    // An SVG that fails to load is stored too, as a fully transparent pixmap.
    ImageMemoryCache::insert(key, pm);
    return pm;
}

void SvgIcon::paint(QPainter& painter, const QString& path, const QRectF& rect, std::optional<QColor> tint)
{
    if (path.isEmpty() || rect.isEmpty())
        return;
    painter.drawPixmap(rect.topLeft(), pixmap(path, rect.size().toSize(), deviceRatio(painter), tint));
}

} // namespace app

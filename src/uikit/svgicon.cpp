#include "uikit/svgicon.h"

#include <QFile>
#include <QPainter>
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

QPixmap SvgIcon::pixmap(const QString& path, const QSize& size, std::optional<QColor> tint, qreal dpr)
{
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(path));
    if (!renderer.isValid())
        return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    if (tint) {
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), *tint);
    }
    return pm;
}

} // namespace app

/*
 * Builds the small pieces the folder widgets share: icon paths, one-line names, a rounded tap
 * surface and an SVG picture. The name and the picture let mouse events through, so a press on
 * them reaches the surface they sit on.
 */
#include "app/newsservices/bookmarkfolderparts.h"

#include "uikit/svgicon.h"
#include "uikit/widgets/onelinetext.h"

#include <QPainter>

namespace app {

QString bookmarkFolderIcon(int position) { return QStringLiteral("assets/svg/floder_%1.svg").arg(position % 11); }
// For positions from 0 up the two rules differ: position 12 gives floder_1 above (12 % 11) and
// floder_3 here (12 % 10 + 1), so this one never yields floder_0.
QString bookmarkPickerFolderIcon(int position) { return QStringLiteral("assets/svg/floder_%1.svg").arg(position % 10 + 1); }

QColor bookmarkWithAlpha(QColor c, qreal alpha)
{
    // Scales the alpha the colour already has: 0.5 with a factor of 0.1 gives 0.05.
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

OneLineText* bookmarkFolderName(const QString& name, int px, int weight, QColor color, Qt::Alignment align, QWidget* parent)
{
    auto* l = new OneLineText(name, MyTextStyle{double(px), weight, color}, {}, parent);
    l->setAlignment(align);
    l->setFixedHeight(l->fontMetrics().height());
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

BookmarkFolderSurface::BookmarkFolderSurface(QColor ground, QColor hover, std::function<void()> onTap, QWidget* parent)
    : HoverWidget(parent), m_ground(ground), m_hover(hover)
{
    if (onTap)
        takeTaps(std::move(onTap));
}

void BookmarkFolderSurface::setGround(QColor ground)
{
    m_ground = ground;
    update();
}

void BookmarkFolderSurface::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void BookmarkFolderSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isHovered() && isTapEnabled() && m_hover.isValid() ? m_hover : m_ground);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

BookmarkFolderSvg::BookmarkFolderSvg(QString path, QSize size, qreal opacity, QWidget* parent)
    : QWidget(parent), m_path(std::move(path)), m_opacity(opacity)
{
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BookmarkFolderSvg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(m_opacity);
    SvgIcon::paint(p, m_path, QRectF(rect()));
}

} // namespace app

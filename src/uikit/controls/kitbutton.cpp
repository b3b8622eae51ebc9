#include "uikit/controls/kitbutton.h"

#include "uikit/controls/kitstyle.h"

#include <QMouseEvent>
#include <QPainter>

namespace app {

KitIconButton::KitIconButton(QString lightIcon, QString darkIcon, QSize iconSize, QWidget* parent)
    : QWidget(parent), m_light(std::move(lightIcon)), m_dark(std::move(darkIcon)), m_iconSize(iconSize)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    followSkin(this, [this] { update(); });
}

void KitIconButton::setActive(bool active)
{
    m_active = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void KitIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovered && m_hoverFill && m_active)
        p.fillRect(rect(), KitPalette::current().hoverColor);
    const QRectF icon(QPointF((width() - m_iconSize.width()) / 2.0, (height() - m_iconSize.height()) / 2.0),
                      QSizeF(m_iconSize));
    paintSvg(p, kitIcon(m_light, m_dark), icon);
}

void KitIconButton::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void KitIconButton::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void KitIconButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_active)
        emit tapped();
}

} // namespace app

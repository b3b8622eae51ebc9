/*
 * Paints an icon centred over an optional hover fill. The tap-enabled state of HoverWidget doubles
 * as the active state, so there is no second flag to keep in step.
 */
#include "uikit/controls/kitbutton.h"

#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"

#include <QPainter>

namespace app {

KitIconButton::KitIconButton(QString lightIcon, QString darkIcon, QSize iconSize, QWidget* parent)
    : HoverWidget(parent), m_light(std::move(lightIcon)), m_dark(std::move(darkIcon)), m_iconSize(iconSize)
{
    setDisabledCursor(Qt::ArrowCursor);
    setTapEnabled(true);
}

void KitIconButton::setActive(bool active)
{
    setTapEnabled(active);
    update();
}

void KitIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovered && m_hoverFill && isActive())
        p.fillRect(rect(), SkinMgr::hoverColor());
    // Dividing by 2.0 keeps half pixels: a 16 px icon in a 25 px wide button starts at 4.5.
    const QRectF icon(QPointF((width() - m_iconSize.width()) / 2.0, (height() - m_iconSize.height()) / 2.0),
                      QSizeF(m_iconSize));
    SvgIcon::paint(p, SkinMgr::assetPath(m_light, m_dark), icon);
}

} // namespace app

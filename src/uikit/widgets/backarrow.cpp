/*
 * Paints a down arrow SVG turned by 90 degrees and repaints it when the skin changes.
 */
#include "uikit/widgets/backarrow.h"

#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"

#include <QPainter>

namespace app {

BackArrowIcon::BackArrowIcon(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(24, 24);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    SkinMgr::follow(this, [this] { update(); });
}

void BackArrowIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the origin to the centre and back around the rotation; otherwise the icon would turn
    // about the top left corner and out of view.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(90);
    p.translate(-width() / 2.0, -height() / 2.0);
    SvgIcon::paint(p, QStringLiteral("assets/svg/svg_down_arrow.svg"), QRectF(rect()), SkinMgr::onSurfaceHigh());
}

} // namespace app

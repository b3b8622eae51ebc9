/*
 * Shows a fold arrow on a thin strip while the pointer is over it and reports a tap as the state
 * wanted next. The tap leaves m_expanded alone: the callback receives its opposite, and the owner
 * has to call setExpanded() for the arrow to turn.
 */
#include "app/home/middletogglehandle.h"

#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"

#include <QPainter>

namespace app {

MiddleToggleHandle::MiddleToggleHandle(bool isExpanded, std::function<void(bool)> onToggle, QWidget* parent)
    : HoverWidget(parent)
    , m_expanded(isExpanded)
    , m_onToggle(std::move(onToggle))
{
    // No cursor of its own; only a tap on the arrow, shown while hovered, toggles.
    setTapCursor(std::nullopt);
    takeTaps([this] {
        if (m_hovered && m_onToggle)
            m_onToggle(!m_expanded);
    });
}

// The height is copied from the parent once, so this has to be called again when the parent's
// height changes. raise() keeps the strip above the siblings it overlaps.
void MiddleToggleHandle::place(int left)
{
    if (parentWidget())
        setGeometry(left, 0, 10, parentWidget()->height());
    raise();
}

QString MiddleToggleHandle::arrowAsset() const
{
    return SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_expandArrow.png") : QStringLiteral("assets/image/expandArrow01.png");
}

void MiddleToggleHandle::paintEvent(QPaintEvent*)
{
    if (!m_hovered)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap pm(SvgIcon::resourcePath(arrowAsset()));
    if (pm.isNull())
        return;
    // Fits the image into a box three times as high as wide: on a strip 10 wide, a 16 x 24 image
    // becomes 10 x 15.
    const QSize s = pm.size().scaled(QSize(width(), width() * 3), Qt::KeepAspectRatio);
    const QRect r(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    if (m_expanded) {
        p.drawPixmap(r, pm);
    } else {
        // The flip alone would draw the arrow at negative x, left of the strip, so the origin is
        // moved right first.
        p.translate(r.center().x() * 2 + 1, 0);
        p.scale(-1, 1);
        p.drawPixmap(r, pm);
    }
}

} // namespace app

/*
 * Places content beside an anchor inside an overlay covering the host, and closes on a mouse
 * release that reaches the overlay. The anchor's position is taken once, at construction, so the
 * popup does not follow it later.
 */
#include "uikit/widgets/popup.h"

#include <QMouseEvent>

namespace app {

// Works with centres: the child's centre is the anchor's plus a shift. For bottomLeft the left
// edges line up: an anchor at x = 100, 40 wide, with a child 120 wide gives dx = 80, mx = 40,
// centre 160 and left edge 100.
QRectF LayoutDelegate::getRect(double w, double h) const
{
    const double W = anchor.width(), H = anchor.height();
    const double cx = anchor.x() + W / 2.0, cy = anchor.y() + H / 2.0;
    const double dy = (H + h) / 2.0, dx = (W + w) / 2.0;
    double mx = 0, my = 0;
    switch (position) {
    case PopPosition::top: my = -dy; break;
    case PopPosition::bottom: my = dy; break;
    case PopPosition::bottomLeft: mx = w - dx; my = dy; break;
    case PopPosition::bottomRight: mx = dx - w; my = dy; break;
    case PopPosition::left: mx = -dx; break;
    case PopPosition::right: mx = dx; break;
    }
    const QPointF centre(cx + mx + offsetX, cy + my + offsetY);
    return QRectF(centre.x() - w / 2.0, centre.y() - h / 2.0, w, h);
}

QRect Popup::getRect(const QRect& anchor, const QSize& child, PopPosition position)
{
    return LayoutDelegate{QRectF(anchor), position}.getRect(child.width(), child.height()).toRect();
}

Popup::Popup(QWidget* host, QWidget* content, QWidget* anchor, PopPosition position, double offsetY, double offsetX)
    : OverlayEntry(host)
    , m_content(content)
    , m_layout{QRectF(QRect(anchor->mapTo(host, QPoint(0, 0)), anchor->size())), position, offsetX, offsetY}
{
    content->setParent(this);
    content->show();
}

Popup* Popup::show(QWidget* content, QWidget* anchor, PopPosition position, double offsetY, double offsetX)
{
    QWidget* host = OverlayEntry::hostFor(anchor);
    if (!host || !content)
        return nullptr;
    auto* popup = new Popup(host, content, anchor, position, offsetY, offsetX);
    popup->insert();
    return popup;
}

void Popup::relayout()
{
    OverlayEntry::relayout();
    // Content larger than the overlay is cut to its size, but the position is not clamped.
    const QSize s = m_content->sizeHint().boundedTo(size());
    m_content->setGeometry(m_layout.getRect(s.width(), s.height()).toRect());
}

void Popup::mousePressEvent(QMouseEvent* event) { event->accept(); }

void Popup::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Closing on the release, not the press, keeps the release from landing on what lies below.
    takeOut();
    deleteLater();
}

} // namespace app

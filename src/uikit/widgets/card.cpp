/*
 * Paints a styled box inside a widget enlarged by the shadow's reach, and uses the box rather than
 * the widget for placement and hit tests. The margins follow from m_style, so they change with it.
 */
#include "uikit/widgets/card.h"

#include "uikit/skinmgr.h"

#include <QMouseEvent>
#include <QPainter>

namespace app {

Card::Card(const BoxStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
{
    setContentsMargins(shadowMargins());
    SkinMgr::follow(this, [this] { update(); });
}

void Card::setBoxStyle(const BoxStyle& style)
{
    // Both are read before m_style changes, since they depend on the old shadow: going from reach
    // 10 to 20 moves a widget at 40 to 30 while the box stays at 50.
    const QMargins before = shadowMargins();
    const QRect box = boxGeometry();
    m_style = style;
    if (shadowMargins() != before) {
        // The box stays where it was; only the room around it changes.
        setContentsMargins(shadowMargins());
        setBoxGeometry(box);
    }
    update();
}

void Card::setBoxGeometry(const QRect& box) { setGeometry(box.marginsAdded(shadowMargins())); }

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBox(p, QRectF(boxRect()), m_style);
}

void Card::mousePressEvent(QMouseEvent* event)
{
    if (boxRect().contains(event->position().toPoint()))
        event->accept();
    else
        event->ignore();
}

void Card::mouseReleaseEvent(QMouseEvent* event)
{
    if (boxRect().contains(event->position().toPoint()))
        event->accept();
    else
        event->ignore();
}

} // namespace app

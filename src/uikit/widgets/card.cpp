#include "uikit/widgets/card.h"

#include "uikit/skinmgr.h"

#include <QMouseEvent>
#include <QPainter>

namespace app {

Card::Card(const BoxStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
{
    SkinMgr::follow(this, [this] { update(); });
}

void Card::setBoxStyle(const BoxStyle& style)
{
    m_style = style;
    update();
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBox(p, QRectF(rect()), m_style);
}

void Card::mousePressEvent(QMouseEvent* event) { event->accept(); }

void Card::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

} // namespace app

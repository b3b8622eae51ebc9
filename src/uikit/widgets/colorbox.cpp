/*
 * Fills its whole rectangle with m_color; setColor() asks for a repaint only when the colour
 * differs, and alpha 0 paints nothing.
 */
#include "uikit/widgets/colorbox.h"

#include <QPainter>

namespace app {

ColorBox::ColorBox(QWidget* parent, QColor color) : QWidget(parent), m_color(color) {}

void ColorBox::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ColorBox::paintEvent(QPaintEvent*)
{
    if (m_color.alpha() == 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), m_color);
}

} // namespace app

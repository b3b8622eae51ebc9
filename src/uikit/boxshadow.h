#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace app {

// A soft drop shadow under a rounded box (colour, offset, blur radius in logical px).
struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blur = 0;

    // How far the shadow reaches beyond the box on each side.
    [[nodiscard]] qreal extent() const;
};

void paintBoxShadow(QPainter& painter, const QRectF& box, qreal radius, const BoxShadow& shadow);

} // namespace app

#pragma once

#include <QColor>
#include <QMargins>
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
    // Whole pixels the shadow of a box grown by `spread` covers beyond the box, per side.
    [[nodiscard]] QMargins reach(qreal spread = 0) const;
};

// The blurred shadow is rendered once per box size, radius, blur and colour and kept (a few
// dozen looks), so a popup that is dragged or a toast that fades repaints without blurring.
void paintBoxShadow(QPainter& painter, const QRectF& box, qreal radius, const BoxShadow& shadow);
// How many shadows were blurred on this thread so far (tests).
[[nodiscard]] int boxShadowRenders();

} // namespace app

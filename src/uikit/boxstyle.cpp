/*
 * Turns a box described as data into paint: palette roles become colours, the rect and radii
 * become paths, and shadow, fill and border are drawn in that order so each lies over the one
 * before. Colours are resolved on each paint and not kept, so a style drawn again after a skin
 * switch takes the new ones. Fills and borders that resolve to full transparency are skipped.
 */
#include "uikit/boxstyle.h"

#include "uikit/skinmgr.h"

#include <QPainter>
#include <algorithm>

namespace app {

QColor SkinColor::resolve(const SkinPalette& palette) const
{
    // A role wins over a fixed colour; a default-built colour ends up transparent, so paintBox
    // draws nothing for it.
    if (!m_role)
        return m_fixed.isValid() ? m_fixed : QColor(Qt::transparent);
    QColor c = palette.color(*m_role);
    // The opacity multiplies the palette's own alpha: 0.5 in the palette with opacity 0.2 ends at
    // 0.1.
    if (m_opacity != 1.0)
        c.setAlphaF(c.alphaF() * m_opacity);
    return c;
}

QPainterPath roundedPath(const QRectF& r, const BoxRadii& radii)
{
    // A radius of 21 on a 200 x 30 box is cut to 15, which gives round ends. The floor of 0 keeps
    // the clamp range valid for a rect with negative size.
    const qreal limit = std::max<qreal>(0, std::min(r.width(), r.height()) / 2);
    const auto clampR = [limit](qreal v) { return std::clamp<qreal>(v, 0, limit); };
    const qreal tl = clampR(radii[0]), tr = clampR(radii[1]), br = clampR(radii[2]), bl = clampR(radii[3]);
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    // The outline runs clockwise while Qt counts angles counter-clockwise from three o'clock, so
    // each corner sweeps -90. A zero radius leaves a square corner.
    if (tr > 0)
        path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

BoxGeometry boxGeometry(const QRectF& rect, const BoxStyle& style)
{
    BoxGeometry g;
    if (!style.hasBorder()) {
        g.fill = roundedPath(rect, style.radii);
        return g;
    }
    // With a border of 1 the line runs 0.5 inside the edge and its stroke covers 0 to 1.
    const qreal half = style.borderWidth / 2;
    g.fill = roundedPath(rect.adjusted(half, half, -half, -half), style.radii);
    g.border = g.fill;
    g.borderWidth = style.borderWidth;
    return g;
}

QMargins BoxStyle::shadowReach() const
{
    if (!shadow)
        return {};
    return BoxShadow{QColor(), shadow->offset, shadow->blur}.reach(shadow->spread);
}

BoxStyle boxStyleOf(const SkinColor& fill, qreal radius, const std::optional<BoxShadow>& shadow)
{
    BoxStyle style{.fill = fill, .radii = allCorners(radius)};
    if (shadow)
        style.shadow = BoxShadowStyle{shadow->color, shadow->offset, shadow->blur};
    return style;
}

void paintBox(QPainter& painter, const QRectF& rect, const BoxStyle& style)
{
    if (rect.isEmpty())
        return;
    const SkinPalette& palette = SkinMgr::palette();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (style.shadow && (style.shadow->inDarkSkin || !SkinMgr::isDark())) {
        const BoxShadowStyle& s = *style.shadow;
        // The shadow takes a single radius, so uneven corners such as {10, 0, 0, 10} cast one
        // rounded by 10 all round.
        const qreal radius = *std::max_element(style.radii.begin(), style.radii.end());
        paintBoxShadow(painter, rect.adjusted(-s.spread, -s.spread, s.spread, s.spread), radius,
                       BoxShadow{s.color.resolve(palette), s.offset, s.blur});
    }
    const BoxGeometry g = boxGeometry(rect, style);
    const QColor fill = style.fill.resolve(palette);
    if (fill.alpha() > 0)
        painter.fillPath(g.fill, fill);
    if (!g.border.isEmpty()) {
        const QColor border = style.border.resolve(palette);
        if (border.alpha() > 0) {
            painter.setPen(QPen(border, g.borderWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(g.border);
        }
    }
    painter.restore();
}

} // namespace app

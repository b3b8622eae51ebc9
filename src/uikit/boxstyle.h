#pragma once

#include "uikit/boxshadow.h"
#include "uikit/skinpalette.h"

#include <QColor>
#include <QMargins>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <array>
#include <optional>

class QPainter;

namespace app {

// A colour of a look: a palette role, read from the skin when the look is painted (its
// alpha times `opacity`), or a fixed colour. The default is no colour at all.
class SkinColor {
public:
    SkinColor() = default;
    SkinColor(SkinRole role, qreal opacity = 1.0) : m_role(role), m_opacity(opacity) {}
    SkinColor(const QColor& fixed) : m_fixed(fixed) {}
    SkinColor(Qt::GlobalColor fixed) : m_fixed(fixed) {}

    [[nodiscard]] bool isNone() const { return !m_role && !m_fixed.isValid(); }
    [[nodiscard]] QColor resolve(const SkinPalette& palette) const;

private:
    std::optional<SkinRole> m_role;
    qreal m_opacity = 1.0;
    QColor m_fixed;
};

// Corner radii: top left, top right, bottom right, bottom left.
using BoxRadii = std::array<qreal, 4>;
[[nodiscard]] constexpr BoxRadii allCorners(qreal r) { return {r, r, r, r}; }

struct BoxShadowStyle {
    SkinColor color{};
    QPointF offset{};
    qreal blur = 0;
    qreal spread = 0;       // the shadow is cast by the box grown by this much on each side
    bool inDarkSkin = true; // false: the dark skin shows none
};

// One rounded box as data: fill, border and corners over palette roles, and a shadow.
struct BoxStyle {
    SkinColor fill{};
    SkinColor border{};
    qreal borderWidth = 0;
    BoxRadii radii{};
    std::optional<BoxShadowStyle> shadow{};

    [[nodiscard]] bool hasBorder() const { return borderWidth > 0 && !border.isNone(); }
    // Whole pixels the shadow reaches beyond the box, per side (none without a shadow). Kept
    // in both skins, so a skin switch does not move what the box holds.
    [[nodiscard]] QMargins shadowReach() const;
};

// The paths paintBox draws for a box. The border's centre line runs half the border width
// inside the rect, so the whole stroke stays inside it at any device pixel ratio; the fill
// covers what that line encloses (the full rect when there is no border).
struct BoxGeometry {
    QPainterPath fill;
    QPainterPath border; // empty without a border
    qreal borderWidth = 0;
};
[[nodiscard]] BoxGeometry boxGeometry(const QRectF& rect, const BoxStyle& style);

// The rounded-rectangle path with one radius per corner (each at most half the shorter side).
[[nodiscard]] QPainterPath roundedPath(const QRectF& rect, const BoxRadii& radii);

// A filled box with one radius and an optional fixed shadow (the toast and tooltip styles).
[[nodiscard]] BoxStyle boxStyleOf(const SkinColor& fill, qreal radius, const std::optional<BoxShadow>& shadow);

// Paints the box in the colours of the active skin.
void paintBox(QPainter& painter, const QRectF& rect, const BoxStyle& style);

// The kit's named looks, in one place. Controls copy one and change what varies per
// instance (a border width given by the owner, a hover fill).
namespace boxlooks {
// The centred card of a dialog.
inline const BoxStyle dialog{.fill = SkinRole::surface, .radii = allCorners(8)};
// Floating panels over the window (popup panels): a faint shadow gives them an edge on a
// page of their own colour.
inline const BoxStyle popup{.fill = SkinRole::popUpColor,
                            .radii = allCorners(8),
                            .shadow = BoxShadowStyle{SkinColor(SkinRole::onSurfaceLow, 0.2), QPointF(), 4}};
// The profile card beside the avatar; its shadow only in the light skin.
inline const BoxStyle profileCard{.fill = SkinRole::popUpColor,
                                  .radii = allCorners(8),
                                  .shadow = BoxShadowStyle{SkinRole::onSurfaceLower, QPointF(), 8, 0, false}};
// A menu's panel; the menu lifts it with an elevation effect of its own.
inline const BoxStyle menuPanel{.fill = SkinRole::popUpColor, .radii = allCorners(8)};
// The panel of the modal overlay.
inline const BoxStyle modalPanel{.fill = SkinRole::popUpColor, .radii = allCorners(6)};
// The list of numbers under the phone field.
inline const BoxStyle phoneHistory{.fill = SkinRole::popUpColor, .radii = allCorners(2)};
// The list of a drop-down select; its border width is the select's.
inline const BoxStyle dropdownList{
    .fill = SkinRole::popUpColor, .border = SkinRole::outLine, .borderWidth = 0.5, .radii = allCorners(2)};
// The box of a drop-down select; filled while hovered.
inline const BoxStyle dropdownBox{.border = SkinRole::outLine, .borderWidth = 0.5, .radii = allCorners(2)};
// The frames of the two numeric boxes.
inline const BoxStyle stepperFrame{.border = SkinRole::outLine, .borderWidth = 0.5, .radii = allCorners(2)};
inline const BoxStyle numericFrame{.border = SkinRole::outLine, .borderWidth = 1, .radii = allCorners(4)};
// A selectable option row; selected, its border turns transparent (the fill keeps its inset).
inline const BoxStyle optionRow{
    .fill = SkinRole::surface, .border = SkinRole::outLine, .borderWidth = 0.5, .radii = allCorners(2)};
// The hovered row of a column of text options.
inline const BoxStyle optionHover{.fill = SkinRole::primaryLight, .radii = allCorners(2)};
// The loading chip: the surface, then a primary tint with its border.
inline const BoxStyle loadingChipBase{.fill = SkinRole::surface, .radii = allCorners(2)};
inline const BoxStyle loadingChipTint{
    .fill = SkinColor(SkinRole::primary, 0.05), .border = SkinRole::primary, .borderWidth = 0.3, .radii = allCorners(2)};
// Small hover fills behind text buttons and menu titles.
inline const BoxStyle hoverFill{.fill = SkinRole::hoverColor, .radii = allCorners(4)};
// The window-high panel sliding in from the right edge.
inline const BoxStyle rightSlidePanel{
    .fill = SkinRole::popUpColor,
    .radii = {10, 0, 0, 10},
    .shadow = BoxShadowStyle{SkinColor(SkinRole::onSurfaceLow, 0.2), QPointF(-2, 0), 10, 0, false}};
// The small side panel growing to its height.
inline const BoxStyle sidePanel{
    .fill = SkinRole::popUpColor,
    .radii = allCorners(8),
    .shadow = BoxShadowStyle{SkinColor(SkinRole::onSurfaceLow, 0.2), QPointF(1, 1), 8, 1}};
// A toast's text button under the pointer.
inline const BoxStyle toastButtonHover{.fill = SkinColor(SkinRole::primary, 0.08), .radii = allCorners(4)};
// The bar under the full-screen image.
inline const BoxStyle zoomBar{.fill = SkinRole::mock, .radii = allCorners(21)};
} // namespace boxlooks

} // namespace app

#pragma once

#include "uikit/boxstyle.h"

#include <QWidget>

namespace app {

// A box in one look that holds other widgets: dialog cards, popup panels, menus and
// drop-down lists. It keeps the presses made on its box, so a tap on a card (its padding, the
// gap between two rows) never reaches the layer behind it and closes what it belongs to.
//
// A look with a shadow makes the widget reach beyond the box by the shadow's extent on each
// side (as contents margins), so the blur is painted inside the widget and never clipped;
// what the card holds is laid out in the box. Owners place the box with setBoxGeometry and
// read it with boxGeometry; presses on the shadow pass to the layer behind.
class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(const BoxStyle& style, QWidget* parent = nullptr);

    [[nodiscard]] const BoxStyle& boxStyle() const { return m_style; }
    void setBoxStyle(const BoxStyle& style);

    // The room kept around the box for its shadow.
    [[nodiscard]] QMargins shadowMargins() const { return m_style.shadowReach(); }
    // The box in the parent's coordinates.
    void setBoxGeometry(const QRect& box);
    [[nodiscard]] QRect boxGeometry() const { return geometry().marginsRemoved(shadowMargins()); }
    // The box in the card's own coordinates.
    [[nodiscard]] QRect boxRect() const { return rect().marginsRemoved(shadowMargins()); }
    // The size hint of the box alone.
    [[nodiscard]] QSize boxSizeHint() const { return sizeHint().shrunkBy(shadowMargins()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BoxStyle m_style;
};

} // namespace app

#pragma once

#include "uikit/boxstyle.h"

#include <QWidget>

namespace app {

// A box in one look that holds other widgets: dialog cards, popup panels, menus and
// drop-down lists. It keeps the presses made on it, so a tap on a card (its padding, the
// gap between two rows) never reaches the layer behind it and closes what it belongs to.
class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(const BoxStyle& style, QWidget* parent = nullptr);

    [[nodiscard]] const BoxStyle& boxStyle() const { return m_style; }
    void setBoxStyle(const BoxStyle& style);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BoxStyle m_style;
};

} // namespace app

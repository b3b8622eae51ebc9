#pragma once

#include "uikit/overlayentry.h"

#include <QRect>

namespace app {

// Where an anchored popup goes relative to its anchor.
enum class PopPosition { top = 0, bottom = 1, bottomLeft = 2, bottomRight = 3, left = 4, right = 5 };

// A small view next to the control that was clicked, on a layer of its own; a click
// anywhere on that layer (the content included, unless it takes the click) closes it.
class Popup : public OverlayEntry {
    Q_OBJECT
public:
    // The content's rectangle for an anchor rectangle (overlay coordinates); it is not
    // moved back onto the screen when it overflows.
    [[nodiscard]] static QRect getRect(const QRect& anchor, const QSize& child, PopPosition position);

    // Shows content (reparented into the popup) next to anchor; returns the popup.
    static Popup* show(QWidget* content, QWidget* anchor, PopPosition position);

    [[nodiscard]] QWidget* content() const { return m_content; }
    void relayout() override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Popup(QWidget* host, QWidget* content, QWidget* anchor, PopPosition position);
    QWidget* m_content;
    QRect m_anchor;
    PopPosition m_position;
};

} // namespace app

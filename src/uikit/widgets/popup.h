#pragma once

#include "uikit/overlayentry.h"

#include <QRect>
#include <QRectF>

namespace app {

// Where an anchored popup goes relative to its anchor. bottomAlignLeft / bottomAlignRight
// are the chart screens' names of bottomLeft / bottomRight.
enum class PopPosition {
    top = 0,
    bottom = 1,
    bottomLeft = 2,
    bottomRight = 3,
    left = 4,
    right = 5,
    bottomAlignLeft = bottomLeft,
    bottomAlignRight = bottomRight
};

// Places the popup around an anchor rectangle (overlay coordinates), then moves it by the
// offsets (positive: right and down). Nothing is clamped to the overlay.
struct LayoutDelegate {
    QRectF anchor;
    PopPosition position = PopPosition::bottom;
    double offsetX = 0;
    double offsetY = 0;
    [[nodiscard]] QRectF getRect(double width, double height) const;
};

// A small view next to the control that was clicked, on a layer of its own; a click
// anywhere on that layer (the content included, unless it takes the click) closes it.
class Popup : public OverlayEntry {
    Q_OBJECT
public:
    // The content's rectangle for an anchor rectangle (overlay coordinates); it is not
    // moved back onto the screen when it overflows.
    [[nodiscard]] static QRect getRect(const QRect& anchor, const QSize& child, PopPosition position);

    // Shows content (reparented into the popup) next to anchor, moved by the offsets;
    // returns the popup, or null when the anchor has no window.
    static Popup* show(QWidget* content, QWidget* anchor, PopPosition position, double offsetY = 0, double offsetX = 0);

    [[nodiscard]] QWidget* content() const { return m_content; }
    void relayout() override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Popup(QWidget* host, QWidget* content, QWidget* anchor, PopPosition position, double offsetY, double offsetX);
    QWidget* m_content;
    LayoutDelegate m_layout;
};

} // namespace app

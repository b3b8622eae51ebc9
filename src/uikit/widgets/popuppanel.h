#pragma once

#include "uikit/overlayentry.h"
#include "uikit/widgets/basestate.h"

#include <QPointF>
#include <functional>
#include <optional>

namespace app {

class Card;

// A floating panel over the current screen: title bar with close button, optional
// controls at its right end, and a body. Opens centred, drags by its title bar within
// the window and below the window bar (y >= 54), and closes on its close button, on a
// tap outside when dismissible, and on NotifyKey::ON_CLOSE_ALL_PANEL.
class CommonPopupPanel : public OverlayEntry, private BaseState {
    Q_OBJECT
public:
    static constexpr int kTopLimit = 54;
    static constexpr int kTitleHeight = 49;

    struct Options {
        QString title;
        bool bottomLine = false;
        int fWidth = 304;
        bool draggable = true;
        bool isDimissible = true;
        QWidget* rightWidget = nullptr;
        std::optional<QPointF> centerOffset;
        bool shrinkWrap = false;
    };

    // Initial place of a panel of size panel in an area: centred (plus offset), clamped.
    [[nodiscard]] static QPoint placeCentred(QSize area, QSize panel, std::optional<QPointF> centerOffset);
    // Place while dragging: pointer global position minus the grab point, clamped.
    [[nodiscard]] static QPoint clampDrag(QPointF topLeft, QSize area, QSize panel);

    // Shows the panel in the overlay of context's window; done runs when it closes.
    static CommonPopupPanel* push(QWidget* context, QWidget* content, Options options, std::function<void()> done = {});

    ~CommonPopupPanel() override;
    // The panel's box (its shadow reaches a little beyond it).
    [[nodiscard]] QRect panelRect() const;
    [[nodiscard]] const Options& options() const { return m_o; }
    void hidePanel();
    // Drag gestures on the title bar, in overlay coordinates.
    void dragStart(QPoint pos);
    void dragUpdate(QPoint pos);
    void dragEnd();

    void relayout() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CommonPopupPanel(QWidget* host, QWidget* content, Options options, std::function<void()> done);
    Options m_o;
    Card* m_panel;
    std::optional<QPoint> m_position; // none: not dragged yet
    std::optional<QPoint> m_grab;
    std::function<void()> m_done;
    int m_closeAllId = -1;
};

} // namespace app

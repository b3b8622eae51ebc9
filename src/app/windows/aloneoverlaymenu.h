#pragma once

#include "uikit/overlayentry.h"

#include <QList>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace app {

// The one small free-standing menu of a window: a column of controls in a panel of a given
// width at an anchor point of the window's overlay, fitted into the window. A press anywhere
// outside the panel closes it and still reaches the control there; so does the pointer
// leaving the window, or staying off the panel for 500 ms after having been over it. Showing
// it while it is open (or still fading out) closes it instead. It opens fading in and
// growing from 0.92 to full size from its top-right corner.
class AloneOverlayMenu : public OverlayEntry {
    Q_OBJECT
public:
    static constexpr int kCloseDelayMs = 500;
    static constexpr int kOpenMs = 140;
    static constexpr int kCloseMs = 120;
    static constexpr int kWindowExitDelayMs = 100;
    static constexpr double kStartScale = 0.92;

    struct Extra {
        std::optional<int> menuHeight;      // none: as tall as the controls; given: scrolls
        // After the pointer left the window: 100 ms later, or once the menu has faded out.
        std::function<void()> onWindowExit;
    };

    // Shows controls (reparented into the menu) at anchor, in the overlay of context's
    // window; hides the open menu instead when there is one.
    static void show(const QList<QWidget*>& controls, QWidget* context, QPoint anchor, int width, Extra extra = {});
    // Closes the open menu with its animation.
    static void hide();
    // Open and not closing.
    [[nodiscard]] static bool isShown();
    // From show until the menu is gone, its closing animation included.
    [[nodiscard]] static bool isMenuShowing();
    // The open menu, or null.
    [[nodiscard]] static AloneOverlayMenu* current();
    // Removes the menu at once, without animation.
    static void removeImmediately();

    struct Placement {
        QPoint topLeft;
        int maxHeight = 0;
    };
    // Where a menu of width w goes in an overlay of this size, asked for at requested: moved
    // back inside with 8-pixel fallbacks, at most the overlay height less 16 high.
    [[nodiscard]] static Placement calculatePosition(QSize overlay, int w, QPoint requested,
                                                     std::optional<int> menuHeight, int childCount);

    [[nodiscard]] QWidget* panel() const { return m_panel; }
    [[nodiscard]] QList<QWidget*> controls() const { return m_controls; }
    [[nodiscard]] bool isClosing() const { return m_closing; }
    // 0 closed .. 1 open: the fade, and the scale from kStartScale to 1.
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] double currentScale() const { return kStartScale + (1.0 - kStartScale) * m_progress; }
    void relayout() override;
    void requestClose();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AloneOverlayMenu(QWidget* host, const QList<QWidget*>& controls, QPoint anchor, int width, Extra extra);
    void finish();
    void setProgress(double progress);

    QWidget* m_panel;
    QList<QWidget*> m_controls;
    QPoint m_anchor;
    int m_width;
    Extra m_extra;
    bool m_closing = false;
    bool m_closedByOutsidePress = false;
    bool m_hovering = false;
    bool m_exitPending = false; // the pointer left the window; runs once the menu is gone
    QTimer m_closeTimer;
    QVariantAnimation* m_anim = nullptr;
    double m_progress = 0;
    class ScaleFade;
    ScaleFade* m_effect = nullptr; // the panel drawn scaled and faded while it animates
};

} // namespace app

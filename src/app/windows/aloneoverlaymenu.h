#pragma once

#include "uikit/overlayentry.h"

#include <QList>
#include <QPoint>
#include <functional>
#include <optional>

namespace app {

// The one small free-standing menu of the main window: a column of controls in a panel of
// a given width at an anchor point of the window's overlay. A press anywhere outside the
// panel closes it; showing it while it is open closes it instead.
class AloneOverlayMenu : public OverlayEntry {
    Q_OBJECT
public:
    struct Extra {
        std::optional<int> menuHeight;     // none: as tall as the controls
        std::function<void()> onWindowExit; // runs once when the menu goes away
    };

    // Shows controls (reparented into the menu) at anchor, in the overlay of context's
    // window; hides the open menu instead when there is one.
    static void show(const QList<QWidget*>& controls, QWidget* context, QPoint anchor, int width, Extra extra = {});
    static void hide();
    [[nodiscard]] static bool isShown();
    // The open menu, or null.
    [[nodiscard]] static AloneOverlayMenu* current();

    [[nodiscard]] QWidget* panel() const { return m_panel; }
    [[nodiscard]] QList<QWidget*> controls() const { return m_controls; }
    void relayout() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    AloneOverlayMenu(QWidget* host, const QList<QWidget*>& controls, QPoint anchor, int width, Extra extra);
    void close();

    QWidget* m_panel;
    QList<QWidget*> m_controls;
    QPoint m_anchor;
    int m_width;
    Extra m_extra;
};

} // namespace app

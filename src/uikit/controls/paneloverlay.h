#pragma once

#include "uikit/overlayentry.h"

#include <functional>

namespace app {

// An overlay entry over the whole window that carries one floating panel (drop-downs,
// menus, history lists, pickers). A press on the layer outside the panel runs
// `onOutsidePress`; presses on the panel stay there. The creator removes it on close.
class PanelOverlay : public OverlayEntry {
    Q_OBJECT
public:
    explicit PanelOverlay(QWidget* anyWidgetOfWindow);

    // Takes ownership of `panel` and places it at `geometry` (window coordinates).
    void setPanel(QWidget* panel, const QRect& geometry);
    [[nodiscard]] QWidget* panel() const { return m_panel; }
    void setScrim(const QColor& scrim) { m_scrim = scrim; update(); }
    std::function<void()> onOutsidePress;

protected:
    void mousePressEvent(QMouseEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_panel = nullptr;
    QColor m_scrim = Qt::transparent;
};

} // namespace app

/*
 * Covers the window with a layer that paints an optional scrim, carries one panel and passes
 * outside presses to a callback.
 */
#include "uikit/controls/paneloverlay.h"

#include <QMouseEvent>
#include <QPainter>

namespace app {

PanelOverlay::PanelOverlay(QWidget* anyWidgetOfWindow) : OverlayEntry(OverlayEntry::hostFor(anyWidgetOfWindow))
{
    insert();
}

void PanelOverlay::setPanel(QWidget* panel, const QRect& geometry)
{
    m_panel = panel;
    panel->setParent(this);
    panel->setGeometry(geometry);
    // setParent hides a widget, so it has to be shown again.
    panel->show();
}

void PanelOverlay::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    if (onOutsidePress) {
        // The handler may delete this entry.
        auto handler = onOutsidePress;
        // Runs the local copy, because deleting the entry destroys the onOutsidePress member
        // during the call.
        handler();
    }
}

void PanelOverlay::paintEvent(QPaintEvent*)
{
    if (m_scrim.alpha() == 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), m_scrim);
}

} // namespace app

/*
 * Lays a child widget over the whole window to carry one floating panel and catch the presses
 * beside it. The layer follows the window's size through an event filter on it, and the press
 * handler is free to delete the layer while it runs.
 */
#include "app/common/controls/overlayentry.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace app {

OverlayEntry::OverlayEntry(QWidget* anyWidgetOfWindow) : QWidget(anyWidgetOfWindow ? anyWidgetOfWindow->window() : nullptr)
{
    if (QWidget* w = parentWidget()) {
        setGeometry(w->rect());
        w->installEventFilter(this);
    }
    // A child added to a window that is already visible stays hidden until shown; raise() then
    // puts it above its siblings.
    show();
    raise();
}

OverlayEntry::~OverlayEntry()
{
    if (QWidget* w = parentWidget())
        w->removeEventFilter(this);
}

void OverlayEntry::setPanel(QWidget* panel, const QRect& geometry)
{
    m_panel = panel;
    panel->setParent(this);
    panel->setGeometry(geometry);
    // Changing the parent hides a widget, so the panel has to be shown again.
    panel->show();
}

bool OverlayEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The resize is only observed; the window still has to receive it.
    return QWidget::eventFilter(watched, event);
}

void OverlayEntry::mousePressEvent(QMouseEvent* e)
{
    // Accepting the press keeps it from travelling on to the window underneath.
    e->accept();
    if (onOutsidePress) {
        // The handler may delete this entry.
        auto handler = onOutsidePress;
        // Runs the local copy, since deleting the entry destroys the member. No member may be
        // touched after this call.
        handler();
    }
}

void OverlayEntry::paintEvent(QPaintEvent*)
{
    if (m_scrim.alpha() == 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), m_scrim);
}

} // namespace app

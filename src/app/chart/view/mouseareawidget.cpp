/*
 * Turns a left press and a left release inside the widget into one call of the callback. The press
 * handler only remembers the button; the release handler decides.
 */
#include "app/chart/view/mouseareawidget.h"

#include <QMouseEvent>
#include <QVBoxLayout>

namespace app::chart {

MouseAreaWidget::MouseAreaWidget(QWidget* child, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), BaseState(this), m_child(child), m_onTap(std::move(onTap))
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (child)
        box->addWidget(child);
    setCursor(Qt::PointingHandCursor);
    initState();
}

void MouseAreaWidget::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void MouseAreaWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked out before m_pressed is reset. A press that is dragged out and released outside the
    // rectangle is no tap.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap && m_onTap)
        m_onTap();
}

} // namespace app::chart

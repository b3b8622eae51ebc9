#include "uikit/overlayentry.h"

#include <QEvent>
#include <QTimer>

namespace app {

QWidget* OverlayEntry::hostFor(const QWidget* anyWidget)
{
    return anyWidget ? anyWidget->window() : nullptr;
}

OverlayEntry::OverlayEntry(QWidget* host)
    : QWidget(host)
    , m_host(host)
{
    QWidget::hide();
    if (m_host)
        m_host->installEventFilter(this);
}

OverlayEntry::~OverlayEntry()
{
    if (m_host)
        m_host->removeEventFilter(this);
}

void OverlayEntry::insert()
{
    m_inserted = true;
    relayout();
    show();
    raise();
}

void OverlayEntry::takeOut()
{
    m_inserted = false;
    hide();
}

void OverlayEntry::relayout()
{
    if (m_host)
        setGeometry(m_host->rect());
}

bool OverlayEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && m_inserted) {
        if (event->type() == QEvent::Resize) {
            relayout();
        } else if (event->type() == QEvent::ChildAdded) {
            // Content added to the window later must not cover the overlay.
            QTimer::singleShot(0, this, [this] {
                if (m_inserted)
                    raise();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace app

#include "uikit/overlayentry.h"

#include <QChildEvent>
#include <QEvent>
#include <QApplication>
#include <QTimer>

#include <algorithm>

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
    static quint64 insertions = 0;
    m_inserted = true;
    m_insertOrder = ++insertions;
    relayout();
    show();
    raise();
}

void OverlayEntry::takeOut()
{
    const bool wasInserted = m_inserted;
    m_inserted = false;
    hide();
    if (wasInserted)
        refocusBelow();
}

void OverlayEntry::refocusBelow()
{
    if (!m_host)
        return;
    // A layer that takes keys (a modal dialog) and was covered by this one gets them back,
    // so Escape still reaches it after a panel opened over it has gone.
    OverlayEntry* top = nullptr;
    for (QObject* child : m_host->children())
        if (auto* e = qobject_cast<OverlayEntry*>(child);
            e && e != this && e->m_inserted && e->focusPolicy() != Qt::NoFocus && (!top || e->m_insertOrder > top->m_insertOrder))
            top = e;
    if (!top || top->m_insertOrder > m_insertOrder)
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == top || top->isAncestorOf(focus)))
        return;
    top->setFocus();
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
            // Content added to the window later must not cover the overlay. A new entry is
            // not content: it raises itself when inserted, and raising this one over it would
            // bury a dialog opened later under one opened earlier. The child is told apart
            // on the next turn, when it is fully constructed.
            QPointer<QObject> added = static_cast<QChildEvent*>(event)->child();
            QTimer::singleShot(0, this, [this, added] {
                if (m_inserted && added && !qobject_cast<OverlayEntry*>(added.data()))
                    restack(m_host);
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayEntry::restack(QWidget* host)
{
    if (!host)
        return;
    QList<OverlayEntry*> entries;
    for (QObject* child : host->children())
        if (auto* e = qobject_cast<OverlayEntry*>(child); e && e->m_inserted)
            entries << e;
    std::sort(entries.begin(), entries.end(),
              [](const OverlayEntry* a, const OverlayEntry* b) { return a->m_insertOrder < b->m_insertOrder; });
    for (OverlayEntry* e : entries)
        e->raise();
}

} // namespace app

/*
 * Runs mini windows inside this process and reports what happens to them as named events.
 * createView() builds a widget, files it in m_views under a new id and installs this object as
 * event filter on the widget and its owner. The other calls look the widget up by id and pass it
 * to the platform's window manager, failing when the id is unknown. eventFilter() turns Qt events
 * into handler calls, keeps the link to the owner and forgets a view when it closes.
 */
#include "platform/desktop/localmultiview.h"

#include "platform/platform.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace platform::desktop {

LocalMultiViewWindows::LocalMultiViewWindows(Platform& platform) : m_platform(platform) {}

LocalMultiViewWindows::~LocalMultiViewWindows()
{
    // The filter comes off before the delete, so events sent while a widget dies do not reach
    // eventFilter, which would look up and edit m_views during this loop.
    for (View& v : m_views) {
        if (v.owner)
            v.owner->removeEventFilter(this);
        if (v.widget) {
            v.widget->removeEventFilter(this);
            delete v.widget;
        }
    }
}

void LocalMultiViewWindows::createView(const CreateRequest& request, QObject* context, ViewAdded added)
{
    // Ids start at 1, which leaves 0 free for idOf() to mean "not a view".
    const qint64 id = m_nextId++;
    // A dialog-type window: the X11 backend writes the link to the owner (which keeps the
    // view above the main window) only for dialog-like types, never for a plain window.
    auto* w = new QWidget(request.parent, Qt::Dialog | Qt::FramelessWindowHint);
    w->setObjectName(QStringLiteral("mini_view_%1").arg(id));
    w->setWindowTitle(request.title);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    w->move(request.x, request.y);
    w->resize(int(request.width), int(request.height));
    View v;
    v.widget = w;
    v.owner = request.parent ? request.parent->window() : nullptr;
    // Children of the widget, so the timers go when it does and cannot fire for a deleted view.
    v.moveSettle = new QTimer(w);
    v.resizeSettle = new QTimer(w);
    for (QTimer* t : {v.moveSettle, v.resizeSettle}) {
        t->setSingleShot(true);
        t->setInterval(kSettleMs);
    }
    connect(v.moveSettle, &QTimer::timeout, this, [this, id] { emitEvent(id, QStringLiteral("windowMoved")); });
    connect(v.resizeSettle, &QTimer::timeout, this, [this, id] { emitEvent(id, QStringLiteral("windowResized")); });
    m_views.insert(id, v);
    w->installEventFilter(this);
    // The toolkit links the view to its owner only when the view's native window is made;
    // the owner's new native window (a browser embedded later) would leave it unlinked.
    if (v.owner)
        v.owner->installEventFilter(this);
    m_platform.windows().setFrameless(w, true);
    w->show();
    QPointer<QObject> ctx(context);
    // Answered from the event loop, so the caller gets the id after createView() has returned, and
    // not at all if its context is gone by then.
    QTimer::singleShot(0, this, [ctx, id, added = std::move(added)] {
        if (ctx && added)
            added(id);
    });
}

// An unknown id yields a default View, whose widget is null; a widget deleted elsewhere reads as
// null too.
QWidget* LocalMultiViewWindows::view(qint64 viewId) const { return m_views.value(viewId).widget; }

bool LocalMultiViewWindows::close(qint64 viewId)
{
    // QWidget::close() sends a Close event through eventFilter, so the view is already forgotten
    // and "close" reported when this returns.
    QWidget* w = view(viewId);
    return w && w->close();
}

bool LocalMultiViewWindows::bringToTop(qint64 viewId)
{
    QWidget* w = view(viewId);
    if (!w)
        return false;
    m_platform.windows().bringToFront(w);
    return true;
}

bool LocalMultiViewWindows::setAlwaysOnTop(qint64 viewId, bool on)
{
    QWidget* w = view(viewId);
    if (!w)
        return false;
    m_platform.windows().setAlwaysOnTop(w, on);
    return true;
}

bool LocalMultiViewWindows::maximize(qint64 viewId)
{
    QWidget* w = view(viewId);
    if (w)
        m_platform.windows().maximize(w);
    return w;
}

bool LocalMultiViewWindows::minimize(qint64 viewId)
{
    QWidget* w = view(viewId);
    if (w)
        m_platform.windows().minimize(w);
    return w;
}

bool LocalMultiViewWindows::restore(qint64 viewId)
{
    QWidget* w = view(viewId);
    if (w)
        m_platform.windows().restore(w);
    return w;
}

std::optional<bool> LocalMultiViewWindows::isZoomed(qint64 viewId) const
{
    QWidget* w = view(viewId);
    if (!w)
        return std::nullopt;
    return m_platform.windows().isMaximized(w);
}

std::optional<MultiViewWindows::WindowInfo> LocalMultiViewWindows::windowInfo(qint64 viewId) const
{
    QWidget* w = view(viewId);
    if (!w)
        return std::nullopt;
    return WindowInfo{m_platform.windows().framePhysical(w), w->devicePixelRatioF()};
}

bool LocalMultiViewWindows::startDragging(qint64 viewId)
{
    QWidget* w = view(viewId);
    return w && m_platform.windows().startSystemMove(w);
}

bool LocalMultiViewWindows::setTitle(qint64 viewId, const QString& title)
{
    QWidget* w = view(viewId);
    if (w)
        w->setWindowTitle(title);
    return w;
}

qint64 LocalMultiViewWindows::idOf(const QObject* widget) const
{
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        if (it->widget == widget)
            return it.key();
    }
    return 0;
}

// windowHandle() is null until a native window exists, so nothing happens until both sides have
// one; a link that is already right is left alone.
void LocalMultiViewWindows::relink(const View& v) const
{
    if (!v.widget || !v.owner)
        return;
    QWindow* own = v.owner->windowHandle();
    QWindow* mine = v.widget->windowHandle();
    if (own && mine && mine->transientParent() != own)
        mine->setTransientParent(own);
}

bool LocalMultiViewWindows::eventFilter(QObject* watched, QEvent* event)
{
    // Comes before the id check because the watched object may be an owner, which has no id. One
    // owner can have several views, so the loop does not stop at the first match.
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) {
        for (const View& v : std::as_const(m_views)) {
            if (v.owner == watched || v.widget == watched)
                relink(v);
        }
    }
    const qint64 id = idOf(watched);
    if (id == 0)
        return false;
    View& v = m_views[id];
    switch (event->type()) {
    case QEvent::Move:
        // An idle settle timer means a new move begins. Moves at 0, 50 and 120 ms give one
        // "windowMoveStart", three "windowMove" and, at about 320 ms, one "windowMoved".
        if (!v.moveSettle->isActive())
            emitEvent(id, QStringLiteral("windowMoveStart"));
        emitEvent(id, QStringLiteral("windowMove"));
        v.moveSettle->start();
        break;
    case QEvent::Resize:
        emitEvent(id, QStringLiteral("windowResize"));
        // Starting a running timer restarts it, so the quiet time counts from the latest Resize.
        v.resizeSettle->start();
        break;
    // "windowShouldClose" goes out while the id still finds the view, "close" after it is
    // forgotten. The widget is still handling this event, so it is deleted later, and its pointer
    // is copied out because remove() destroys the entry.
    case QEvent::Close: {
        emitEvent(id, QStringLiteral("windowShouldClose"));
        QPointer<QWidget> w = v.widget;
        m_views.remove(id);
        if (w) {
            w->removeEventFilter(this);
            w->deleteLater();
        }
        emitEvent(id, QStringLiteral("close"));
        break;
    }
    default:
        break;
    }
    // The event always goes on to the widget; the filter just watches.
    return false;
}

void LocalMultiViewWindows::emitEvent(qint64 viewId, const QString& name)
{
    if (m_handler)
        m_handler(viewId, name, QVariant());
}

} // namespace platform::desktop

/*
 * Opens the web mini window on the platform's multi-view facility and routes the facility's events
 * for the main window and the mini windows. Opening adds a tab, then creates a MyWindow, whose
 * view id arrives through a callback that registers it before its page is built. m_pendingWeb
 * covers the time between request and id, so a second request does not make a second window.
 * Events enter through one handler bound once per process: view 0 goes to the main window's code,
 * while other views have their bounds saved or their records removed.
 */
#include "app/windows/myminiwindowmag.h"

#include "app/core/trayservice.h"
#include "app/core/windowutil.h"
#include "app/windows/webminitabs.h"
#include "corekit/logutils.h"
#include "platform/platform.h"

#include <QLayout>
#include <QWidget>

namespace app {

MyWindow::MyWindow(QString title, double width, double height, int x, int y, PageBuilder builder, OnCreated onCreated,
                   QWidget* parentView)
    : m_title(std::move(title))
    , m_builder(std::move(builder))
    , m_onCreated(std::move(onCreated))
{
    platform::MultiViewWindows::CreateRequest r;
    r.title = m_title;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    r.parent = parentView;
    platform::Platform::instance().multiViews().createView(r, this, [this](qint64 id) { onAddView(id); });
}

// The page is parented to the facility's view and not to this object, so it has to be deleted
// here.
MyWindow::~MyWindow() { delete m_page; }

void MyWindow::onAddView(qint64 viewId)
{
    m_viewId = viewId;
    // Runs before the page is built, so the owner has already registered the window when the page
    // builder is called. It also runs when no view or page follows.
    if (m_onCreated)
        m_onCreated(viewId, this);
    QWidget* view = platform::Platform::instance().multiViews().view(viewId);
    if (!view || !m_builder)
        return;
    m_page = m_builder(viewId);
    if (!m_page)
        return;
    // Adding to a layout reparents the page and keeps it sized with the view; a view without a
    // layout gets it as a plain child.
    if (view->layout())
        view->layout()->addWidget(m_page);
    else
        m_page->setParent(view);
    // Setting a new parent hides a widget, so it must be shown afterwards.
    m_page->show();
}

namespace {
struct GuardState {
    bool bound = false;
    MultiWindowEventsGuard::Handler handler;
};
GuardState& guardState()
{
    static GuardState s;
    return s;
}
void bindGuardHandler()
{
    guardState().bound = true;
    // The lambda reads the handler from the shared state at each event, so installing it again
    // needs no new handler.
    platform::Platform::instance().multiViews().setEventHandler(
        [](qint64 viewId, const QString& event, const QVariant& data) {
            if (guardState().handler)
                guardState().handler(viewId, event, data);
        });
}
} // namespace

void MultiWindowEventsGuard::ensureBound(Handler handler)
{
    GuardState& s = guardState();
    // The first handler stays for the life of the process; later callers' handlers are dropped.
    if (s.bound)
        return;
    s.handler = std::move(handler);
    bindGuardHandler();
}

void MultiWindowEventsGuard::rebindForTests()
{
    // Installs the forwarding lambda on the platform's current facility, keeping the stored
    // handler. Nothing happens if no handler was ever bound.
    if (guardState().bound)
        bindGuardHandler();
}

MyMiniWindowMag& MyMiniWindowMag::instance()
{
    static MyMiniWindowMag* m = new MyMiniWindowMag; // lives as long as the process
    return *m;
}

MyMiniWindowMag::MyMiniWindowMag() { addEventListener(); }

void MyMiniWindowMag::addEventListener()
{
    // instance() is called when an event arrives, not while binding: this runs inside the
    // constructor, where calling it would re-enter the initialisation of the same static.
    MultiWindowEventsGuard::ensureBound(
        [](qint64 viewId, const QString& event, const QVariant& data) { MyMiniWindowMag::instance().onEvent(viewId, event, data); });
}

void MyMiniWindowMag::ensureEventChannelBound() { instance().addEventListener(); }

MyWindow* MyMiniWindowMag::window(MiniWindowKind kind) const
{
    const auto it = m_windows.find(kind);
    // An entry whose window was already deleted also yields null, since the map holds guarded
    // pointers.
    return it == m_windows.end() ? nullptr : it->second.data();
}

bool MyMiniWindowMag::isOpen() const { return window(MiniWindowKind::webMini) != nullptr; }

std::optional<qint64> MyMiniWindowMag::getViewId(MiniWindowKind kind) const
{
    MyWindow* w = window(kind);
    if (!w || w->viewId() < 0)
        return std::nullopt;
    return w->viewId();
}

void MyMiniWindowMag::openWebMiniWindow(const QString& title, const QString& url)
{
    // The tab is added before any window is considered, so an open window only has to be raised
    // and a pending one needs no further request. If no tab is opened, the window is left as it
    // is.
    if (!WebMiniTabMag::instance().openTab(title, url))
        return;
    if (isOpen()) {
        bringToTop();
        return;
    }
    if (m_pendingWeb)
        return;
    const WebMiniWindowBounds b = WebMiniWindowBounds::load();
    corekit::LogUtils::i(QStringLiteral("[WebMiniBounds] 读本地恢复  left: %1, top: %2, width: %3, height: %4 ")
                             .arg(b.left)
                             .arg(b.top)
                             .arg(b.width)
                             .arg(b.height));
    // Copied out because the bounds object is local and the creation callback may run after this
    // method returns.
    const bool pinned = b.pinned;
    m_pendingWeb = new MyWindow(
        QString::fromUtf8(kWebMiniTitle), b.width, b.height, b.x(), b.y(),
        [this](qint64) { return m_pageFactory ? m_pageFactory(MiniWindowKind::webMini) : nullptr; },
        [this, pinned](qint64 viewId, MyWindow* w) {
            // From here the window is found by kind and by view id, and the pending mark is
            // cleared. Pinning waits until now because it needs the view id.
            m_windows[MiniWindowKind::webMini] = w;
            m_kinds.insert(viewId, MiniWindowKind::webMini);
            m_pendingWeb = nullptr;
            if (pinned)
                platform::Platform::instance().multiViews().setAlwaysOnTop(viewId, true);
        },
        m_parentView);
    m_pendingWeb->setParent(this);
}

void MyMiniWindowMag::resetForTests()
{
    for (auto& [kind, w] : m_windows)
        delete w.data();
    m_windows.clear();
    m_kinds.clear();
    delete m_pendingWeb.data();
}

void MyMiniWindowMag::close()
{
    // Only asks the facility to close the view. The records are cleared when its "close" event
    // reaches removeWindow().
    if (const auto id = getViewId(MiniWindowKind::webMini))
        platform::Platform::instance().multiViews().close(*id);
}

void MyMiniWindowMag::bringToTop()
{
    if (const auto id = getViewId(MiniWindowKind::webMini))
        platform::Platform::instance().multiViews().bringToTop(*id);
}

void MyMiniWindowMag::saveFrameOf(qint64 viewId, const QString& reason)
{
    const auto it = m_kinds.constFind(viewId);
    if (it == m_kinds.constEnd())
        return;
    if (*it == MiniWindowKind::webMini)
        WebMiniWindowBounds::persistWebMiniBounds(reason);
    else
        NewsMiniWindowBounds::persistNewsMiniBounds(reason);
}

void MyMiniWindowMag::onEvent(qint64 viewId, const QString& event, const QVariant& /*data*/)
{
    const bool main = viewId == 0;
    if (event == QLatin1String("close")) {
        if (main) {
            WindowUtil::instance().myOnWindowClose();
            TrayService::instance().closeWindow();
        } else {
            removeWindow(viewId);
        }
    } else if (event == QLatin1String("windowMoved")) {
        if (main)
            WindowUtil::instance().myOnWindowMoved();
        else
            saveFrameOf(viewId, QStringLiteral("mini_window_moved"));
    } else if (event == QLatin1String("windowResize")) {
        // Mini windows ignore this event; their bounds are saved on "windowResized" instead.
        if (main)
            WindowUtil::instance().myOnWindowResize();
    } else if (event == QLatin1String("windowResized")) {
        if (main)
            WindowUtil::instance().myOnWindowResized();
        else
            saveFrameOf(viewId, QStringLiteral("mini_window_resized"));
    }
}

void MyMiniWindowMag::removeWindow(qint64 viewId)
{
    if (viewId == 0)
        return;
    const auto it = m_kinds.constFind(viewId);
    if (it == m_kinds.constEnd())
        return;
    // Copied before the entry is removed, which invalidates the iterator.
    const MiniWindowKind kind = *it;
    if (kind == MiniWindowKind::webMini) {
        // The web controllers and tabs belong to the web mini window alone, so they are emptied
        // with it and the next opening starts with a fresh set.
        WebMiniWebController::instance().clearAll();
        WebMiniTabMag::instance().reset();
    }
    m_kinds.remove(viewId);
    // The pointer is taken before the map entry is erased. After that isOpen() is false, and a new
    // window can be requested even though this one is deleted later, once the event being handled
    // has finished.
    const QPointer<MyWindow> w = window(kind);
    m_windows.erase(kind);
    // The page (and its browsers) goes with the window; the facility ends the view itself.
    if (w)
        w->deleteLater();
}

} // namespace app

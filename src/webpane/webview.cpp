/*
 * Shows a browser's surface widget inside the app's own widget tree and settles keyboard and
 * context-menu questions between page and app. The constructor borrows the widget from
 * BrowserSurfaces by id, and the destructor gives it back. In between, event filters keep plain
 * arrow and Tab keys for the page while it has focus, and the surface's onContextMenu callback
 * opens a menu whose actions go back to the surface.
 */
#include "webpane/webview.h"

#include "webpane/webviewcontroller.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace webpane {
namespace {

// Keys the page uses itself (caret, lists, its own focus order), never the app's shortcuts.
bool webViewOwnKey(const QKeyEvent* e)
{
    // Only these four modifiers count, so an arrow key that carries the keypad flag is still the
    // page's. Ctrl+Tab is not, and stays available as a shortcut.
    const Qt::KeyboardModifiers held =
        e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::NoModifier)
        return false;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
        return true;
    default:
        return false;
    }
}

} // namespace

// Without a controller the id is 0, which the table never hands out, so the view stays empty.
WebView::WebView(WebViewController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_surfaceId(controller ? controller->textureId() : 0)
{
    setObjectName(QStringLiteral("webpane"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (BrowserSurface* s = BrowserSurfaces::instance().find(m_surfaceId)) {
        m_surface = s->widget();
        if (m_surface) {
            m_surface->setParent(this);
            layout->addWidget(m_surface);
            m_surface->show();
            setFocusProxy(m_surface);
            watchKeys(m_surface);
        }
        s->onContextMenu = [this](const QPoint& pos) { showContextMenu(pos); };
    }
}

// The surface is looked up again because the backend may have removed it meanwhile. Its callback
// captures this view and must be cleared before the view goes.
WebView::~WebView()
{
    // The backend owns the page widget: hand it back rather than delete it with this view.
    if (BrowserSurface* s = BrowserSurfaces::instance().find(m_surfaceId))
        s->onContextMenu = nullptr;
    if (m_surface) {
        m_surface->hide();
        m_surface->setParent(nullptr);
    }
}

QWidget* WebView::surfaceWidget() const { return m_surface; }

// Filters do not pass down to children, so each widget below the target gets its own.
void WebView::watchKeys(QObject* target)
{
    target->installEventFilter(this);
    for (QObject* child : target->children()) {
        if (child->isWidgetType())
            watchKeys(child);
    }
}

bool WebView::pageHasFocus() const
{
    QWidget* focus = QApplication::focusWidget();
    return m_surface && focus && (focus == m_surface || m_surface->isAncestorOf(focus));
}

bool WebView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched != qApp) {
        // The engine's input item, not a widget, gets the shortcut check while the page has
        // focus: watch the application's events for just that time.
        qApp->installEventFilter(this);
    } else if (event->type() == QEvent::FocusOut && watched != qApp) {
        // The check waits for the next event-loop turn, when the new focus widget is known. Focus
        // moving between two widgets of the page therefore keeps the application filter in place.
        QPointer<WebView> self(this);
        QMetaObject::invokeMethod(this, [self] {
            if (self && !self->pageHasFocus())
                qApp->removeEventFilter(self);
        }, Qt::QueuedConnection);
    }
    // Widgets added later under a watched one are covered with their descendants. Installing the
    // filter twice on one object does not make it run twice.
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child && child->isWidgetType())
            watchKeys(child);
    } else if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (webViewOwnKey(key) && pageHasFocus()) {
            // Accepted here, the key goes to the page as a key press instead of a shortcut.
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WebView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The page takes the keyboard when it comes on screen.
    setFocus(Qt::OtherFocusReason);
}

void WebView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (m_surface)
        m_surface->setFocus(event->reason());
}

// Without selected text there is no menu, even in an editable field. The order must match the
// arrays in showContextMenu, which pair entries with actions by index: an editable selection gives
// three entries, and index 2 is Paste.
QStringList WebView::menuEntries(const BrowserSurface::MenuContext& context)
{
    if (context.selectedText.isEmpty())
        return {};
    QStringList entries{QStringLiteral("复制"), QStringLiteral("全选")};
    if (context.editable)
        entries << QStringLiteral("粘贴");
    return entries;
}

void WebView::showContextMenu(const QPoint& globalPos)
{
    if (m_menuShowing)
        return;
    BrowserSurface* s = BrowserSurfaces::instance().find(m_surfaceId);
    if (!s)
        return;
    const QStringList entries = menuEntries(s->menuContext());
    if (entries.isEmpty())
        return;
    // Set only after the early returns, since nothing but aboutToHide clears it again.
    m_menuShowing = true;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("webpane_menu"));
    const BrowserSurface::Action actions[] = {BrowserSurface::Action::Copy, BrowserSurface::Action::SelectAll,
                                              BrowserSurface::Action::Paste};
    const char* values[] = {"copy", "select_all", "paste"};
    for (int i = 0; i < entries.size(); ++i) {
        QAction* a = menu->addAction(entries.at(i));
        a->setData(QString::fromLatin1(values[i]));
        const BrowserSurface::Action action = actions[i];
        // The action keeps the id rather than the pointer, so a surface removed while the menu is
        // open is simply not found.
        const qint64 id = m_surfaceId;
        connect(a, &QAction::triggered, this, [id, action] {
            if (BrowserSurface* target = BrowserSurfaces::instance().find(id))
                target->trigger(action);
        });
    }
    // popup() returns at once, so cleanup hangs on the menu closing. Deletion is deferred because
    // aboutToHide comes before the chosen action's triggered signal, which still needs the menu's
    // actions.
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        m_menuShowing = false;
        menu->deleteLater();
    });
    m_menu = menu;
    menu->popup(globalPos);
}

} // namespace webpane

/*
 * Ties chart states to the nearest page above their widget. initState() walks up the parent
 * widgets to find the page, and an event filter repeats the walk on a parent change and passes on
 * window changes. The link has two ends, the state's page pointer and the page's child list, so
 * whichever side leaves first clears the other's end. Repaints and notices get through only
 * between initState() and dispose().
 */
#include "app/chart/pagestate.h"

#include "uikit/skinmgr.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace app::chart {

// Widgets are often built before they are placed; a parent change binds the state again.
// It also watches the window the view sits in, so the state hears of window size and screen
// (scale) changes as the app's metrics observers do.
class BaseState::ParentWatch : public QObject {
public:
    ParentWatch(BaseState& state, QWidget* view) : QObject(view), m_view(view), m_state(state)
    {
        view->installEventFilter(this);
        watchWindow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::ParentChange) {
            watchWindow();
            if (m_state.mounted())
                m_state.didUpdateWidget();
        } else if (watched == m_window
                   && (event->type() == QEvent::Resize || event->type() == QEvent::ScreenChangeInternal)) {
            if (m_state.mounted())
                m_state.didChangeMetrics();
        }
        return false;
    }

private:
    void watchWindow()
    {
        QWidget* window = m_view->window();
        if (window == m_window)
            return;
        // When the view is itself the window, the filter set in the constructor must stay:
        // removing it here would end the ParentChange notices as well.
        if (m_window && m_window != m_view)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window && m_window != m_view)
            m_window->installEventFilter(this);
    }

    QWidget* m_view;
    QPointer<QWidget> m_window;
    BaseState& m_state;
};

BaseState::BaseState(QWidget* view) : m_view(view) {}

BaseState::~BaseState()
{
    // Virtual calls in a destructor stop at this class, so a subclass with its own dispose() calls
    // that from its own destructor. This call then finds m_disposed set and returns.
    BaseState::dispose();
}

void BaseState::initState()
{
    if (m_initialized || m_disposed)
        return;
    m_initialized = true;
    if (m_view && !m_watch)
        m_watch = new ParentWatch(*this, m_view);
    bindPageState();
}

void BaseState::didUpdateWidget()
{
    if (mounted())
        bindPageState();
}

void BaseState::didChangeMetrics()
{
    setState();
}

void BaseState::setState(const std::function<void()>& change)
{
    if (!mounted())
        return;
    if (change)
        change();
    if (m_view)
        m_view->update();
}

void BaseState::dispose()
{
    if (m_disposed)
        return;
    // Set before the teardown, so mounted() is already false for anything that calls in meanwhile.
    m_disposed = true;
    unbindPageState();
    delete m_watch;
    m_watch = nullptr;
    corekit::LifecycleState::dispose();
}

void BaseState::bindPageState()
{
    // The plain page is the registry itself and joins no outer one.
    if (typeid(*this) == typeid(BaseWindowsPage) || !m_view)
        return;
    BaseWindowsPageState* found = nullptr;
    for (QWidget* w = m_view->parentWidget(); w && !found; w = w->parentWidget())
        found = dynamic_cast<BaseWindowsPageState*>(w);
    // A page state whose view lies below its own widget would find itself; it must not register as
    // its own child.
    if (found == static_cast<BaseState*>(this))
        found = nullptr;
    // A move from one page to another leaves the old list first. Binding again to the same page
    // keeps the place in its list, since addChildState() skips duplicates.
    if (m_pageState && m_pageState != found)
        unbindPageState();
    m_pageState = found;
    if (found)
        found->addChildState(this);
}

void BaseState::unbindPageState()
{
    if (m_pageState)
        m_pageState->removeChildState(this);
    m_pageState = nullptr;
}

BaseWindowsPageState::~BaseWindowsPageState()
{
    // Must run while m_children still exists; ~BaseState comes later and reaches only the base
    // dispose().
    forgetChildren();
}

void BaseWindowsPageState::addChildState(BaseState* state)
{
    if (state && std::find(m_children.begin(), m_children.end(), state) == m_children.end())
        m_children.push_back(state);
}

void BaseWindowsPageState::removeChildState(BaseState* state)
{
    m_children.erase(std::remove(m_children.begin(), m_children.end(), state), m_children.end());
}

BaseState* BaseWindowsPageState::findChildState(const std::type_info& type) const
{
    // typeid of the dereferenced pointer gives the child's dynamic type, not BaseState.
    for (BaseState* child : m_children)
        if (typeid(*child) == type)
            return child;
    return nullptr;
}

void BaseWindowsPageState::dispose()
{
    forgetChildren();
    BaseState::dispose();
}

void BaseWindowsPageState::forgetChildren()
{
    // Children may outlive the page (they are destroyed with its widget, after it).
    for (BaseState* child : m_children)
        child->m_pageState = nullptr;
    m_children.clear();
}

BaseWindowsPage::BaseWindowsPage(QWidget* content, QWidget* parent)
    : QWidget(parent), BaseWindowsPageState(this), m_content(content)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (content)
        column->addWidget(content, 1);
    m_skin = SkinMgr::follow(this, [this] { update(); });
    initState();
    // Content built before the page got no parent change below its top widget.
    for (QWidget* w : findChildren<QWidget*>())
        if (auto* state = dynamic_cast<BaseState*>(w); state && state->mounted())
            state->bindPageState();
}

BaseWindowsPage::~BaseWindowsPage()
{
    // ~QWidget deletes the child widgets after this body, so their page pointers must be null by
    // then, or their dispose() would call into a destroyed registry.
    BaseWindowsPageState::dispose();
}

void BaseWindowsPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
}

} // namespace app::chart

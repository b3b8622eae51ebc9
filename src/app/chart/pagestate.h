#pragma once

#include "corekit/eventbus.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <typeinfo>
#include <vector>

namespace app::chart {

class BaseWindowsPageState;

// State base of the chart screens (not the control kit's BaseState, which follows
// NotifyCenter keys). A chart widget derives from QWidget and from this; the state registers
// with the nearest page above it so siblings find each other by type without holding keys,
// ignores setState once disposed, and ends its event-bus subscriptions on dispose.
class BaseState : public corekit::LifecycleState {
public:
    explicit BaseState(QWidget* view);
    ~BaseState() override;

    // Binds to the page; a later change of parent binds again.
    void initState();
    // The widget was moved or rebuilt: look the page up again.
    virtual void didUpdateWidget();
    // The window's size or screen changed: repaints; subclasses that lay out by the window
    // override it.
    virtual void didChangeMetrics();
    // Runs the change and repaints, only while mounted (late replies and timers may call it
    // after disposal).
    void setState(const std::function<void()>& change = {});
    // Leaves the page, then ends the lifecycle listeners; a second call does nothing.
    virtual void dispose();

    void bindPageState();
    void unbindPageState();

    [[nodiscard]] bool mounted() const { return m_initialized && !m_disposed; }
    [[nodiscard]] BaseWindowsPageState* pageState() const { return m_pageState; }
    [[nodiscard]] QWidget* view() const { return m_view; }

private:
    friend class BaseWindowsPageState;
    class ParentWatch;

    QWidget* m_view;
    ParentWatch* m_watch = nullptr;
    BaseWindowsPageState* m_pageState = nullptr;
    bool m_initialized = false;
    bool m_disposed = false;
};

// The registry of the chart states below one page, in registration order, no duplicates.
// It holds references only; children leave in their own dispose, and a page that goes
// first lets its children forget it.
class BaseWindowsPageState : public BaseState {
public:
    using BaseState::BaseState;
    ~BaseWindowsPageState() override;

    void addChildState(BaseState* state);
    void removeChildState(BaseState* state);
    // The first registered child whose type is exactly the given one; a subclass never matches.
    [[nodiscard]] BaseState* findChildState(const std::type_info& type) const;
    template <class T>
    [[nodiscard]] T* findChildState() const
    {
        return dynamic_cast<T*>(findChildState(typeid(T)));
    }
    [[nodiscard]] const std::vector<BaseState*>& childStates() const { return m_children; }

    void dispose() override;

private:
    void forgetChildren();

    std::vector<BaseState*> m_children;
};

// A page: its content fills it on the skin's surface colour, and the chart states below it
// register with it.
class BaseWindowsPage : public QWidget, public BaseWindowsPageState {
    Q_OBJECT
public:
    explicit BaseWindowsPage(QWidget* content, QWidget* parent = nullptr);
    ~BaseWindowsPage() override;

    [[nodiscard]] QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_content;
    QMetaObject::Connection m_skin;
};

} // namespace app::chart

#pragma once

#include "corekit/lifetime.h"

#include <QObject>

#include <any>
#include <functional>
#include <map>
#include <typeindex>
#include <vector>

namespace corekit {

// A screen state whose subscriptions end with it: dispose() (also run by the destructor)
// ends its lifetime, calling every listener once, the last added first, and forgets them.
class LifecycleState {
public:
    using LifeCycleListener = std::function<void(LifecycleState&)>;

    LifecycleState() = default;
    virtual ~LifecycleState();
    LifecycleState(const LifecycleState&) = delete;
    LifecycleState& operator=(const LifecycleState&) = delete;

    void addLifeCycleListener(LifeCycleListener listener);
    void dispose();
    // Anything else that ends with the state.
    [[nodiscard]] Lifetime& lifetime() { return m_lifetime; }

private:
    Lifetime m_lifetime;
};

// Typed broadcast bus of the market and chart screens. An event reaches the subscribers of
// its type after fire() has returned (a later turn of the event loop), in subscription order.
class EventBusManager : public QObject {
    Q_OBJECT
public:
    EventBusManager() = default;
    static EventBusManager& instance();

    template <class T>
    static void fire(T event)
    {
        instance().post(std::type_index(typeid(T)), std::any(std::move(event)));
    }

    // Subscribes for events of kind T until the lifetime (or the state) ends.
    template <class T>
    static void on(Lifetime& lifetime, std::function<void(const T&)> callback)
    {
        EventBusManager& bus = instance();
        const int id = bus.subscribe(std::type_index(typeid(T)),
                                     [cb = std::move(callback)](const std::any& e) { cb(std::any_cast<const T&>(e)); });
        lifetime.add([id] { instance().unsubscribe(id); });
    }
    template <class T>
    static void on(LifecycleState& state, std::function<void(const T&)> callback)
    {
        on<T>(state.lifetime(), std::move(callback));
    }

    int subscribe(std::type_index type, std::function<void(const std::any&)> callback);
    void unsubscribe(int id);
    void post(std::type_index type, std::any event);
    [[nodiscard]] int subscriberCount() const { return int(m_subscribers.size()); }

private:
    void deliver(std::type_index type, const std::any& event);

    struct Subscriber {
        std::type_index type;
        std::function<void(const std::any&)> callback;
    };
    std::map<int, Subscriber> m_subscribers; // ordered by id = subscription order
    int m_nextId = 1;
};

} // namespace corekit

/*
 * Events pass from post() through the event loop to deliver(), which calls the subscribers of
 * exactly that type; ending a lifetime removes the subscriptions tied to it.
 */
#include "corekit/eventbus.h"

namespace corekit {

LifecycleState::~LifecycleState() { dispose(); }

void LifecycleState::addLifeCycleListener(LifeCycleListener listener)
{
    // An empty listener is dropped here, because calling it at disposal would throw.
    if (listener)
        m_lifetime.add([this, listener = std::move(listener)] { listener(*this); });
}

void LifecycleState::dispose() { m_lifetime.destroy(); }

EventBusManager& EventBusManager::instance()
{
    static EventBusManager bus;
    return bus;
}

int EventBusManager::subscribe(std::type_index type, std::function<void(const std::any&)> callback)
{
    const int id = m_nextId++;
    m_subscribers.emplace(id, Subscriber{type, std::move(callback)});
    return id;
}

void EventBusManager::unsubscribe(int id) { m_subscribers.erase(id); }

void EventBusManager::post(std::type_index type, std::any event)
{
    QMetaObject::invokeMethod(
        this, [this, type, e = std::move(event)] { deliver(type, e); }, Qt::QueuedConnection);
}

void EventBusManager::deliver(std::type_index type, const std::any& event)
{
    // Ids are collected first because a callback may erase map entries and break a running
    // iteration. Someone who subscribes during the delivery gets the next event, not this one.
    std::vector<int> ids;
    for (const auto& [id, s] : m_subscribers) {
        if (s.type == type)
            ids.push_back(id);
    }
    for (int id : ids) {
        // A subscriber cancelled by an earlier one in this delivery is skipped.
        auto it = m_subscribers.find(id);
        if (it != m_subscribers.end()) {
            auto callback = it->second.callback; // the callback may unsubscribe itself
            callback(event);
        }
    }
}

} // namespace corekit

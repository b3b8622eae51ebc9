#pragma once

#include "app/market/ownerregistry.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace app {

// The server clock: every server time that arrives (798, 10003, 10020) resets it; between
// them it advances by itself once a second and tells its listeners. The server counts
// seconds in Beijing time (UTC + 8 h).
class ServerTimeUtil : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(qint64 seconds)>;

    static ServerTimeUtil& instance();
    explicit ServerTimeUtil(int tickMs = 1000, QObject* parent = nullptr);

    // A value below 1 (a cut-off packet) is replaced by the local clock in the server's
    // time base, plus one second. Restarts the tick.
    void setTime(qint64 seconds);
    // One tick: a second more.
    void updateTime();
    [[nodiscard]] qint64 currentTime() const { return m_time; }
    [[nodiscard]] bool isTicking() const { return m_tick.isActive(); }

    // A chart view adds its listener when it starts and removes it when disposed.
    void addTimeChangedListener(const void* owner, Listener fn);
    void removeTimeChangedListener(const void* owner);
    [[nodiscard]] int listenerCount() const { return m_listeners.size(); }

private:
    void notify();

    qint64 m_time = 0;
    QTimer m_tick;
    OwnerRegistry<const void*, Listener> m_listeners;
};

} // namespace app

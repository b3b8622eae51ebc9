#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace app::chart {

// A timer of the order-distribution screens. They start their timers through one factory,
// so tests replace it with one they advance by hand (the 1800 s refresh, the 1 s end of a
// long press, the short hand-over delays).
class OrderTimer {
public:
    virtual ~OrderTimer() = default;
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
    [[nodiscard]] virtual int interval() const = 0;
    std::function<void()> onTimeout;
};

class OrderTimers {
public:
    // A QTimer-backed timer owned by the caller; it fires on the UI event loop.
    using Factory = std::function<std::unique_ptr<OrderTimer>(bool singleShot)>;
    [[nodiscard]] static std::unique_ptr<OrderTimer> make(bool singleShot);
    // Tests; nullptr puts the QTimer one back.
    static void setFactory(Factory factory);
};

} // namespace app::chart

/*
 * Hands out timers through one replaceable factory: make() asks the installed factory first and
 * otherwise builds a timer on QTimer, whose timeout calls onTimeout.
 */
#include "app/chart/orderdistribution/orderdistributiontimers.h"

#include <QTimer>

namespace app::chart {

namespace {

class QtOrderTimer : public OrderTimer {
public:
    explicit QtOrderTimer(bool singleShot)
    {
        m_timer.setSingleShot(singleShot);
        // Looks at onTimeout on each firing, so it may be set or replaced after the timer has
        // started.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (onTimeout)
                onTimeout();
        });
    }
    void start(int ms) override { m_timer.start(ms); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

OrderTimers::Factory& factory()
{
    // Built on first use and shared by make() and setFactory().
    static OrderTimers::Factory f;
    return f;
}

} // namespace

std::unique_ptr<OrderTimer> OrderTimers::make(bool singleShot)
{
    if (factory())
        return factory()(singleShot);
    return std::make_unique<QtOrderTimer>(singleShot);
}

void OrderTimers::setFactory(Factory f) { factory() = std::move(f); }

} // namespace app::chart

#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace corekit {

// Runs only the action of the last call() within the delay, one delay after that call.
class Debouncer : public QObject {
    Q_OBJECT
public:
    explicit Debouncer(std::chrono::milliseconds delay, QObject* parent = nullptr);

    void call(std::function<void()> action);
    void cancel();
    [[nodiscard]] bool isPending() const { return m_timer.isActive(); }
    [[nodiscard]] std::chrono::milliseconds delay() const { return m_delay; }

private:
    std::chrono::milliseconds m_delay;
    QTimer m_timer;
    std::function<void()> m_action;
};

} // namespace corekit

/*
 * Each call() replaces the stored action and restarts the single-shot timer, so a burst ends in
 * one run.
 */
#include "corekit/debouncer.h"

namespace corekit {

Debouncer::Debouncer(std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent), m_delay(delay)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Emptied before running, so an action that calls call() again keeps the new one.
        auto action = std::move(m_action);
        m_action = nullptr;
        if (action)
            action();
    });
}

void Debouncer::call(std::function<void()> action)
{
    m_action = std::move(action);
    m_timer.start(m_delay);
}

void Debouncer::cancel()
{
    m_timer.stop();
    m_action = nullptr;
}

} // namespace corekit

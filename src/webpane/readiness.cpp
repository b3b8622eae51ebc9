/*
 * Holds one outcome and hands it to the waiters: those added earlier run inside complete or fail,
 * in the order added, and later ones are queued on their context.
 */
#include "webpane/readiness.h"

#include <QMetaObject>
#include <QObject>

namespace webpane {

std::shared_ptr<Readiness> Readiness::make() { return std::make_shared<Readiness>(); }

void Readiness::complete() { settle(State::Done, {}); }

void Readiness::fail(const QString& error) { settle(State::Failed, error); }

void Readiness::settle(State state, const QString& error)
{
    if (m_state != State::Pending)
        return;
    m_state = state;
    m_error = error;
    // Moved out first, so a waiter that calls then() cannot change the list being walked.
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    const bool ok = state == State::Done;
    // Tested right before each call, since an earlier waiter may have deleted this context.
    for (auto& [context, waiter] : waiters) {
        if (context)
            waiter(ok, error);
    }
}

void Readiness::then(QObject* context, Waiter waiter)
{
    if (!context || !waiter)
        return;
    if (m_state == State::Pending) {
        m_waiters.emplace_back(context, std::move(waiter));
        return;
    }
    const bool ok = m_state == State::Done;
    QMetaObject::invokeMethod(
        context, [waiter = std::move(waiter), ok, error = m_error] { waiter(ok, error); }, Qt::QueuedConnection);
}

} // namespace webpane

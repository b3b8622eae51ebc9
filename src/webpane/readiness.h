#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace webpane {

// A one-shot readiness signal: pending, then done or failed with a text. A waiter added
// after the outcome runs on the next event-loop turn; a waiter whose context is gone is
// dropped.
class Readiness {
public:
    using Waiter = std::function<void(bool ok, const QString& error)>;

    [[nodiscard]] static std::shared_ptr<Readiness> make();

    [[nodiscard]] bool isPending() const { return m_state == State::Pending; }
    [[nodiscard]] bool isDone() const { return m_state == State::Done; }
    [[nodiscard]] bool isFailed() const { return m_state == State::Failed; }
    [[nodiscard]] QString error() const { return m_error; }

    // Only the first outcome counts.
    void complete();
    void fail(const QString& error);
    void then(QObject* context, Waiter waiter);

private:
    enum class State { Pending, Done, Failed };
    void settle(State state, const QString& error);
    State m_state = State::Pending;
    QString m_error;
    std::vector<std::pair<QPointer<QObject>, Waiter>> m_waiters;
};

using ReadyPtr = std::shared_ptr<Readiness>;

} // namespace webpane

#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace corekit {

// The one way to compute off the UI thread (indicator and formula runs over long histories,
// file decoding). One guard per owner, e.g. per chart: a job runs on the thread pool over
// what it captured by value, so it must hold its own copies of the inputs (Qt's shared
// containers are safe to copy: the UI side detaches when it writes). Its result is handed
// to `done` on the guard's thread (the UI thread), and only while it is the newest: a
// result is dropped when a newer run of the same guard started or the guard is gone.
// A job that throws delivers nothing; the failure goes to the console.
class BackgroundGuard : public QObject {
public:
    explicit BackgroundGuard(QObject* parent = nullptr) : QObject(parent) {}

    // Returns the run's number in this guard's sequence. `dropped`, when given, runs on the
    // guard's thread instead of `done` when the result is dropped or the job failed, so an
    // owner waiting for either can finish.
    template <class Job, class Done>
    quint64 run(Job job, Done done, std::function<void()> dropped = {})
    {
        using Result = std::invoke_result_t<Job&>;
        static_assert(!std::is_void_v<Result>, "a background job hands back a result");
        const quint64 sequence = ++m_sequence;
        auto* watcher = new QFutureWatcher<std::optional<Result>>(this);
        QObject::connect(watcher, &QFutureWatcherBase::finished, this,
                         [this, watcher, sequence, done = std::move(done), dropped = std::move(dropped)]() mutable {
                             watcher->deleteLater();
                             std::optional<Result> result = watcher->future().takeResult();
                             if (sequence != m_sequence || !result) {
                                 // a newer run started, or the job failed
                                 if (dropped)
                                     dropped();
                                 return;
                             }
                             done(std::move(*result));
                         });
        watcher->setFuture(QtConcurrent::run([job = std::move(job)]() mutable -> std::optional<Result> {
            try {
                return std::optional<Result>(job());
            } catch (const std::exception& e) {
                reportFailure(e.what());
            } catch (...) {
                reportFailure("non-standard exception");
            }
            return std::nullopt;
        }));
        return sequence;
    }

    [[nodiscard]] quint64 sequence() const { return m_sequence; }

private:
    static void reportFailure(const char* what);

    quint64 m_sequence = 0;
};

} // namespace corekit

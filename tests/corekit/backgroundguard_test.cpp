/*
 * Tests that BackgroundGuard runs a job on a pool thread and hands its result to a callback on the
 * calling thread, but only while the run is the newest and the guard is alive. Gates hold jobs
 * back to force an order of finishes, and settle lets late results arrive before a test asserts
 * that none did.
 */
#include "corekit/backgroundguard.h"
#include "corekit/console.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

using corekit::BackgroundGuard;

namespace {

// Lets a job finish only when the test says so, so the order of finishes is the test's.
struct Gate {
    // Starts without permits, so wait blocks until release; a release that comes first is
    // remembered.
    QSemaphore open;
    void release() { open.release(); }
    void wait() { open.acquire(); }
};

// Runs the event loop until the pool has finished every job and their results were handed out.
void settle()
{
    // Waiting for the pool does not dispatch events, and results reach this thread as events, so
    // the loop has to run afterwards.
    QThreadPool::globalInstance()->waitForDone(5000);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(BackgroundGuard, AStaleResultIsDroppedTheNewestArrives)
{
    BackgroundGuard guard;
    auto slowGate = std::make_shared<Gate>();
    std::vector<int> delivered;
    const std::vector<int> closes{1, 2, 3, 4};

    guard.run([gate = slowGate, closes] { gate->wait(); return closes.size(); },
              [&](size_t n) { delivered.push_back(int(n)); });
    // Four closes give 40 here and 4 in the older run, so the value tells which one was delivered.
    const quint64 newest = guard.run([closes] { return closes.size() * 10; },
                                     [&](size_t n) { delivered.push_back(int(n)); });
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), size_t(1), 5000);
    EXPECT_EQ(delivered, std::vector<int>{40});
    EXPECT_EQ(guard.sequence(), newest);

    slowGate->release(); // the older run finishes last and reaches nobody
    settle();
    EXPECT_EQ(delivered, std::vector<int>{40});
}

TEST(BackgroundGuard, AResultForAGoneOwnerIsDropped)
{
    auto gate = std::make_shared<Gate>();
    auto reached = std::make_shared<std::atomic<int>>(0);
    {
        // The guard dies while its job still waits at the gate, so its destructor must not wait
        // for the job. The gate and the counter are shared pointers because the job outlives this
        // scope.
        BackgroundGuard guard;
        guard.run([gate] { gate->wait(); return 7; }, [reached](int) { ++*reached; });
    }
    gate->release();
    settle();
    EXPECT_EQ(reached->load(), 0);
}

TEST(BackgroundGuard, TheJobRunsOffTheUiThreadTheResultArrivesOnIt)
{
    BackgroundGuard guard;
    QThread* const ui = QThread::currentThread();
    // Atomic because the pool thread writes it; doneThread is written on this thread and needs no
    // such care.
    std::atomic<QThread*> jobThread{nullptr};
    QThread* doneThread = nullptr;
    bool done = false;
    guard.run([&jobThread] { jobThread = QThread::currentThread(); return QStringLiteral("MA20"); },
              [&](const QString& name) {
                  doneThread = QThread::currentThread();
                  done = name == QLatin1String("MA20");
              });
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    EXPECT_NE(jobThread.load(), ui);
    EXPECT_EQ(doneThread, ui);
}

TEST(BackgroundGuard, AJobThatThrowsDeliversNothingAndSaysWhy)
{
    corekit::ConsoleRecorder console;
    BackgroundGuard guard;
    int delivered = 0;
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit the callback's int.
    guard.run([]() -> int { throw std::runtime_error("history file is damaged"); }, [&](int) { ++delivered; });
    settle();
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(console.lines().contains(QStringLiteral("background job failed: history file is damaged")))
        << console.lines().join('\n').toStdString();
}

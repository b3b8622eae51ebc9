#pragma once

// The project's own waits, one set for every test program: the condition is polled while
// events run, and a wait that runs out fails the test with what it waited for (Qt's QTRY_*
// are redefined to do the same in qtrywait.h).
#include <QtTest/QTest>
#include <gtest/gtest.h>

#define WAIT_UNTIL_MS(cond, ms) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, (ms))) << "waited for: " #cond
#define WAIT_UNTIL(cond) WAIT_UNTIL_MS(cond, 8000)

#include <QAbstractAnimation>
#include <QTimer>
#include <functional>

namespace testkit {

// A barrier for "nothing more happens": waits until a timer of `ms` started now has fired.
// Every timer of at most `ms` that the code under test started before has fired by then,
// as timers fire in the order they fall due; the 5% and the few ms cover a coarse timer's
// slack. `atBarrier` runs as the barrier fires, before any timer that falls due later, however
// late the loop gets there. False when the event loop did not get there within timeoutMs.
inline bool passTimersOf(int ms, const std::function<void()>& atBarrier = {}, int timeoutMs = 10000)
{
    bool fired = false;
    QTimer barrier;
    barrier.setSingleShot(true);
    barrier.setTimerType(Qt::PreciseTimer);
    QObject::connect(&barrier, &QTimer::timeout, [&fired, &atBarrier] {
        fired = true;
        if (atBarrier)
            atBarrier();
    });
    barrier.start(ms + ms / 20 + 5);
    return QTest::qWaitFor([&fired] { return fired; }, ms + timeoutMs);
}

// No animation under root is running: its slides, fades and growing panels have reached their end.
inline bool animationsSettled(const QObject* root)
{
    for (const QAbstractAnimation* a : root->findChildren<QAbstractAnimation*>())
        if (a->state() == QAbstractAnimation::Running)
            return false;
    return true;
}

} // namespace testkit

// The code under test's own timers of at most `ms`, started before this line, have fired.
#define PASS_TIMERS_OF(ms) ASSERT_TRUE(testkit::passTimersOf(ms)) << "the event loop did not pass " #ms " ms of timers"

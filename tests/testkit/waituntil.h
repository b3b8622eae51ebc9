#pragma once

// The project's own waits, one set for every test program: the condition is polled while
// events run, and a wait that runs out fails the test with what it waited for (Qt's QTRY_*
// are redefined to do the same in qtrywait.h).
#include <QtTest/QTest>
#include <gtest/gtest.h>

#define WAIT_UNTIL_MS(cond, ms) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, (ms))) << "waited for: " #cond
#define WAIT_UNTIL(cond) WAIT_UNTIL_MS(cond, 8000)

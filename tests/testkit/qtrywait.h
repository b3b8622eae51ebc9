#pragma once

// Qt's QTRY_* macros report a timeout through QTest, which gtest never hears of: the test
// body just returns and passes. Every test program gets these instead (through its
// precompiled header), so a wait that runs out fails the test with what it waited for.
#include <QtTest/QTest>
#include <gtest/gtest.h>

#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_VERIFY2

#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                                   \
    ASSERT_TRUE(QTest::qWaitFor([&]() { return bool(expr); }, (timeout))) << "waited for: " #expr
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 5000)
#define QTRY_VERIFY2_WITH_TIMEOUT(expr, message, timeout)                                                          \
    ASSERT_TRUE(QTest::qWaitFor([&]() { return bool(expr); }, (timeout))) << "waited for: " #expr " (" << (message) << ")"
#define QTRY_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, 5000)
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                                      \
    do {                                                                                                          \
        (void)QTest::qWaitFor([&]() { return bool((actual) == (expected)); }, (timeout));                         \
        ASSERT_EQ(actual, expected) << "waited " << (timeout) << " ms for " #actual " == " #expected;             \
    } while (false)
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)

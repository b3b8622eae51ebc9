/*
 * Checks that a failed CORE_ASSERT runs its recovery statement on every pass, but prints its line
 * only on the first failure in the process.
 */
#include "corekit/console.h"
#include "corekit/coreassert.h"
#include "corekit/logutils.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// The CORE_ASSERT sits four lines below this one; a line added or removed between them breaks the
// check of the logged line number.
constexpr int kAssertLine = __LINE__ + 4;

int valueOrFallback(const int* value)
{
    CORE_ASSERT(value != nullptr, return -1);
    return *value;
}

} // namespace

TEST(CoreAssert, LogsOnceWithFileAndLineAndRecoversEveryTime)
{
    // The site logs once per process: a repeated run of this test finds it logged already.
    static bool siteLoggedBefore = false;
    corekit::ConsoleRecorder console;
    const int five = 5;
    EXPECT_EQ(valueOrFallback(&five), 5);
    EXPECT_TRUE(console.lines().isEmpty());

    EXPECT_EQ(valueOrFallback(nullptr), -1);
    EXPECT_EQ(valueOrFallback(nullptr), -1);
    // Exchange returns the old flag while setting it, so a repeated run expects silence.
    if (std::exchange(siteLoggedBefore, true)) {
        EXPECT_TRUE(console.lines().isEmpty());
        return;
    }
    ASSERT_EQ(console.lines().size(), 1);
    const QString line = console.lines().first();
    EXPECT_TRUE(line.startsWith(QStringLiteral("CORE_ASSERT(value != nullptr) failed at "))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("tests/corekit/coreassert_test.cpp:%1").arg(kAssertLine))) << line.toStdString();
    EXPECT_TRUE(corekit::LogUtils::pendingText().contains(line));
}

/*
 * Checks that ScopedTestDirs moves the support directory, the cache directory and HOME into its
 * own folders.
 */
#include "corekit/apppaths.h"
#include "testenv.h"

#include <gtest/gtest.h>

TEST(AppPaths, TestDirsOverrideSupportAndCache)
{
    testkit::ScopedTestDirs dirs;
    EXPECT_EQ(corekit::AppPaths::supportDir(), dirs.supportDir());
    EXPECT_TRUE(corekit::AppPaths::cacheDir().startsWith(dirs.cacheDir()));
    EXPECT_EQ(qEnvironmentVariable("HOME"), dirs.home());
}

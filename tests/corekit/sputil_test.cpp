/*
 * Exercises a key-value store kept in a folder: typed reads with a default, writes that refuse a
 * change of kind, listeners and reopening.
 */
#include "corekit/sputil.h"
#include "testenv.h"

#include <gtest/gtest.h>

using namespace corekit;

TEST(SpUtil, TypedValuesDefaultsAndKindErrors)
{
    testkit::ScopedTestDirs dirs;
    SpUtil sp(dirs.supportDir());
    EXPECT_EQ(sp.get<QString>(QStringLiteral("spMarketChartConfig"), QString()), QString());
    EXPECT_FALSE(sp.get<bool>(QStringLiteral("spDebugFlashTestServer"), false));

    EXPECT_TRUE(sp.setInt(QStringLiteral("period"), 5));
    // The refused write leaves the 5 in place, and reading the key as text gives the default
    // rather than "5".
    EXPECT_FALSE(sp.setString(QStringLiteral("period"), QStringLiteral("5m"))) << "holds an integer";
    EXPECT_EQ(sp.get<int>(QStringLiteral("period"), 0), 5);
    EXPECT_EQ(sp.get<QString>(QStringLiteral("period"), QStringLiteral("def")), QStringLiteral("def"));

    int heard = 0;
    // The address of heard also serves as the listener's identity for removal. "[1]" has three
    // characters, so one call adds 3 and a second would make it 6.
    sp.addListener(QStringLiteral("spTradeTime"), &heard, [&](const QVariant& v) { heard += v.toString().size(); });
    EXPECT_TRUE(sp.setString(QStringLiteral("spTradeTime"), QStringLiteral("[1]")));
    EXPECT_TRUE(sp.setString(QStringLiteral("spTradeTime"), QStringLiteral("[1]"))); // unchanged: no call
    EXPECT_EQ(heard, 3);
    sp.removeListener(QStringLiteral("spTradeTime"), &heard);

    // The first store is still alive here, so the value cannot depend on its destructor having
    // run.
    SpUtil reopened(dirs.supportDir());
    EXPECT_EQ(reopened.get<QString>(QStringLiteral("spTradeTime"), QString()), QStringLiteral("[1]"));
    EXPECT_TRUE(reopened.remove(QStringLiteral("spTradeTime")));
    EXPECT_EQ(reopened.get<QString>(QStringLiteral("spTradeTime"), QStringLiteral("gone")), QStringLiteral("gone"));
}

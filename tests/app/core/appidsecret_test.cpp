/*
 * Writes one line holding an application id through three logging routes and checks that the id is
 * missing from the console output and the pending log text.
 */
#include "app/core/net/serviceconfig.h"
#include "corekit/console.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/netconsole.h"
#include "testenv.h"

#include <gtest/gtest.h>

TEST(ServiceConfig, AnApplicationIdNeverReachesALogOrConsoleLine)
{
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    const QString appId = app::ServiceConfig::appId(app::HeaderFamily::FlashExtras);
    const QString line = QStringLiteral("GET /flash?app_id=") + appId;

    corekit::ConsoleRecorder console;
    corekit::NetConsole::write(line);
    corekit::Console::debug(line);
    corekit::LogUtils::i(line);
    // Stops the test unless two lines were recorded, since the loop below would pass on an empty
    // list.
    ASSERT_EQ(console.lines().size(), 2);
    for (const QString& l : console.lines())
        EXPECT_FALSE(l.contains(appId)) << l.toStdString();
    EXPECT_FALSE(corekit::LogUtils::pendingText().contains(appId));
    // The text before the id must survive, which proves the line was logged at all.
    EXPECT_TRUE(corekit::LogUtils::pendingText().contains(QStringLiteral("GET /flash?app_id=")));
}

#include "platform/desktop/xdgautostart.h"
#include "testenv.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(AutoStart, XdgEntryInTheUsersConfigFolder)
{
    testkit::ScopedTestDirs dirs;
    platform::desktop::XdgAutoStart a;
    platform::setExecutablePath(QStringLiteral("/opt/orvanta/orvanta_app"));
    EXPECT_FALSE(a.isEnabled());
    EXPECT_EQ(a.setEnabled(false), QStringLiteral("取消自启动失败")) << "disabling an absent entry fails";
    EXPECT_TRUE(a.setEnabled(true).isEmpty());
    EXPECT_TRUE(platform::desktop::XdgAutoStart::autostartFilePath().startsWith(dirs.root() + QStringLiteral("/config/autostart/")));
    QFile f(platform::desktop::XdgAutoStart::autostartFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("\nExec=\"/opt/orvanta/orvanta_app\"\n")) << "the path alone, no arguments";
    f.close();
    EXPECT_TRUE(a.isEnabled());
    platform::setExecutablePath(QStringLiteral("/elsewhere/copy"));
    EXPECT_TRUE(a.isEnabled()) << "an entry of another copy counts";
    EXPECT_TRUE(a.setEnabled(false).isEmpty());
    EXPECT_FALSE(a.isEnabled());
    platform::setExecutablePath({});
}


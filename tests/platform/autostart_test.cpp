/*
 * Checks the autostart entry on an XDG desktop and the quoting of its program path. The first test
 * switches the entry on and off in a temporary config folder and reads the written file;
 * setEnabled answers with an empty string on success and an error text on failure. The second
 * compares quoted paths with a table.
 */
#include "platform/desktop/xdgautostart.h"
#include "testenv.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(AutoStart, XdgEntryInTheUsersConfigFolder)
{
    // Declared first, so it is destroyed last, after the objects that use the folders.
    testkit::ScopedTestDirs dirs;
    platform::desktop::XdgAutoStart a;
    platform::setExecutablePath(QStringLiteral("/opt/orvanta/orvanta_app"));
    EXPECT_FALSE(a.isEnabled());
    EXPECT_EQ(a.setEnabled(false), QStringLiteral("取消自启动失败")) << "disabling an absent entry fails";
    EXPECT_TRUE(a.setEnabled(true).isEmpty());
    EXPECT_TRUE(platform::desktop::XdgAutoStart::autostartFilePath().startsWith(dirs.root() + QStringLiteral("/config/autostart/")));
    QFile f(platform::desktop::XdgAutoStart::autostartFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The line breaks on both sides pin the whole line, so nothing may follow the path.
    EXPECT_TRUE(f.readAll().contains("\nExec=/opt/orvanta/orvanta_app\n")) << "the path alone, no arguments, no quotes";
    f.close();
    EXPECT_TRUE(a.isEnabled());
    platform::setExecutablePath(QStringLiteral("/elsewhere/copy"));
    EXPECT_TRUE(a.isEnabled()) << "an entry of another copy counts";
    EXPECT_TRUE(a.setEnabled(false).isEmpty());
    EXPECT_FALSE(a.isEnabled());
    platform::setExecutablePath({});
}

// Openers that split the Exec line themselves (xdg-open without a desktop's helper) keep
// quotes as part of the program's name: a path is quoted only when the format needs it.
TEST(AutoStart, DesktopExecFormQuotesOnlyWhatNeedsIt)
{
    struct Row {
        const char* path;
        const char* exec;
    };
    // Blanks, quotes, brackets and ~ call for surrounding quotes, while a percent sign is only
    // doubled. In the file, $ gets two backslashes and a backslash becomes four, since escaping
    // applies once for the quotes and again for the string value.
    const Row rows[] = {
        {"/usr/bin/orvanta_app", "/usr/bin/orvanta_app"},
        {"/opt/Quvio桌面/orvanta_app", "/opt/Quvio桌面/orvanta_app"},
        {"/opt/50%/app", "/opt/50%%/app"},
        {"/opt/my app/run", "\"/opt/my app/run\""},
        {"/opt/a$b", "\"/opt/a\\\\$b\""},
        {"/opt/a\"b", "\"/opt/a\\\\\"b\""},
        {"/opt/a\\b", "\"/opt/a\\\\\\\\b\""},
        {"/opt/it's/app", "\"/opt/it's/app\""},
        {"/opt/(x)/app", "\"/opt/(x)/app\""},
        {"/opt/~/app", "\"/opt/~/app\""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(platform::desktopExecQuote(QString::fromUtf8(r.path)), QString::fromUtf8(r.exec));
    }
}

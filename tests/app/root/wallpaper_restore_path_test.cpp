// The restore program finds the user's picture where the app saves it.
#include "app/wallpaper/winwallpapermag.h"
#include "platform/desktop/desktopbasics.h"
#include "reverto/linuxhost.h"

#include "testenv.h"

#include <gtest/gtest.h>

TEST(WallpaperRestorePath, TheRestoreProgramLooksWhereTheAppSavesThePicture)
{
    testkit::ScopedTestDirs dirs;
    const QString app = WinWallpaperMag::instance().getTargetPath();
    const QString support = platform::desktop::DesktopShellFolders().roamingAppData();
    const auto restore = reverto::savedWallpaperFile(std::filesystem::path(support.toStdString()));
    EXPECT_EQ(app.toStdString(), restore.string());
}

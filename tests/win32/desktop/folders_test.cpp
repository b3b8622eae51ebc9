// The shell's folders: the support folder under roaming AppData, the temporary folder, the cache.
#include "platform/win32/folders.h"
#include "win32/support/win32testkit.h"

#include <shlobj.h>

namespace {

// Checks the shell folder core against paths the tests work out for themselves with
// SHGetFolderPathW. Using the core is also expected to leave the folders on disk, so each test
// notes beforehand whether com.quvio was there and removes the tree at the end only if it was not.
TEST(ShellFolderCore, SupportFolderIsUnderRoamingAppDataAndExists)
{
    wchar_t appData[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)));
    const std::u16string root = win32::narrow16(appData);
    // Must be asked before the core is used: afterwards the folder exists either way, and the
    // cleanup could not tell a profile's own data from what the test made.
    const bool had = win32test::folderExists(root + u"\\com.quvio");

    win32::ShellFolderCore folders;
    EXPECT_EQ(folders.roamingAppData(), root + u"\\com.quvio\\Quvio");
    EXPECT_TRUE(win32test::folderExists(root + u"\\com.quvio\\Quvio"));
    if (!had)
        win32test::removeTree(root + u"\\com.quvio");
}

TEST(ShellFolderCore, TemporaryAndCacheFoldersExist)
{
    win32::ShellFolderCore folders;
    const std::u16string temp = folders.temp();
    ASSERT_FALSE(temp.empty());
    EXPECT_NE(temp.back(), u'\\');
    EXPECT_TRUE(win32test::folderExists(temp));

    wchar_t local[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local)));
    const bool had = win32test::folderExists(win32::narrow16(local) + u"\\com.quvio");
    EXPECT_EQ(folders.cache(), win32::narrow16(local) + u"\\com.quvio\\Quvio\\cache");
    EXPECT_TRUE(win32test::folderExists(folders.cache()));
    if (!had)
        win32test::removeTree(win32::narrow16(local) + u"\\com.quvio");
}

} // namespace

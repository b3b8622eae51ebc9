// The wallpaper through SystemParametersInfoW, both roads, and where Windows keeps pictures.
#include "platform/native/cores.h"
#include "platform/native/registrystore.h"
#include "platform/win32/registry.h"
#include "platform/win32/wallpaper.h"
#include "win32/support/win32testkit.h"

namespace {

// A 4 x 4 24-bit picture.
std::vector<std::uint8_t> bmp4x4()
{
    // Sets a small generated picture as the session's real wallpaper and reads it back through the
    // system call and the registry. The second constructor argument of SpiWallpaper picks the
    // road: true takes the Windows 7 one, which may set a copy from the temporary folder, and
    // false sets the path it is given. TempOnly tells the wallpaper core where that temporary
    // folder is, and the fixture carries the user's wallpaper over each test. The last test sets
    // nothing and only checks the list of places to search.
    std::vector<std::uint8_t> b(54 + 48, 0);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        // Lowest byte first, as BMP headers store numbers: a value of 54 at offset 10 gives the
        // bytes 54, 0, 0, 0.
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    // The pixels start after the 14-byte file header and the 40-byte info header, 14 + 40 = 54. A
    // row is 4 x 3 = 12 bytes, already a multiple of four, so it needs no padding and the four
    // rows take 48.
    put32(10, 54);
    put32(14, 40);
    put32(18, 4);
    put32(22, 4);
    b[26] = 1;
    b[28] = 24;
    put32(34, 48);
    // The cast keeps the low byte, so the pattern wraps: the first pixel byte is 54 x 5 = 270,
    // stored as 14.
    for (std::size_t i = 54; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(i * 5);
    return b;
}

// A folder core that knows one folder. The other two answer empty, so a test controls where a
// temporary copy lands without touching the profile's own folders.
class TempOnly final : public native::FolderCore {
public:
    explicit TempOnly(std::u16string temp) : m_temp(std::move(temp)) {}
    std::u16string roamingAppData() const override { return {}; }
    std::u16string temp() const override { return m_temp; }
    std::u16string cache() const override { return {}; }

private:
    std::u16string m_temp;
};

// Counts the directory entries that match a wildcard pattern; a search that cannot start, as when
// nothing matches, counts as 0.
int countFiles(const std::u16string& pattern)
{
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(win32::wide(pattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int n = 0;
    // FindFirstFileW has already delivered the first match, so it is counted before the next one
    // is asked for.
    do {
        ++n;
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return n;
}

// Puts back the desktop's wallpaper and its registry record.
class WallpaperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedRecord = m_reg.value(u"Control Panel\\Desktop", u"Wallpaper");
        // Zeroed, so a failed query leaves an empty path and not stray characters.
        wchar_t buffer[MAX_PATH] = {};
        SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, buffer, 0);
        m_savedPath = buffer;
    }
    void TearDown() override
    {
        // The system call comes before the registry record: SPIF_UPDATEINIFILE makes it write the
        // user profile too, which would overwrite a record restored earlier.
        SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, m_savedPath.data(), SPIF_UPDATEINIFILE);
        if (m_savedRecord)
            m_reg.setValue(u"Control Panel\\Desktop", u"Wallpaper", *m_savedRecord);
        else
            m_reg.removeValue(u"Control Panel\\Desktop", u"Wallpaper");
    }
    win32::HkcuRegistry m_reg;
    win32test::ScopedFolder m_folder;

private:
    // Empty when the Wallpaper value was absent; TearDown then deletes the value instead of
    // writing an empty one.
    std::optional<native::RegValue> m_savedRecord;
    std::wstring m_savedPath;
};

TEST_F(WallpaperTest, MissingOrEmptyFileIsRefusedBeforeTheSystemIsAsked)
{
    TempOnly folders(m_folder.path());
    win32::SpiWallpaper wallpaper(folders, false);
    // The comparison at the end shows that neither refusal changed the wallpaper, which the two
    // false results alone would not prove.
    const std::u16string before = wallpaper.currentWallpaper();
    EXPECT_FALSE(wallpaper.setWallpaper(m_folder.path() + u"\\missing.bmp"));
    ASSERT_TRUE(win32test::writeFile(m_folder.path() + u"\\empty.bmp", {}));
    EXPECT_FALSE(wallpaper.setWallpaper(m_folder.path() + u"\\empty.bmp"));
    EXPECT_EQ(wallpaper.currentWallpaper(), before);
}

TEST_F(WallpaperTest, SetPictureReadsBackThroughTheSystemAndTheRegistry)
{
    TempOnly folders(m_folder.path());
    win32::SpiWallpaper wallpaper(folders, false);
    const std::u16string picture = m_folder.path() + u"\\pic.bmp";
    ASSERT_TRUE(win32test::writeFile(picture, bmp4x4()));
    ASSERT_TRUE(wallpaper.setWallpaper(picture));
    EXPECT_EQ(wallpaper.currentWallpaper(), picture);
    // The registry is read apart from the wallpaper core, so a core that merely remembered its
    // last path would not pass.
    EXPECT_EQ(m_reg.stringValue(u"Control Panel\\Desktop", u"Wallpaper"), picture);
}

TEST_F(WallpaperTest, Windows7RoadCopiesAChinesePathToOneReusedFile)
{
    // Kept apart from m_folder, which holds the source picture, so the count below sees nothing
    // but the copies made by the core.
    win32test::ScopedFolder temp(u"wallpaper-temp");
    TempOnly folders(temp.path());
    win32::SpiWallpaper wallpaper(folders, true);
    const std::u16string chineseFolder = m_folder.path() + u"\\壁纸";
    ASSERT_TRUE(CreateDirectoryW(win32::wide(chineseFolder).c_str(), nullptr));
    const std::u16string picture = chineseFolder + u"\\图.bmp";
    ASSERT_TRUE(win32test::writeFile(picture, bmp4x4()));

    ASSERT_TRUE(wallpaper.setWallpaper(picture));
    EXPECT_EQ(wallpaper.lastSetPath(), temp.path() + u"\\wallpaper_temp.bmp");
    EXPECT_EQ(wallpaper.lastBroadcasts(), 2) << "both bounded broadcasts return";
    // The same picture again: the second set has to reuse the name of the first copy and replace
    // it, or copies would pile up with each change.
    ASSERT_TRUE(wallpaper.setWallpaper(picture));
    EXPECT_EQ(countFiles(temp.path() + u"\\wallpaper_temp*"), 1) << "two sets leave one copy";
    EXPECT_EQ(wallpaper.currentWallpaper(), temp.path() + u"\\wallpaper_temp.bmp");
}

// A path outside ASCII is not enough to cause a copy: the one with é is set as it stands, and the
// temporary folder stays without a wallpaper_temp file.
TEST_F(WallpaperTest, Windows7RoadSetsOtherNonAsciiPathsByTheirUtf16Path)
{
    win32test::ScopedFolder temp(u"wallpaper-temp");
    TempOnly folders(temp.path());
    win32::SpiWallpaper wallpaper(folders, true);
    const std::u16string cafe = m_folder.path() + u"\\Café";
    ASSERT_TRUE(CreateDirectoryW(win32::wide(cafe).c_str(), nullptr));
    const std::u16string picture = cafe + u"\\pic.bmp";
    ASSERT_TRUE(win32test::writeFile(picture, bmp4x4()));
    ASSERT_TRUE(wallpaper.setWallpaper(picture));
    EXPECT_EQ(wallpaper.lastSetPath(), picture);
    EXPECT_EQ(wallpaper.currentWallpaper(), picture);
    EXPECT_EQ(countFiles(temp.path() + u"\\wallpaper_temp*"), 0);
}

TEST(WallpaperPlaces, ThemesCandidatesLieUnderThePrefixsAppData)
{
    // The expected paths are built from APPDATA and WINDIR, so a folder core that answers empty to
    // everything is enough here.
    TempOnly folders(u"");
    win32::SpiWallpaper wallpaper(folders, false);
    wchar_t appData[32768] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appData, 32768), 0u);
    const std::u16string themes = win32::narrow16(appData) + u"\\Microsoft\\Windows\\Themes";
    const auto places = wallpaper.searchPlaces();
    // The order counts as well as the number: entries 0 and 1 lie in the Themes folder itself,
    // entry 25 is under CachedFiles, and entry 74 is the last.
    ASSERT_EQ(places.cachedCopies.size(), 75u);
    EXPECT_EQ(places.cachedCopies[0], themes + u"\\TranscodedWallpaper");
    EXPECT_EQ(places.cachedCopies[1], themes + u"\\TranscodedWallpaper.jpg");
    EXPECT_EQ(places.cachedCopies[25], themes + u"\\CachedFiles\\TranscodedWallpaper");
    EXPECT_EQ(places.cachedCopies[74], themes + u"\\RoamedThemeFiles\\DesktopBackground\\Transcoded_003.png");
    wchar_t windir[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"WINDIR", windir, MAX_PATH), 0u);
    EXPECT_EQ(places.defaultFolder, win32::narrow16(windir) + u"\\Web\\Wallpaper\\Windows");
    EXPECT_EQ(places.defaultPictures.front(), places.defaultFolder + u"\\img19.png");
}

} // namespace

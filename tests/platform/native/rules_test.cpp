// The rules the Linux and the Win32 backends share: text, keys, the Run value, the scheme
// rows and the wallpaper's places and Windows 7 paths.
#include "platform/native/autostartrule.h"
#include "platform/native/cores.h"
#include "platform/native/registrystore.h"
#include "platform/native/schemerows.h"
#include "platform/native/text.h"
#include "platform/native/wallpaperrules.h"

#include <gtest/gtest.h>

namespace {

TEST(NativeText, Utf8RefusesUnpairedSurrogatesAndKeepsPairs)
{
    EXPECT_EQ(native::utf8FromUtf16(u"墙纸.png"), std::string("\xE5\xA2\x99\xE7\xBA\xB8.png"));
    EXPECT_EQ(native::utf8FromUtf16(u"\U0001F600"), std::string("\xF0\x9F\x98\x80"));
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(native::utf8FromUtf16(lone), std::nullopt);
    // The other half of the rule: a low surrogate with no high one before it makes the whole
    // conversion fail, and nothing is returned for the "a" in front.
    const char16_t trailing[] = {u'a', 0xDC00, 0};
    EXPECT_EQ(native::utf8FromUtf16(trailing), std::nullopt);
    EXPECT_EQ(native::utf16FromUtf8("\xF0\x9F\x98\x80 \xE4\xB8\xAD"), u"\U0001F600 中");
    // Unlike the other direction, bad bytes are replaced and the rest is kept. FF gives one
    // U+FFFD, and the cut-off E4 B8, two bytes of a three-byte character, gives one for each byte.
    // The literal is split after \xFF because a following b would be read as another hex digit.
    EXPECT_EQ(native::utf16FromUtf8("a\xFF" "b\xE4\xB8"), u"a\uFFFDb\uFFFD\uFFFD");
}

struct KeyRow {
    const char* name;
    std::u16string in;
    std::u16string out;
};
void PrintTo(const KeyRow& row, std::ostream* os) { *os << row.name; }

class NormalizeKey : public ::testing::TestWithParam<KeyRow> {};

TEST_P(NormalizeKey, Row) { EXPECT_EQ(native::normalizeKey(GetParam().in), GetParam().out); }

// Both slash kinds separate parts, runs of them collapse to one backslash, and those at either end
// go. A key of separators alone therefore becomes empty. Blanks belong to the names and are not
// trimmed.
INSTANTIATE_TEST_SUITE_P(Rows, NormalizeKey, ::testing::Values(
    KeyRow{"Plain", u"Control Panel\\Desktop", u"Control Panel\\Desktop"},
    KeyRow{"LeadingDoubledTrailing", u"\\Control Panel\\\\Desktop\\", u"Control Panel\\Desktop"},
    KeyRow{"ForwardSlashes", u"Control Panel/Desktop/", u"Control Panel\\Desktop"},
    KeyRow{"OnlySeparators", u"\\/\\", u""},
    KeyRow{"BlanksStay", u" a \\ b ", u" a \\ b "}),
    [](const auto& info) { return std::string(info.param.name); });

// Case and a closing backslash on the parent make no difference. The match must end at a
// separator: A\BC begins with the letters of a\b but is a sibling, and the shorter A is above a\b,
// not under it.
TEST(NativeKeys, UnderMeansTheKeyOrBelowIt)
{
    EXPECT_TRUE(native::keyIsUnder(u"A\\B\\C", u"a\\b"));
    EXPECT_TRUE(native::keyIsUnder(u"A\\B", u"a\\b\\"));
    EXPECT_FALSE(native::keyIsUnder(u"A\\BC", u"a\\b"));
    EXPECT_FALSE(native::keyIsUnder(u"A", u"a\\b"));
}

TEST(RunRule, PathIsQuotedSoABlankCannotStartAnotherProgram)
{
    EXPECT_EQ(native::runValueData(u"C:\\Program Files\\Orvanta\\orvanta.exe"),
              u"\"C:\\Program Files\\Orvanta\\orvanta.exe\"");
    native::MemoryRegistryStore reg;
    // With an empty path the call returns its message and must leave the store untouched, or the
    // Run value would hold a pair of quotes around nothing.
    EXPECT_EQ(native::setRunEnabled(reg, u"", true), u"获取可执行文件路径失败");
    EXPECT_FALSE(native::isRunEnabled(reg));
}

TEST(SchemeRows, ThreeRowsAndTheirRegArguments)
{
    const auto rows = native::schemeRows(u"C:\\Apps\\x.exe");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].key, u"HKEY_CURRENT_USER\\Software\\Classes\\quviodesktop");
    EXPECT_EQ(rows[0].data, u"URL:quviodesktop Protocol");
    EXPECT_EQ(rows[1].name, u"URL Protocol");
    EXPECT_EQ(rows[1].data, u"");
    EXPECT_EQ(rows[2].key, u"HKEY_CURRENT_USER\\Software\\Classes\\quviodesktop\\shell\\open\\command");
    // The command puts the program and %1 each in quotes of their own, so a blank in either does
    // not split it. The backslashes of the path are expected doubled in the data.
    EXPECT_EQ(rows[2].data, u"\"C:\\\\Apps\\\\x.exe\" \"%1\"");
    // The scheme key's own unnamed value is written with /ve, while a named value takes /v and its
    // name. The closing /f makes reg overwrite without asking, as there is nobody to answer a
    // prompt.
    EXPECT_EQ(native::regAddArguments(rows[0]),
              (std::vector<std::u16string>{u"add", rows[0].key, u"/ve", u"/t", u"REG_SZ", u"/d",
                                           u"URL:quviodesktop Protocol", u"/f"}));
    // The empty data must stay in the list as an argument of its own. Dropped, it would leave /d
    // to take /f as its data.
    EXPECT_EQ(native::regAddArguments(rows[1]),
              (std::vector<std::u16string>{u"add", rows[1].key, u"/v", u"URL Protocol", u"/t", u"REG_SZ", u"/d", u"", u"/f"}));
}

TEST(SupportFolder, RoamingAppDataPlusTheAppsFolder)
{
    // The closing backslash of the input must not give a doubled one in the result.
    EXPECT_EQ(native::supportFolderUnder(u"C:\\Users\\u\\AppData\\Roaming\\"), u"C:\\Users\\u\\AppData\\Roaming\\com.quvio\\Quvio");
    EXPECT_EQ(native::supportFolderUnder(u""), u"") << "no look-up, no folder: never the current drive";
}

TEST(WallpaperRules, ThemesCandidatesInSearchOrder)
{
    const auto all = native::themesCandidates(u"C:\\AppData\\");
    // The 75 entries are three folders of 25: Themes starts at 0, CachedFiles at 25 and
    // DesktopBackground at 50. Within a folder the first name takes five entries, the bare name at
    // 0 up to .png at 4, and the next name starts at 5.
    ASSERT_EQ(all.size(), 75u);
    EXPECT_EQ(all[0], u"C:\\AppData\\Microsoft\\Windows\\Themes\\TranscodedWallpaper");
    EXPECT_EQ(all[4], u"C:\\AppData\\Microsoft\\Windows\\Themes\\TranscodedWallpaper.png");
    EXPECT_EQ(all[5], u"C:\\AppData\\Microsoft\\Windows\\Themes\\Transcoded_000");
    EXPECT_EQ(all[25], u"C:\\AppData\\Microsoft\\Windows\\Themes\\CachedFiles\\TranscodedWallpaper");
    EXPECT_EQ(all[50], u"C:\\AppData\\Microsoft\\Windows\\Themes\\RoamedThemeFiles\\DesktopBackground\\TranscodedWallpaper");
    // Without an application data folder there are no candidates, rather than paths that start at
    // the root.
    EXPECT_TRUE(native::themesCandidates(u"").empty());

    // The empty second argument is the Windows folder, which then falls back to C:\Windows. The
    // order of the pictures matters to a search that takes the first hit: both .png names come
    // before the .jpg ones, and img19 before img0.
    const auto places = native::wallpaperPlaces(u"C:\\AppData", u"");
    EXPECT_EQ(places.defaultFolder, u"C:\\Windows\\Web\\Wallpaper\\Windows");
    EXPECT_EQ(places.defaultPictures, (std::vector<std::u16string>{
        u"C:\\Windows\\Web\\Wallpaper\\Windows\\img19.png", u"C:\\Windows\\Web\\Wallpaper\\Windows\\img0.png",
        u"C:\\Windows\\Web\\Wallpaper\\Windows\\img19.jpg", u"C:\\Windows\\Web\\Wallpaper\\Windows\\img0.jpg"}));
    EXPECT_EQ(native::defaultWallpaperFolder(u"D:\\WINNT"), u"D:\\WINNT\\Web\\Wallpaper\\Windows");
}

struct Win7Row {
    const char* name;
    std::u16string path;
    // Also the input for the two fields below, which are worked out from the normalized path and
    // not from the raw one.
    std::u16string normalized;
    bool chinese;
    std::u16string copy;
};
void PrintTo(const Win7Row& row, std::ostream* os) { *os << row.name; }

class Win7Paths : public ::testing::TestWithParam<Win7Row> {};

TEST_P(Win7Paths, Row)
{
    const Win7Row& row = GetParam();
    // The second argument is the folder that relative paths are put under: pics/a.png becomes
    // C:\work\pics\a.png. A path with a drive letter only has its slashes turned.
    const std::u16string normalized = native::normalizePathForWin7(row.path, u"C:\\work");
    EXPECT_EQ(normalized, row.normalized);
    EXPECT_EQ(native::hasChineseCharacter(normalized), row.chinese);
    // The copy's path is worked out for rows without Chinese characters too, since the function
    // itself does not look for them.
    EXPECT_EQ(native::win7TempCopyPath(u"C:\\Temp\\", normalized), row.copy);
}

// The copy has a fixed ASCII name and keeps only what follows the last dot. With no dot the whole
// file name is taken, so picture gives wallpaper_temp.picture. The characters that count as
// Chinese run from U+4E00 to U+9FFF; the neighbours U+4DFF and U+A000 do not count, nor does an
// accented é.
INSTANTIATE_TEST_SUITE_P(Rows, Win7Paths, ::testing::Values(
    Win7Row{"ChineseFolderWithSlashes", u"D:/壁纸/日历.jpg", u"D:\\壁纸\\日历.jpg", true, u"C:\\Temp\\wallpaper_temp.jpg"},
    Win7Row{"RelativeGoesUnderTheWorkingFolder", u"pics/a.png", u"C:\\work\\pics\\a.png", false, u"C:\\Temp\\wallpaper_temp.png"},
    Win7Row{"DriveLetterOnlySeparatorsChange", u"E:\\x/y.bmp", u"E:\\x\\y.bmp", false, u"C:\\Temp\\wallpaper_temp.bmp"},
    Win7Row{"NoDotTakesTheWholeName", u"D:\\壁纸\\picture", u"D:\\壁纸\\picture", true, u"C:\\Temp\\wallpaper_temp.picture"},
    Win7Row{"AccentsAreNotChinese", u"D:\\Café\\a.jpg", u"D:\\Café\\a.jpg", false, u"C:\\Temp\\wallpaper_temp.jpg"},
    Win7Row{"EdgesOfTheRange", u"D:\\\u9FFF\u4E00.jpg", u"D:\\\u9FFF\u4E00.jpg", true, u"C:\\Temp\\wallpaper_temp.jpg"},
    Win7Row{"JustOutsideTheRange", u"D:\\\u4DFF\uA000.jpg", u"D:\\\u4DFF\uA000.jpg", false, u"C:\\Temp\\wallpaper_temp.jpg"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

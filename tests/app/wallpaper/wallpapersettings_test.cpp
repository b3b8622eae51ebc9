/*
 * Checks how the wallpaper settings pick a size class and font range from the screen width, and
 * how colours, opacities and the font size pass through the local key-value store. A test writes
 * raw values with LocalStorageUtil, calls loadSavedSettings and compares the model, or saves a
 * model and reads the keys back. The store is static and shared, so cases that run on it within
 * one test have to clear its keys in between. Bad or missing values are expected to end in a
 * usable model, not in an error.
 */
#include "wallpapertestkit.h"

namespace {

using app::ScreenResolutionClass;
using app::WallPaperSettingMag;
using app::WallpaperSetModel;
using corekit::LocalStorageUtil;

struct ClassRow {
    const char* name;
    double width;
    ScreenResolutionClass cls;
    int defaultSize;
    double minSize;
    double maxSize;
};

// GoogleTest finds this through argument-dependent lookup, so a failure prints the row's name
// instead of its raw bytes.
void PrintTo(const ClassRow& r, std::ostream* os) { *os << r.name; }

class ScreenClassTable : public wallpapertest::WallpaperTest, public ::testing::WithParamInterface<ClassRow> {};

TEST_P(ScreenClassTable, WidthPicksClassRangeAndDefaultSize)
{
    const ClassRow& r = GetParam();
    // The width is a double, so 1919 gives a height of 1079.4375 with nothing cut off. The
    // expected class follows from the width alone.
    WallPaperSettingMag mag(r.width, r.width * 9 / 16);
    EXPECT_EQ(mag.resolutionClass, r.cls);
    EXPECT_EQ(mag.minFontSize, r.minSize);
    EXPECT_EQ(mag.maxFontSize, r.maxSize);
    EXPECT_EQ(mag.currentFontSize, r.defaultSize);
    // None of the setting keys has been written here, so each field has to come from its fallback.
    const WallpaperSetModel loaded = mag.loadSavedSettings();
    EXPECT_EQ(loaded, (WallpaperSetModel{QColor::fromRgba(0xFFFFFFFF), QColor::fromRgba(0xFFF58018),
                                         QColor::fromRgba(0xFFFFFFFF), QColor::fromRgba(0xFFFFFFFF), 0.8, 0.2,
                                         r.defaultSize}));
}

// The widths stand in pairs on both sides of a threshold, such as 1919 and 1920, so a comparison
// that slips from >= to > fails the upper one.
INSTANTIATE_TEST_SUITE_P(
    Widths, ScreenClassTable,
    ::testing::Values(ClassRow{"w1919", 1919, ScreenResolutionClass::standard, 14, 10, 26},
                      ClassRow{"w1920", 1920, ScreenResolutionClass::small1920, 15, 11, 28},
                      ClassRow{"w2559", 2559, ScreenResolutionClass::small1920, 15, 11, 28},
                      ClassRow{"w2560", 2560, ScreenResolutionClass::high2560, 22, 12, 44},
                      ClassRow{"w3199", 3199, ScreenResolutionClass::high2560, 22, 12, 44},
                      ClassRow{"w3200", 3200, ScreenResolutionClass::ultraWide3200, 24, 13, 47},
                      ClassRow{"w3839", 3839, ScreenResolutionClass::ultraWide3200, 24, 13, 47},
                      ClassRow{"w3840", 3840, ScreenResolutionClass::ultra4k, 25, 14, 50}),
    [](const auto& info) { return std::string(info.param.name); });

using WallpaperSettingsTest = wallpapertest::WallpaperTest;

TEST_F(WallpaperSettingsTest, ClassTextFormNamesTheValue)
{
    EXPECT_EQ(app::screenResolutionClassText(ScreenResolutionClass::ultraWide3200),
              QStringLiteral("ScreenResolutionClass.ultraWide3200"));
    EXPECT_EQ(app::screenResolutionClassText(ScreenResolutionClass::standard),
              QStringLiteral("ScreenResolutionClass.standard"));
}

TEST_F(WallpaperSettingsTest, ColourTextsReadAndWrite)
{
    struct Row {
        const char* text;
        QRgb colour;
    };
    // The hash is optional and alpha is filled up to FF. Text that is not hex gives opaque white,
    // not an invalid colour.
    for (const Row& r : {Row{"#00FF00", 0xFF00FF00}, Row{"00ff00", 0xFF00FF00}, Row{"zz", 0xFFFFFFFF},
                         Row{"F58018", 0xFFF58018}}) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(WallPaperSettingMag::_hexToColor(QString::fromLatin1(r.text)).rgba(), r.colour);
    }
    EXPECT_EQ(WallPaperSettingMag::_colorToHex(QColor::fromRgba(0xFFF58018)), QStringLiteral("F58018"));
    // A lone blue of 0x0A must keep its leading zeros, or the text would no longer be six digits
    // long.
    EXPECT_EQ(WallPaperSettingMag::_colorToHex(QColor::fromRgba(0xFF00000A)), QStringLiteral("00000A"));

    WallPaperSettingMag mag(1920, 1080);
    LocalStorageUtil::setData(QStringLiteral("titleColor"), "#00FF00");
    LocalStorageUtil::setData(QStringLiteral("bodyColor"), "zz");
    const WallpaperSetModel m = mag.loadSavedSettings();
    EXPECT_EQ(m.titleColor.rgba(), 0xFF00FF00u);
    EXPECT_EQ(m.bodyColor.rgba(), 0xFFFFFFFFu);

    WallpaperSetModel saved = mag.defaultSettings();
    mag.saveSettings(saved);
    EXPECT_EQ(LocalStorageUtil::getData(QStringLiteral("timeColor")), ordered_json("F58018"));
    EXPECT_EQ(LocalStorageUtil::getData(QStringLiteral("titleColor")), ordered_json("FFFFFF"));
}

TEST_F(WallpaperSettingsTest, OpacitiesAreHeldToZeroOneOnLoadAndSave)
{
    WallPaperSettingMag mag(1920, 1080);
    LocalStorageUtil::setData(QStringLiteral("fontTransparency"), 1.7);
    LocalStorageUtil::setData(QStringLiteral("backgroundTransparency"), -0.3);
    WallpaperSetModel m = mag.loadSavedSettings();
    EXPECT_EQ(m.fontTransparency, 1.0);
    EXPECT_EQ(m.backgroundTransparency, 0.0);

    // Each field now goes to the other bound. These are plain assignments, so saveSettings has to
    // cut the values itself before they reach the store.
    m.fontTransparency = -0.3;
    m.backgroundTransparency = 1.7;
    mag.saveSettings(m);
    EXPECT_EQ(LocalStorageUtil::getDouble(QStringLiteral("fontTransparency")), 0.0);
    EXPECT_EQ(LocalStorageUtil::getDouble(QStringLiteral("backgroundTransparency")), 1.0);
}

TEST_F(WallpaperSettingsTest, UserFontSizeCountsOnlyWithItsFlag)
{
    // The optionals let a row leave a key unwritten, which is a different case from writing false.
    struct Row {
        const char* name;
        double width;
        std::optional<double> stored;
        std::optional<bool> flag;
        int expected;
    };
    // With the flag on, 30 stays 30 at width 1600 although that class ends at 26. A missing size
    // gives a fixed 14, not the 25 of the 3840 class, and 17.9 is cut to 17, not rounded to 18.
    const Row rows[] = {
        {"flag absent: class default", 1920, 30, std::nullopt, 15},
        {"flag off: class default", 1920, 30, false, 15},
        {"flag on: beyond the standard range", 1600, 30, true, 30},
        {"flag on, no size: 14", 3840, std::nullopt, true, 14},
        {"flag on, cut to whole", 1920, 17.9, true, 17},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WallPaperSettingMag mag(r.width, 1080);
        // Without this the fourth row would still find the 30 stored by the third and would not
        // reach 14.
        mag.clearSavedSettings();
        if (r.stored)
            LocalStorageUtil::setData(QStringLiteral("wallpaperUserFontSize"), *r.stored);
        if (r.flag)
            mag.setUserDefinedFontSize(*r.flag);
        EXPECT_EQ(mag.loadSavedSettings().fontSize, r.expected);
        EXPECT_EQ(mag.currentFontSize, r.expected);
    }
}

TEST_F(WallpaperSettingsTest, ClearingThenSavingDefaultsBringsBackTheSevenKeysOnly)
{
    WallPaperSettingMag mag(2560, 1440);
    // This writes the eighth key, which saveSettings leaves alone, so the loop below can show that
    // clearing removes it too.
    mag.setUserDefinedFontSize(true);
    mag.saveSettings(mag.defaultSettings());
    mag.clearSavedSettings();
    for (const char* key : {"titleColor", "timeColor", "dateColor", "bodyColor", "fontTransparency",
                            "backgroundTransparency", "wallpaperUserFontSize", "wallpaperFontSizeUserSet"})
        EXPECT_FALSE(LocalStorageUtil::store().contains(QString::fromLatin1(key))) << key;

    mag.saveSettings(mag.defaultSettings());
    const ordered_json all = LocalStorageUtil::store().all();
    EXPECT_EQ(all.value("titleColor", ""), "FFFFFF");
    EXPECT_EQ(all.value("timeColor", ""), "F58018");
    EXPECT_EQ(all.value("dateColor", ""), "FFFFFF");
    EXPECT_EQ(all.value("bodyColor", ""), "FFFFFF");
    EXPECT_EQ(all.value("fontTransparency", 0.0), 0.8);
    EXPECT_EQ(all.value("backgroundTransparency", 0.0), 0.2);
    ASSERT_TRUE(all.contains("wallpaperUserFontSize"));
    // get<double> would also convert a stored integer, so the type is checked on its own: the
    // whole size 22 has to be written as 22.0.
    EXPECT_TRUE(all["wallpaperUserFontSize"].is_number_float());
    EXPECT_EQ(all["wallpaperUserFontSize"].get<double>(), 22.0);
    EXPECT_FALSE(all.contains("wallpaperFontSizeUserSet"));
}

} // namespace

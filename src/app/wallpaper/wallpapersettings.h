#pragma once

#include <QColor>
#include <QString>

namespace app {

// The primary screen's size class, by its physical width; it picks the font-size range and
// the layout's spacings.
enum class ScreenResolutionClass { standard, small1920, high2560, ultraWide3200, ultra4k };

// "ultra4k", and "ScreenResolutionClass.ultra4k" for log lines.
[[nodiscard]] QString screenResolutionClassName(ScreenResolutionClass c);
[[nodiscard]] QString screenResolutionClassText(ScreenResolutionClass c);

// The wallpaper's look as the user set it; a fresh value on every load.
struct WallpaperSetModel {
    QColor titleColor = QColor::fromRgba(0xFFFFFFFF);
    QColor timeColor = QColor::fromRgba(0xFFF58018);
    QColor dateColor = QColor::fromRgba(0xFFFFFFFF);
    QColor bodyColor = QColor::fromRgba(0xFFFFFFFF);
    double fontTransparency = 0.8;       // an opacity, 0..1
    double backgroundTransparency = 0.2; // an opacity, 0..1
    int fontSize = 14;                   // in image pixels

    friend bool operator==(const WallpaperSetModel&, const WallpaperSetModel&) = default;
};

// Keeps the look in the settings store, which holds the only copy: nothing is cached between
// reads, so painters load it afresh each time they draw.
class WallPaperSettingMag {
public:
    static constexpr const char* kTitleColor = "titleColor";
    static constexpr const char* kTimeColor = "timeColor";
    static constexpr const char* kDateColor = "dateColor";
    static constexpr const char* kBodyColor = "bodyColor";
    static constexpr const char* kFontTransparency = "fontTransparency";
    static constexpr const char* kBackgroundTransparency = "backgroundTransparency";
    static constexpr const char* kUserFontSize = "wallpaperUserFontSize";
    static constexpr const char* kFontSizeUserSet = "wallpaperFontSizeUserSet";
    static constexpr const char* kGlassBackground = "enableGlassBackground";
    static constexpr const char* kMotto = "enableMotto";

    // The one the app uses, classed by the primary screen when first asked for.
    static WallPaperSettingMag& instance();

    // Classed by the primary screen (ScreenInfo).
    WallPaperSettingMag();
    // Classed by the given physical screen size (tests, tools).
    WallPaperSettingMag(double physicalWidth, double physicalHeight);

    // Takes the screen class and font range from ScreenInfo and applies the defaults.
    void doSomething();

    [[nodiscard]] WallpaperSetModel defaultSettings();
    [[nodiscard]] WallpaperSetModel loadSavedSettings();
    void saveSettings(const WallpaperSetModel& model);
    void clearSavedSettings();
    [[nodiscard]] bool isUserDefinedFontSize() const;
    void setUserDefinedFontSize(bool userSet);

    // Colour text: six upper-case hex digits RRGGBB. Reading drops every "#", puts "FF" in
    // front and keeps the low 32 bits; a text that is not hex reads as white.
    [[nodiscard]] static QColor _hexToColor(const QString& text);
    [[nodiscard]] static QString _colorToHex(const QColor& colour);

    // The two appearance switches the settings view writes.
    [[nodiscard]] static bool glassBackgroundEnabled();
    [[nodiscard]] static bool mottoEnabled();

    double minFontSize = 10;
    double maxFontSize = 26;
    ScreenResolutionClass resolutionClass = ScreenResolutionClass::standard;
    int currentFontSize = 14;

private:
    void classify(double physicalWidth, double physicalHeight, double logicalWidth);
};

} // namespace app

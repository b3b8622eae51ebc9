/*
 * Picks a font-size range from the screen's physical width and moves the wallpaper's look between
 * the settings store and WallpaperSetModel values. Classifying sets the range, defaultSettings
 * derives a starting size from it, and loadSavedSettings lays the stored values over those
 * defaults. currentFontSize is shared state that both of these rewrite, so a load changes the
 * object as well as returning a model. saveSettings stores the font size, but a load uses it only
 * while the flag written by setUserDefinedFontSize is true.
 */
#include "app/wallpaper/wallpapersettings.h"

#include "app/core/windowplacement.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

using corekit::LocalStorageUtil;

QString settingKey(const char* key) { return QString::fromLatin1(key); }

struct ClassRow {
    double minWidth;
    ScreenResolutionClass cls;
    double minFont;
    double maxFont;
};

// Widest first: the first row the width reaches decides.
constexpr ClassRow kClassRows[] = {
    {3840, ScreenResolutionClass::ultra4k, 14, 50},
    {3200, ScreenResolutionClass::ultraWide3200, 13, 47},
    {2560, ScreenResolutionClass::high2560, 12, 44},
    {1920, ScreenResolutionClass::small1920, 11, 28},
};
// The minWidth here is not compared: classify starts from this row and keeps it when no other
// matches, so a width of 1366 gets the range 10 to 26.
constexpr ClassRow kStandardRow = {0, ScreenResolutionClass::standard, 10, 26};

double clampedOpacity(double v) { return std::clamp(v, 0.0, 1.0); }

// The fallback covers only a missing key. A stored text that is not hex comes back as white,
// because _hexToColor reports no failure.
QColor storedColour(const char* key, const QColor& fallback)
{
    const std::optional<QString> text = LocalStorageUtil::getString(settingKey(key));
    return text ? WallPaperSettingMag::_hexToColor(*text) : fallback;
}

// Clamps on reading too, so a stored 1.7 is used as 1.0. The fallback is returned as given.
double storedOpacity(const char* key, double fallback)
{
    const std::optional<double> v = LocalStorageUtil::getDouble(settingKey(key));
    return v ? clampedOpacity(*v) : fallback;
}

} // namespace

QString screenResolutionClassName(ScreenResolutionClass c)
{
    switch (c) {
    case ScreenResolutionClass::standard: return QStringLiteral("standard");
    case ScreenResolutionClass::small1920: return QStringLiteral("small1920");
    case ScreenResolutionClass::high2560: return QStringLiteral("high2560");
    case ScreenResolutionClass::ultraWide3200: return QStringLiteral("ultraWide3200");
    case ScreenResolutionClass::ultra4k: return QStringLiteral("ultra4k");
    }
    return QStringLiteral("standard");
}

QString screenResolutionClassText(ScreenResolutionClass c)
{
    return QStringLiteral("ScreenResolutionClass.") + screenResolutionClassName(c);
}

WallPaperSettingMag& WallPaperSettingMag::instance()
{
    // Built on the first call, which is when ScreenInfo is read. Later changes there count only
    // after doSomething runs again.
    static WallPaperSettingMag mag;
    return mag;
}

WallPaperSettingMag::WallPaperSettingMag() { doSomething(); }

WallPaperSettingMag::WallPaperSettingMag(double physicalWidth, double physicalHeight)
{
    // No window width is known here, so the physical one stands in. That affects only the log
    // line.
    classify(physicalWidth, physicalHeight, physicalWidth);
}

void WallPaperSettingMag::doSomething()
{
    classify(ScreenInfo::screenPhysicalWidth, ScreenInfo::screenPhysicalHeight, ScreenInfo::logicalWidth);
}

void WallPaperSettingMag::classify(double physicalWidth, double physicalHeight, double logicalWidth)
{
    corekit::LogUtils::i(QStringLiteral("屏幕物理分辨率: %1x%2")
                             .arg(static_cast<qint64>(physicalWidth))
                             .arg(static_cast<qint64>(physicalHeight)));
    ClassRow row = kStandardRow;
    // A width of 3440 fails 3840 but reaches 3200, so it becomes ultraWide3200. The height plays
    // no part.
    for (const ClassRow& r : kClassRows) {
        if (physicalWidth >= r.minWidth) {
            row = r;
            break;
        }
    }
    // The range must be in place before the closing defaultSettings call, which computes
    // currentFontSize from these fields.
    minFontSize = row.minFont;
    maxFontSize = row.maxFont;
    resolutionClass = row.cls;
    corekit::LogUtils::i(QStringLiteral("窗口逻辑宽度: %1, 屏幕物理宽度: %2, 字体范围: %3-%4, 分辨率等级: %5")
                             .arg(logicalWidth)
                             .arg(physicalWidth)
                             .arg(minFontSize)
                             .arg(maxFontSize)
                             .arg(screenResolutionClassName(resolutionClass)));
    (void)defaultSettings();
}

WallpaperSetModel WallPaperSettingMag::defaultSettings()
{
    const int lo = static_cast<int>(minFontSize);
    const int hi = static_cast<int>(maxFontSize);
    // Two fifths of the range's sum, truncated: 10 and 26 give 72 / 5 = 14.4, so 14; 14 and 50
    // give 128 / 5 = 25.6, so 25. The inner max keeps the upper bound from falling below the lower
    // one, which std::clamp requires and the public fields do not ensure.
    currentFontSize = std::clamp(static_cast<int>(2 * (minFontSize + maxFontSize) / 5), lo, std::max(lo, hi));
    WallpaperSetModel m;
    m.fontSize = currentFontSize;
    return m;
}

WallpaperSetModel WallPaperSettingMag::loadSavedSettings()
{
    // Also needed for its side effect: it resets currentFontSize to the class's size, which the
    // model receives below when the user has set none.
    const WallpaperSetModel defaults = defaultSettings();
    WallpaperSetModel m;
    m.titleColor = storedColour(kTitleColor, defaults.titleColor);
    m.timeColor = storedColour(kTimeColor, defaults.timeColor);
    m.dateColor = storedColour(kDateColor, defaults.dateColor);
    m.bodyColor = storedColour(kBodyColor, defaults.bodyColor);
    m.fontTransparency = storedOpacity(kFontTransparency, defaults.fontTransparency);
    m.backgroundTransparency = storedOpacity(kBackgroundTransparency, defaults.backgroundTransparency);
    if (isUserDefinedFontSize()) {
        // The user's own size wins over the class's range.
        const std::optional<double> size = LocalStorageUtil::getDouble(settingKey(kUserFontSize));
        // Fractions are cut, so 17.9 becomes 17. With the flag set but no finite number stored,
        // the size is 14, not the class's default.
        currentFontSize = size && std::isfinite(*size) ? static_cast<int>(std::trunc(*size)) : 14;
    }
    m.fontSize = currentFontSize;
    return m;
}

void WallPaperSettingMag::saveSettings(const WallpaperSetModel& model)
{
    // Alpha is dropped by the hex text, so a translucent colour loads back opaque.
    LocalStorageUtil::setData(settingKey(kTitleColor), corekit::toStd(_colorToHex(model.titleColor)));
    LocalStorageUtil::setData(settingKey(kTimeColor), corekit::toStd(_colorToHex(model.timeColor)));
    LocalStorageUtil::setData(settingKey(kDateColor), corekit::toStd(_colorToHex(model.dateColor)));
    LocalStorageUtil::setData(settingKey(kBodyColor), corekit::toStd(_colorToHex(model.bodyColor)));
    LocalStorageUtil::setData(settingKey(kFontTransparency), clampedOpacity(model.fontTransparency));
    LocalStorageUtil::setData(settingKey(kUserFontSize), static_cast<double>(model.fontSize));
    LocalStorageUtil::setData(settingKey(kBackgroundTransparency), clampedOpacity(model.backgroundTransparency));
}

void WallPaperSettingMag::clearSavedSettings()
{
    // The glass background and motto switches are not in this list, so they survive a clear.
    // currentFontSize also stays until the next load or defaults call.
    for (const char* key : {kTitleColor, kTimeColor, kDateColor, kBodyColor, kFontTransparency,
                            kBackgroundTransparency, kUserFontSize, kFontSizeUserSet})
        LocalStorageUtil::remove(settingKey(key));
}

bool WallPaperSettingMag::isUserDefinedFontSize() const
{
    return LocalStorageUtil::getBool(settingKey(kFontSizeUserSet)).value_or(false);
}

void WallPaperSettingMag::setUserDefinedFontSize(bool userSet)
{
    LocalStorageUtil::setData(settingKey(kFontSizeUserSet), userSet);
}

QColor WallPaperSettingMag::_hexToColor(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    bool ok = false;
    // "#F58018" becomes FFF58018, opaque. Eight digits keep their own alpha: 80F58018 becomes
    // FF80F58018, and the low 32 bits drop the added FF. More than 14 digits overflow 64 bits, so
    // ok is false and the result is white.
    const qulonglong value = (QStringLiteral("FF") + digits).toULongLong(&ok, 16);
    if (!ok)
        return QColor::fromRgba(0xFFFFFFFF);
    return QColor::fromRgba(static_cast<QRgb>(value & 0xFFFFFFFFull));
}

QString WallPaperSettingMag::_colorToHex(const QColor& colour)
{
    // The mask removes alpha and the padding keeps leading zeros, so a blue of 10 gives "00000A".
    return QStringLiteral("%1").arg(colour.rgba() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

bool WallPaperSettingMag::glassBackgroundEnabled()
{
    return LocalStorageUtil::getBool(settingKey(kGlassBackground)).value_or(false);
}

bool WallPaperSettingMag::mottoEnabled()
{
    return LocalStorageUtil::getBool(settingKey(kMotto)).value_or(false);
}

} // namespace app

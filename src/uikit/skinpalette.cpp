/*
 * Builds the light and dark colour tables and looks colours up by role. Each table is filled role
 * by role from fixed values, either as a full ARGB number or as a base colour plus an opacity.
 * fromIndex() picks the table for a skin index, and color() maps a stored role to the matching
 * member through the shared role list.
 */
#include "uikit/skinpalette.h"

#include <cmath>

namespace app {
namespace {

// fromRgba() keeps the alpha in the top byte; building a QColor straight from a QRgb would ignore
// it and make every colour opaque.
QColor argb(quint32 v) { return QColor::fromRgba(v); }

// A base colour with its alpha set to round(255 x opacity).
QColor withOpacity(quint32 rgb, double opacity)
{
    QColor c = QColor::fromRgba(rgb);
    // Replaces the alpha the base colour came with. Halves round away from zero: 0.5 gives 127.5
    // and so 128, one step above a literal written as 0x7F.
    c.setAlpha(static_cast<int>(std::lround(255.0 * opacity)));
    return c;
}

constexpr quint32 kBlack = 0xFF000000;
constexpr quint32 kWhite = 0xFFFFFFFF;

} // namespace

// A default QColor is invalid, so a role added to the list needs a value both here and in dark();
// a forgotten one stays invalid without a compile error.
SkinPalette SkinPalette::light()
{
    SkinPalette p;
    p.flat = withOpacity(kBlack, 0.5);
    p.onFlat = argb(0xFFFFFFFF);
    p.primary = argb(0xFF5A82E6);
    p.onPrimary = argb(0xFFFFFFFF);
    p.primaryLight = argb(0xFFF1F5FF);
    p.popUpColor = argb(0xFFFFFFFF);
    p.surface = argb(0xFFFFFFFF);
    // The onSurface roles are one black at falling alpha: 230 for High, 204 here, 127 for Low, 51
    // for Lower and 25 for Lowest. Being translucent, they pick up the tint of whatever they are
    // drawn on.
    p.onSurface = withOpacity(kBlack, 0.8);
    p.onSurfaceLow = argb(0x7F000000);
    p.onSurfaceHigh = withOpacity(kBlack, 0.9);
    p.surfaceLight = argb(0xFFF5F5F5);
    p.onSurfaceLower = argb(0x33000000);
    p.onSurfaceLowest = argb(0x19000000);
    p.hoverColor = argb(0xFFF5F5F5);
    p.onInputLow = argb(0x0A000000);
    p.outLine = withOpacity(kBlack, 0.1);
    p.important = argb(0xFFE14454);
    p.importantLight = argb(0xFFFFF4F4);
    p.onImportantLight = argb(0xFFD83A4A);
    p.switchOffColor = argb(0x14000000);
    p.leftPanelColor = argb(0xFFFAFCFD);
    p.topPanelColor = argb(0xFFF3F7FA);
    p.newShareColor1 = argb(0xFFF4F7FF);
    p.newShareColor2 = argb(0xFFFDFEFF);
    p.toast = argb(0xCC000000);
    p.ontoast = argb(0xFFFFFFFF);
    p.background = argb(0xFFF7F7F7);
    p.onBackgroundHigh = argb(0xE5000000);
    p.zviplight = argb(0xFFFFF8E8);
    p.onzviplight = argb(0xFF815723);
    p.pluslight = argb(0xFFDBFAFF);
    p.onpluslight = argb(0xFF137CA5);
    // Same RGB as the solid pair below, but at alpha 128, so the background shows through.
    p.plusGradLightStart = withOpacity(0xFFFFF8DA, 0.5);
    p.plusGradLightEnd = withOpacity(0xFFD2F7FF, 0.5);
    p.plusGradSolidStart = argb(0xFFFFF8DA);
    p.plusGradSolidEnd = argb(0xFFD2F7FF);
    p.plusMemberGradStart = argb(0xFFFEFEFE);
    p.plusMemberGradMid = argb(0xFFDFE6F0);
    p.plusMemberGradEnd = argb(0xFF91A2BC);
    p.newTopColor = argb(0xFFF8FAFF);
    p.checkboxColor = withOpacity(kBlack, 0.08);
    p.onHot1Light = argb(0xFFEDAA2D);
    p.onHot2Light = argb(0xFFFF7F3A);
    p.onHot3Light = argb(0xFFFF594D);
    p.hot3Light = argb(0xFFFFF7F4);
    p.mock = argb(0x99000000);
    p.zvip = argb(0xFF8A5D26);
    p.onzvip = argb(0xFFFFFFFF);
    // The opacities come out as alpha 18 here and 36 for onDisabled.
    p.disabled = withOpacity(kBlack, 0.07);
    p.onDisabled = withOpacity(kBlack, 0.14);
    return p;
}

// Mirrors light() role for role, with many of the translucent blacks turned into translucent
// whites so that they still stand out on dark surfaces.
SkinPalette SkinPalette::dark()
{
    SkinPalette p;
    p.flat = withOpacity(kWhite, 0.35);
    p.onFlat = withOpacity(kWhite, 0.8);
    p.primary = argb(0xFF4267C2);
    p.onPrimary = argb(0xCCFFFFFF);
    p.primaryLight = argb(0xFF24272F);
    p.popUpColor = argb(0xFF333333);
    p.surface = argb(0xFF1C1C1D);
    p.onSurface = argb(0xB2FFFFFF);
    p.onSurfaceLow = argb(0x4CFFFFFF);
    p.onSurfaceHigh = argb(0xCCFFFFFF);
    p.surfaceLight = argb(0xFF262626);
    p.onSurfaceLower = argb(0x33FFFFFF);
    p.onSurfaceLowest = argb(0x19FFFFFF);
    p.hoverColor = argb(0xFF24272F);
    p.onInputLow = argb(0x0CFFFFFF);
    p.outLine = withOpacity(kWhite, 0.1);
    p.important = argb(0xFFE02D48);
    p.importantLight = argb(0xFF3B2F31);
    p.onImportantLight = argb(0xFFF1193A);
    p.switchOffColor = argb(0x19FFFFFF);
    p.leftPanelColor = argb(0xFF2B2B2B);
    p.topPanelColor = argb(0xFF333333);
    p.newShareColor1 = argb(0xFF1F2941);
    p.newShareColor2 = argb(0xFF242629);
    // The toast inverts with the skin: a nearly opaque white box with dark text here, a dark box
    // with white text in light().
    p.toast = argb(0xE5FFFFFF);
    p.ontoast = argb(0xCC000000);
    p.background = argb(0xFF111111);
    p.onBackgroundHigh = argb(0xE5FFFFFF);
    p.zviplight = argb(0xFF3B372F);
    p.onzviplight = argb(0xFFCB9048);
    p.pluslight = withOpacity(0xFF2DB4DB, 0.2);
    p.onpluslight = argb(0xFF2F9FBE);
    p.plusGradLightStart = argb(0x7F44432A);
    p.plusGradLightEnd = argb(0x7F1E3841);
    p.plusGradSolidStart = argb(0x7F44432A);
    p.plusGradSolidEnd = argb(0x7F1E3841);
    p.plusMemberGradStart = argb(0xFF333333);
    p.plusMemberGradMid = argb(0xFF2B2B2B);
    p.plusMemberGradEnd = argb(0xFF24272F);
    p.newTopColor = argb(0xFF24272F);
    p.checkboxColor = withOpacity(kWhite, 0.1);
    p.onHot1Light = argb(0xFFD49828);
    p.onHot2Light = argb(0xFFE57234);
    p.onHot3Light = argb(0xFFE55045);
    p.hot3Light = argb(0xFF403E3D);
    // Stays black in both skins, but denser here: alpha 204 against 153 in light().
    p.mock = argb(0xCC000000);
    p.zvip = argb(0xFFCA9049);
    p.onzvip = argb(0xB2FFFFFF);
    p.disabled = withOpacity(kWhite, 0.07);
    p.onDisabled = withOpacity(kWhite, 0.14);
    return p;
}

// Returns a reference into this palette, so it must not outlive it; calling this on the temporary
// from fromIndex() and keeping the reference would leave it dangling.
const QColor& SkinPalette::color(SkinRole role) const
{
    switch (role) {
// Expands to one case per listed role, such as SkinRole::flat returning flat, so enum and lookup
// stay in step when the list grows.
#define APP_SKIN_ROLE_CASE(r) \
    case SkinRole::r:         \
        return r;
        APP_SKIN_PALETTE_ROLES(APP_SKIN_ROLE_CASE)
#undef APP_SKIN_ROLE_CASE
    }
    return primary; // not reached: the switch names every role
}

// Must test the index the same way as SkinController::isDark(), or the reported darkness and the
// colours would disagree; 1, 2 and -1 all give the dark table.
SkinPalette SkinPalette::fromIndex(int index)
{
    return index != 0 ? dark() : light();
}

} // namespace app

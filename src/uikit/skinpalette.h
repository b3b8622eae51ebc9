#pragma once

#include <QColor>

// Every role of the palette, for code that walks all of them (SkinMgr getters, tests).
#define APP_SKIN_PALETTE_ROLES(X) \
    X(flat)\
    X(onFlat)\
    X(primary)\
    X(onPrimary)\
    X(primaryLight)\
    X(popUpColor)\
    X(surface)\
    X(onSurface)\
    X(onSurfaceLow)\
    X(onSurfaceHigh)\
    X(surfaceLight)\
    X(onSurfaceLower)\
    X(onSurfaceLowest)\
    X(hoverColor)\
    X(onInputLow)\
    X(outLine)\
    X(important)\
    X(importantLight)\
    X(onImportantLight)\
    X(switchOffColor)\
    X(leftPanelColor)\
    X(topPanelColor)\
    X(newShareColor1)\
    X(newShareColor2)\
    X(toast)\
    X(ontoast)\
    X(background)\
    X(onBackgroundHigh)\
    X(zviplight)\
    X(onzviplight)\
    X(pluslight)\
    X(onpluslight)\
    X(plusGradLightStart)\
    X(plusGradLightEnd)\
    X(plusGradSolidStart)\
    X(plusGradSolidEnd)\
    X(plusMemberGradStart)\
    X(plusMemberGradMid)\
    X(plusMemberGradEnd)\
    X(newTopColor)\
    X(checkboxColor)\
    X(onHot1Light)\
    X(onHot2Light)\
    X(onHot3Light)\
    X(hot3Light)\
    X(mock)\
    X(zvip)\
    X(onzvip)\
    X(disabled)\
    X(onDisabled)


namespace app {

// A palette role by name, so a look stores a role rather than a colour or a string.
enum class SkinRole {
#define APP_SKIN_ROLE_ENUMERATOR(role) role,
    APP_SKIN_PALETTE_ROLES(APP_SKIN_ROLE_ENUMERATOR)
#undef APP_SKIN_ROLE_ENUMERATOR
};

// The colour table of one skin. Controls name colours by these roles; values are fixed
// and each call of light()/dark() builds a fresh table.
struct SkinPalette {
    QColor flat;
    QColor onFlat;
    QColor primary;
    QColor onPrimary;
    QColor primaryLight;
    QColor popUpColor;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceLow;
    QColor onSurfaceHigh;
    QColor surfaceLight;
    QColor onSurfaceLower;
    QColor onSurfaceLowest;
    QColor hoverColor;
    QColor onInputLow;
    QColor outLine;
    QColor important;
    QColor importantLight;
    QColor onImportantLight;
    QColor switchOffColor;
    QColor leftPanelColor;
    QColor topPanelColor;
    QColor newShareColor1;
    QColor newShareColor2;
    QColor toast;
    QColor ontoast;
    QColor background;
    QColor onBackgroundHigh;
    QColor zviplight;
    QColor onzviplight;
    QColor pluslight;
    QColor onpluslight;
    QColor plusGradLightStart;
    QColor plusGradLightEnd;
    QColor plusGradSolidStart;
    QColor plusGradSolidEnd;
    QColor plusMemberGradStart;
    QColor plusMemberGradMid;
    QColor plusMemberGradEnd;
    QColor newTopColor;
    QColor checkboxColor;
    QColor onHot1Light;
    QColor onHot2Light;
    QColor onHot3Light;
    QColor hot3Light;
    QColor mock;
    QColor zvip;
    QColor onzvip;
    QColor disabled;
    QColor onDisabled;

    [[nodiscard]] const QColor& color(SkinRole role) const;

    [[nodiscard]] static SkinPalette light();
    [[nodiscard]] static SkinPalette dark();
    // Dark for any non-zero index, light for 0.
    [[nodiscard]] static SkinPalette fromIndex(int index);

    bool operator==(const SkinPalette&) const = default;
};

} // namespace app

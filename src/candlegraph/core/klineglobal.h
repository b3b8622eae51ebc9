#pragma once

#include <QColor>
#include <QStringList>

namespace candlegraph {

// A floating board's look: a box with rounded corners and one soft shadow.
struct BoxDecoration {
    QColor color;
    double radius = 0;
    QColor shadowColor;
    double shadowBlur = 0;
    double shadowSpread = 0;
};

// Settings shared by every chart of the process.
class KLineGlobal {
public:
    [[nodiscard]] static QColor boardLineColor();
    // Set to the chart's colours whenever a chart element builds.
    [[nodiscard]] static QColor& riseColor();
    [[nodiscard]] static QColor& fallColor();
    [[nodiscard]] static QColor boardBgColor();
    [[nodiscard]] static BoxDecoration boardBgDecor();

    // Symbols that offer the delta overlay.
    [[nodiscard]] static QStringList& deltaConfigs();
    // Symbols that offer the futures-spot spread pane; the remote app configuration replaces it.
    [[nodiscard]] static QStringList& fssConfigs();
    // Symbols whose chart head offers the conversion to yuan.
    [[nodiscard]] static QStringList& symbolToRmbConfigs();

    static constexpr double bombLockRatio = 6.9;
    static constexpr double bombLockLandscapeRatio = 12.683333333333334;
    static constexpr double fssLockRatio = 5.914285714285715;
    static constexpr double fssLockLandscapeRatio = 10.871428571428572;

    // Server time (epoch s) for the countdown of the newest bar: the clock's time at first
    // use until the chart screens set it from the server.
    [[nodiscard]] static qint64 serverTime();
    static void setServerTime(qint64 epochSeconds);

    // The dark look is one value for the whole package: the last applied configuration wins.
    [[nodiscard]] static bool isDarkMode();
    static void setDarkMode(bool dark);
};

} // namespace candlegraph

#pragma once

#include <QByteArray>
#include <QImage>

namespace candlegraph {

// A picture with its light and dark variant.
struct DayNightImage {
    QImage day;
    QImage night;
};

struct DayNightBytes {
    QByteArray day;
    QByteArray night;
};

// The decoded images one chart draws; the chart element fills it when it starts.
struct ResourceHolder {
    bool isLoaded = false;

    QImage logoImage;                // "ic_kline_logo.png" (light)
    QImage fullScreenImage;          // "ic_kline_full_screen.png"
    QImage fullScreenVerticalImage;  // "ic_kline_full_screen_vertical.png"
    QImage indicatorSettingImage;    // "ic_kline_indicator_setting.png"
    QImage bombImage;                // "ic_kline_bomb.png"
    QImage headerShrinkImage;        // "ic_kline_indicator_header_shrink.png"
    QImage headerExpandImage;        // "ic_kline_indicator_header_expand.png"
    QImage twinkleGrayImage;         // "ic_kline_point_twinkle_gray.png"
    QImage twinkleRedImage;          // "ic_kline_point_twinkle_red.png"
    QImage twinkleGreenImage;        // "ic_kline_point_twinkle_green.png"
    QImage bombPointRiseImage;       // "ic_kline_bomb_point_rise.png"
    QImage bombPointFallImage;       // "ic_kline_bomb_point_fall.png"
    QImage radarImage;               // "ic_kline_radar.png" (false-breakout marks)
    QImage radarImage2;              // the same picture in its second slot
    QImage bulletRiseRedImage;       // "ic_kline_bullet_rise_red.png"
    QImage bulletRiseGreenImage;     // "ic_kline_bullet_rise_green.png"
    QImage bulletFallGreenImage;     // "ic_kline_bullet_fall_green.png"
    QImage bulletFallRedImage;       // "ic_kline_bullet_fall_red.png"
    QImage deltaBgRiseImage;         // "ic_kline_delta_bg_rise_yellow.png"
    QImage deltaBgFallImage;         // "ic_kline_delta_bg_fall_yellow.png"
    QImage deltaFgRiseImage;         // "ic_kline_delta_fg_rise_yellow.png"
    QImage deltaFgFallImage;         // "ic_kline_delta_fg_fall_yellow.png"
    DayNightImage fssLockImage;      // "ic_kline_fss_lock.png"
    DayNightImage fssLandscapeLockImage; // "ic_kline_fss_landscape_lock.png"
    DayNightBytes bombLockGif;       // "ic_kline_bomb_lock.gif"
    DayNightBytes bombLockLandscapeGif; // "ic_kline_bomb_lock_landscape.gif"

    // The active bullet pair: red rises and green falls unless the chart shows red falling.
    [[nodiscard]] const QImage& bulletRiseImage(bool isRedRise) const
    {
        return isRedRise ? bulletRiseRedImage : bulletRiseGreenImage;
    }
    [[nodiscard]] const QImage& bulletFallImage(bool isRedRise) const
    {
        return isRedRise ? bulletFallGreenImage : bulletFallRedImage;
    }
};

} // namespace candlegraph

#pragma once

#include "uikit/skinpalette.h"

#include <QString>
#include <functional>

class QLabel;
class QWidget;

namespace app {

class WallPaperSettingMag;
class WallpaperStyleDownloadMag;
class WallpaperGenerator;

// What the wallpaper's panels work through: the app's singletons unless a test hands its own.
struct WallpaperViewDeps {
    WallPaperSettingMag* settings = nullptr;
    WallpaperStyleDownloadMag* styles = nullptr;
    WallpaperGenerator* generator = nullptr;
    std::function<void(const QString&)> showInfo; // none: MyGlobal::showInfo

    [[nodiscard]] WallPaperSettingMag& settingMag() const;
    [[nodiscard]] WallpaperStyleDownloadMag& styleMag() const;
    [[nodiscard]] WallpaperGenerator& wallpaperGenerator() const;
    void toast(const QString& text) const;
};

// The panels' footer: two buttons of equal width, 45 high, a secondary one (blue text) on the
// left and an accent one on the right; each is named by its text.
[[nodiscard]] QWidget* wallpaperFooter(const QString& secondary, std::function<void()> onSecondary, const QString& accent,
                                       std::function<void()> onAccent, QWidget* parent);

// A label in a palette role that follows the skin.
[[nodiscard]] QLabel* wallpaperLabel(const QString& text, double size, int weight, SkinRole role, QWidget* parent);

// Closes the popup panel that hosts w, if any.
void closeHostingPanel(QWidget* w);

} // namespace app

#pragma once

#include "app/core/neighbours.h"

namespace app {

// The calendar wallpaper's singletons behind the app core's WallpaperService.
class CalendarWallpaperService final : public WallpaperService {
public:
    void refreshCurrentStyleForWeekIfNeeded(const QDateTime& now) override;
    [[nodiscard]] bool isSettingWallpaper() const override;
    void setSettingWallpaper(bool on) override;
    [[nodiscard]] std::optional<QString> backgroundFileForComposition() const override;
    void setWallpaper(const std::optional<QString>& background, bool bIsShowMsg, QObject* context, PathReply reply) override;
    bool ensureNonQuvioWallpaper() override;
    bool setAsDesktopWallpaper(const QString& path) override;
    [[nodiscard]] QString getOriginalWallpaperPath() override;
    void restoreSystemDefaultWallpaper() override;
};

} // namespace app

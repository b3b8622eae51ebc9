/*
 * Declares the adapter through which code that knows only the WallpaperService interface reaches
 * the wallpaper singletons. It has no data members, so all instances act on the same state.
 */
#pragma once

#include "app/core/neighbours.h"

namespace app {

// The calendar wallpaper's singletons behind the app core's WallpaperService.
class CalendarWallpaperService final : public WallpaperService {
public:
    void refreshCurrentStyleForWeekIfNeeded(const QDateTime& now) override;
    [[nodiscard]] bool isBusy() const override;
    // Sets the same flag that isBusy() reads, for every instance at once.
    void setBusy(bool on) override;
    [[nodiscard]] std::optional<QString> backgroundFileForComposition() override;
    void setWallpaper(const std::optional<QString>& background, QObject* context,
                      std::function<void(std::optional<QString> path)> done) override;
    // Here done is called before the method returns, so the caller must be ready for it by then.
    void ensureNonQuvioWallpaper(QObject* context, std::function<void(bool ok)> done) override;
    void setAsDesktopWallpaper(const QString& path, QObject* context, std::function<void(bool ok)> done) override;
    [[nodiscard]] QString getOriginalWallpaperPath() override;
    void restoreSystemDefaultWallpaper(QObject* context, std::function<void()> done) override;
    [[nodiscard]] QWidget* createOpenTipsView() override;
    [[nodiscard]] QWidget* createWallSettingView() override;
};

} // namespace app

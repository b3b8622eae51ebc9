#pragma once

#include "reverto/core/restore.h"

#include <QString>

namespace platform {
class Platform;
}

namespace reverto {

// The desktop's side of the restore: the support folder, the emulated registry and the
// platform's wallpaper backend (registry and desktop setting). Needs a QCoreApplication.
class LinuxRestoreHost final : public StdFileRestoreHost {
public:
    explicit LinuxRestoreHost(platform::Platform& platform);

    [[nodiscard]] std::optional<std::filesystem::path> appData() override;
    [[nodiscard]] std::filesystem::path ownFile(const std::filesystem::path& appData) const override;
    [[nodiscard]] std::filesystem::path searchRoot(const std::filesystem::path& appData) const override;
    // The desktop keeps no cached copies here.
    [[nodiscard]] std::optional<std::filesystem::path> themesFolder(const std::filesystem::path&) const override { return {}; }
    void setDesktopValue(const std::string& name, const std::string& value) override;
    // The rule the app follows: the file the app recorded beside its copy while it still
    // holds the saved picture, none when the copy was the black stand-in.
    [[nodiscard]] std::optional<std::filesystem::path> pictureToShow(const std::filesystem::path& saved) override;
    // Both wait at most kSettleMs for the desktop to answer; false unless it took the picture.
    // Each monitor gets back what it showed before the calendar, where that was kept.
    bool applyWallpaper(const std::filesystem::path& picture) override;
    bool applyDefaultWallpaper() override;
    [[nodiscard]] std::string notAppliedDetail() const override { return m_notApplied; }
    void out(const std::string& line) override;
    void err(const std::string& line) override;

    static constexpr int kSettleMs = 30000;

private:
    bool restore(const QString& picture);
    platform::Platform& m_platform;
    std::string m_notApplied;
};

// "<support>/Pictures/Wallpapers/original/TranscodedWallpaper.png", where the app saves it.
[[nodiscard]] std::filesystem::path savedWallpaperFile(const std::filesystem::path& supportFolder);

} // namespace reverto

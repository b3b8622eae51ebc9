#pragma once

// The Windows side of the restore: roaming AppData from the shell, FindFirstFileW listings,
// the HKCU desktop values, the wallpaper call and UTF-16 streams.
#include "reverto/core/restore.h"

#include <functional>

namespace reverto {

class Win32RestoreHost final : public RestoreHost {
public:
    using AppDataLookup = std::function<std::optional<std::filesystem::path>()>;
    // Roaming AppData as SHGetFolderPathW gives it for CSIDL_APPDATA.
    [[nodiscard]] static std::optional<std::filesystem::path> shellAppData();

    explicit Win32RestoreHost(AppDataLookup lookup = shellAppData);

    [[nodiscard]] std::optional<std::filesystem::path> appData() override;
    [[nodiscard]] std::filesystem::path ownFile(const std::filesystem::path& appData) const override;
    [[nodiscard]] std::filesystem::path searchRoot(const std::filesystem::path& appData) const override;
    [[nodiscard]] std::optional<std::filesystem::path> themesFolder(const std::filesystem::path& appData) const override;
    [[nodiscard]] std::optional<std::vector<FolderEntry>> listFolder(const std::filesystem::path& folder) override;
    [[nodiscard]] bool exists(const std::filesystem::path& path) override;
    void makeFolders(const std::filesystem::path& folder) override;
    bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void setDesktopValue(const std::string& name, const std::string& value) override;
    bool applyWallpaper(const std::filesystem::path& picture) override;
    void out(const std::string& line) override;
    void err(const std::string& line) override;

private:
    AppDataLookup m_lookup;
};

// Both standard streams write UTF-16 from here on.
void useUtf16Streams();

} // namespace reverto

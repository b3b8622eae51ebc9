#pragma once

// The restore program's steps, free of Qt so the Windows build compiles them unchanged.
// Everything the steps touch outside plain files goes through a RestoreHost.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace reverto {

[[nodiscard]] const char* programName();

inline constexpr int kExitRestored = 0;
inline constexpr int kExitNothingFound = 1;
inline constexpr int kExitNotApplied = 2;
// Folders nest no deeper than this below the search root.
inline constexpr int kMaxSearchDepth = 32;

class RestoreHost {
public:
    virtual ~RestoreHost() = default;
    // The user's application-data folder; none when it cannot be found.
    [[nodiscard]] virtual std::optional<std::filesystem::path> appData() = 0;
    [[nodiscard]] virtual std::filesystem::path ownFile(const std::filesystem::path& appData) const = 0;
    [[nodiscard]] virtual std::filesystem::path searchRoot(const std::filesystem::path& appData) const = 0;
    // The desktop's cache of the current picture; none where the desktop keeps no such copies.
    [[nodiscard]] virtual std::optional<std::filesystem::path> themesFolder(const std::filesystem::path& appData) const = 0;
    // A text value under "Control Panel\Desktop".
    virtual void setDesktopValue(const std::string& name, const std::string& value) = 0;
    virtual bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // False when the desktop could not be given the picture.
    virtual bool applyWallpaper(const std::filesystem::path& picture) = 0;
    // One UTF-8 line each.
    virtual void out(const std::string& line) = 0;
    virtual void err(const std::string& line) = 0;
};

[[nodiscard]] std::string utf8Path(const std::filesystem::path& p);

// The first file below folder whose name equals one of names (ignoring case), depth first,
// entries in name order ignoring case. Links are never followed.
[[nodiscard]] std::optional<std::filesystem::path> FindFileRecursive(const std::filesystem::path& folder,
                                                                     const std::vector<std::string>& names,
                                                                     int depth = 0);

// The whole run; returns the exit code.
[[nodiscard]] int restoreWallpaper(RestoreHost& host);

} // namespace reverto

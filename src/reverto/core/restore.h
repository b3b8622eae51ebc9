#pragma once

// The restore program's steps, free of Qt so the Windows build compiles them unchanged.
// Everything the steps touch (folders, files, the registry, the desktop, the two streams)
// goes through a RestoreHost, so both programs walk the same steps in the same order.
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

inline constexpr auto kFailedAppData = "[Error] Failed to get AppData path!";

// One entry of a folder as the system lists it.
struct FolderEntry {
    std::filesystem::path path;
    std::string name; // UTF-8
    bool folder = false;
    // A folder link, junction or symbolic link: it may lead anywhere, back up the tree too.
    bool link = false;
};

class RestoreHost {
public:
    virtual ~RestoreHost() = default;
    // The user's application-data folder; none when it cannot be found.
    [[nodiscard]] virtual std::optional<std::filesystem::path> appData() = 0;
    [[nodiscard]] virtual std::filesystem::path ownFile(const std::filesystem::path& appData) const = 0;
    [[nodiscard]] virtual std::filesystem::path searchRoot(const std::filesystem::path& appData) const = 0;
    // The desktop's cache of the current picture; none where the desktop keeps no such copies.
    [[nodiscard]] virtual std::optional<std::filesystem::path> themesFolder(const std::filesystem::path& appData) const = 0;

    // The entries of folder in any order, "." and ".." may be among them; none when the
    // folder cannot be listed.
    [[nodiscard]] virtual std::optional<std::vector<FolderEntry>> listFolder(const std::filesystem::path& folder) = 0;
    // Any file or folder.
    [[nodiscard]] virtual bool exists(const std::filesystem::path& path) = 0;
    // The folder with every missing parent.
    virtual void makeFolders(const std::filesystem::path& folder) = 0;
    // Replaces an existing target.
    virtual bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

    // A text value under "Control Panel\Desktop".
    virtual void setDesktopValue(const std::string& name, const std::string& value) = 0;
    // What putting the saved picture back shows: the picture itself, unless the host knows
    // better (the user's own file the app copied it from; none for the desktop's default).
    [[nodiscard]] virtual std::optional<std::filesystem::path> pictureToShow(const std::filesystem::path& saved) { return saved; }
    // False when the desktop could not be given the picture.
    virtual bool applyWallpaper(const std::filesystem::path& picture) = 0;
    // The desktop's own default picture; false when it did not take it.
    virtual bool applyDefaultWallpaper() { return false; }
    // Why the last apply failed, for the "[Fail]" line; "" when the host cannot tell.
    [[nodiscard]] virtual std::string notAppliedDetail() const { return {}; }
    // One UTF-8 line each.
    virtual void out(const std::string& line) = 0;
    virtual void err(const std::string& line) = 0;
};

// The folder and file half of a host over the standard library, for hosts whose system
// the standard library reaches as it is.
class StdFileRestoreHost : public RestoreHost {
public:
    [[nodiscard]] std::optional<std::vector<FolderEntry>> listFolder(const std::filesystem::path& folder) override;
    [[nodiscard]] bool exists(const std::filesystem::path& path) override;
    void makeFolders(const std::filesystem::path& folder) override;
    bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to) override;
};

[[nodiscard]] std::string utf8Path(const std::filesystem::path& p);

// The two names the app saves the picture under, in the order they are looked for.
[[nodiscard]] const std::vector<std::string>& candidateNames();

// The first file below folder whose name equals one of names (ignoring case), depth first,
// entries in name order ignoring case whatever order the system lists them in, so every
// host picks the same file of a tree. Links are never followed; folders deeper than
// kMaxSearchDepth below folder are not looked into.
[[nodiscard]] std::optional<std::filesystem::path> FindFileRecursive(RestoreHost& host, const std::filesystem::path& folder,
                                                                     const std::vector<std::string>& names);

// The whole run; returns the exit code.
[[nodiscard]] int restoreWallpaper(RestoreHost& host);

} // namespace reverto

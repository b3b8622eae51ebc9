/*
 * Finds the saved wallpaper and puts it back, searching the disk directly while desktop values,
 * copies, messages and the final apply go through a RestoreHost. restoreWallpaper prefers the
 * host's own file and falls back to FindFileRecursive, whose match then serves as the picture for
 * the later steps. No desktop value is written before a picture is known, so a run that finds none
 * ends ahead of those steps.
 */
#include "reverto/restore.h"

#include <algorithm>

namespace reverto {
namespace fs = std::filesystem;

namespace {

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

// Case-folded order first, exact order to break ties, so the listing never depends on the
// file system's own order.
bool nameOrderLess(const std::string& a, const std::string& b)
{
    // Without this tie-break "A.png" and "a.png" would compare equal and std::sort could leave
    // them in either order.
    if (equalsIgnoringCase(a, b))
        return a < b;
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return foldAscii(x) < foldAscii(y); });
}

} // namespace

const char* programName() { return "reverto"; }

std::string utf8Path(const fs::path& p)
{
    const std::u8string s = p.u8string();
    return {s.begin(), s.end()};
}

// Searches depth first. depth is the level of folder, counted up by one per recursion; a folder
// that cannot be opened gives none and the level above moves on.
std::optional<fs::path> FindFileRecursive(const fs::path& folder, const std::vector<std::string>& names, int depth)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return std::nullopt;
    struct Entry {
        std::string name;
        fs::path path;
        bool folder;
    };
    std::vector<Entry> entries;
    for (const fs::directory_entry& e : it) {
        std::error_code sec;
        // A link to a folder could lead back up the tree: links are left alone.
        if (e.is_symlink(sec) || sec)
            continue;
        entries.push_back({utf8Path(e.path().filename()), e.path(), e.is_directory(sec)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return nameOrderLess(a.name, b.name); });
    for (const Entry& e : entries) {
        if (e.folder) {
            if (depth + 1 > kMaxSearchDepth)
                continue;
            if (auto found = FindFileRecursive(e.path, names, depth + 1))
                return found;
            continue;
        }
        // The entry order decides, not the order of names: with both in one folder, the .jpg is
        // returned since it sorts before the .png.
        for (const std::string& n : names)
            if (equalsIgnoringCase(e.name, n))
                return e.path;
    }
    return std::nullopt;
}

int restoreWallpaper(RestoreHost& host)
{
    const auto appData = host.appData();
    // Without the folder any search would run somewhere unrelated.
    if (!appData) {
        host.err("[Error] Failed to get AppData path!");
        return kExitNothingFound;
    }
    fs::path picture = host.ownFile(*appData);
    std::error_code ec;
    // ec keeps a failed check from throwing; such a file counts as absent and the search takes
    // over.
    if (!fs::exists(picture, ec)) {
        const fs::path root = host.searchRoot(*appData);
        const auto found = FindFileRecursive(root, {"TranscodedWallpaper.png", "TranscodedWallpaper.jpg"});
        if (!found) {
            host.err("[Error] Could not find TranscodedWallpaper(.png/.jpg) under: " + utf8Path(root));
            return kExitNothingFound;
        }
        picture = *found;
        host.out("[OK] Found candidate: " + utf8Path(picture));
    }

    host.setDesktopValue("WallpaperStyle", "10");
    host.setDesktopValue("TileWallpaper", "0");
    host.setDesktopValue("Wallpaper", utf8Path(picture));

    if (host.themesFolder(*appData)) {
        // Only the theme copies depend on this second lookup; if it fails, the run goes on to
        // apply the picture.
        if (const auto again = host.appData(); !again) {
            host.err("[Error] Failed to get AppData path!");
        } else if (const auto themes = host.themesFolder(*again)) {
            if (!fs::exists(*themes, ec))
                fs::create_directories(*themes, ec);
            const bool bare = host.copyFile(picture, *themes / "TranscodedWallpaper");
            if (!bare)
                host.err("[Hint] Copy without extension failed, continue trying .jpg compatibility path");
            const bool jpg = host.copyFile(picture, *themes / "TranscodedWallpaper.jpg");
            if (!jpg && !bare)
                host.err("[Fail] Unable to copy to system TranscodedWallpaper compatibility file!");
        }
    }

    // The exit code follows the apply alone: failed copies above do not change it.
    return host.applyWallpaper(picture) ? kExitRestored : kExitNotApplied;
}

} // namespace reverto

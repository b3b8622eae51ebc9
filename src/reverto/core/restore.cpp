/*
 * Puts a saved wallpaper back in fixed steps, with folders, desktop values and output reached
 * through a RestoreHost. restoreWallpaper takes the host's own file or, when that is missing, the
 * first match of FindFileRecursive, lets the host swap it for another picture, writes the desktop
 * values, refreshes the theme copies where the host has a folder for them and applies the picture
 * last. verdict turns that last answer into the exit code and the closing lines.
 * StdFileRestoreHost answers the folder and file calls from the standard library.
 */
#include "reverto/core/restore.h"

#include <algorithm>

namespace reverto {
namespace fs = std::filesystem;

namespace {

// Only A to Z change; the bytes of a multi-byte UTF-8 character lie outside that range and pass
// through, so folding neither depends on the locale nor alters a name's length.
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
    // "b", "a" and "A" sort as "A", "a", "b": the first two are equal when folded, so the exact
    // bytes decide.
    if (equalsIgnoringCase(a, b))
        return a < b;
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return foldAscii(x) < foldAscii(y); });
}

// depth is the level of folder itself, 0 at the search root. A folder that cannot be listed gives
// none, so the level above goes on with its next entry.
std::optional<fs::path> findBelow(RestoreHost& host, const fs::path& folder, const std::vector<std::string>& names, int depth)
{
    auto listed = host.listFolder(folder);
    if (!listed)
        return std::nullopt;
    std::vector<FolderEntry>& entries = *listed;
    std::erase_if(entries, [](const FolderEntry& e) { return e.name == "." || e.name == ".." || e.link; });
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return nameOrderLess(a.name, b.name); });
    // Folders and files share one order and the first hit ends the search: a match inside a folder
    // "A" beats a file beside that folder, and TranscodedWallpaper.jpg beats the .png in the same
    // folder, as it sorts first.
    for (const FolderEntry& e : entries) {
        if (e.folder) {
            // At depth 32 the files are still compared, but a subfolder would be level 33 and is
            // passed over.
            if (depth + 1 > kMaxSearchDepth)
                continue;
            if (auto found = findBelow(host, e.path, names, depth + 1))
                return found;
            continue;
        }
        for (const std::string& n : names)
            if (equalsIgnoringCase(e.name, n))
                return e.path;
    }
    return std::nullopt;
}

} // namespace

const char* programName() { return "reverto"; }

std::string utf8Path(const fs::path& p)
{
    try {
        const std::u8string s = p.u8string();
        return {s.begin(), s.end()};
    } catch (const std::exception&) {
        // A Windows name with an unpaired surrogate has no UTF-8 form.
        return {};
    }
}

const std::vector<std::string>& candidateNames()
{
    static const std::vector<std::string> names{"TranscodedWallpaper.png", "TranscodedWallpaper.jpg"};
    return names;
}

std::optional<std::vector<FolderEntry>> StdFileRestoreHost::listFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return std::nullopt;
    std::vector<FolderEntry> entries;
    for (const fs::directory_entry& e : it) {
        std::error_code sec;
        FolderEntry entry;
        entry.path = e.path();
        entry.name = utf8Path(e.path().filename());
        // An entry whose link state cannot be read counts as a link, which keeps the search out of
        // it.
        entry.link = e.is_symlink(sec) || bool(sec);
        entry.folder = !entry.link && e.is_directory(sec);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool StdFileRestoreHost::exists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

void StdFileRestoreHost::makeFolders(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
}

bool StdFileRestoreHost::copyFile(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

std::optional<fs::path> FindFileRecursive(RestoreHost& host, const fs::path& folder, const std::vector<std::string>& names)
{
    return findBelow(host, folder, names, 0);
}

namespace {
// The run's one verdict, said once the desktop answered: a run that failed says nothing that
// reads as "[OK]" before its "[Fail]".
int verdict(RestoreHost& host, const std::optional<std::string>& found, bool applied, const std::string& failure)
{
    if (applied) {
        // found is set only after a search, so a restore from the host's own file prints no "[OK]"
        // line.
        if (found)
            host.out("[OK] Found candidate: " + *found);
        return kExitRestored;
    }
    if (found)
        host.err("[Hint] Found candidate: " + *found);
    const std::string why = host.notAppliedDetail();
    host.err("[Fail] " + failure + (why.empty() ? std::string() : ": " + why));
    return kExitNotApplied;
}
} // namespace

int restoreWallpaper(RestoreHost& host)
{
    const auto appData = host.appData();
    // Without the folder any search would run somewhere unrelated.
    if (!appData) {
        host.err(kFailedAppData);
        return kExitNothingFound;
    }
    fs::path picture = host.ownFile(*appData);
    std::optional<std::string> found;
    if (!host.exists(picture)) {
        const fs::path root = host.searchRoot(*appData);
        const auto candidate = FindFileRecursive(host, root, candidateNames());
        if (!candidate) {
            host.err("[Error] Could not find TranscodedWallpaper(.png/.jpg) under: " + utf8Path(root));
            return kExitNothingFound;
        }
        picture = *candidate;
        found = utf8Path(picture);
    }

    const auto shown = host.pictureToShow(picture);
    host.setDesktopValue("WallpaperStyle", "10");
    host.setDesktopValue("TileWallpaper", "0");
    // The saved picture stood in for none at all.
    if (!shown) {
        // There is no picture to copy, so this branch returns before the theme copies.
        host.setDesktopValue("Wallpaper", "");
        host.err("[Hint] No picture of the user's was saved: back to the desktop's default");
        return verdict(host, found, host.applyDefaultWallpaper(), "The desktop did not go back to its default wallpaper");
    }
    if (*shown != picture) {
        picture = *shown;
        host.err("[Hint] The user's own picture: " + utf8Path(picture));
    }
    host.setDesktopValue("Wallpaper", utf8Path(picture));

    if (host.themesFolder(*appData)) {
        // A failed second lookup of the folder is reported but does not stop the run; the picture
        // is still applied below.
        if (const auto again = host.appData(); !again) {
            host.err(kFailedAppData);
        } else if (const auto themes = host.themesFolder(*again)) {
            if (!host.exists(*themes))
                host.makeFolders(*themes);
            const bool bare = host.copyFile(picture, *themes / "TranscodedWallpaper");
            if (!bare)
                host.err("[Hint] Copy without extension failed, continue trying .jpg compatibility path");
            // Tried even when the first copy worked. A single failure leaves at most a hint, and
            // neither copy affects the exit code.
            const bool jpg = host.copyFile(picture, *themes / "TranscodedWallpaper.jpg");
            if (!jpg && !bare)
                host.err("[Fail] Unable to copy to system TranscodedWallpaper compatibility file!");
        }
    }

    return verdict(host, found, host.applyWallpaper(picture), "The desktop did not take the wallpaper: " + utf8Path(picture));
}

} // namespace reverto

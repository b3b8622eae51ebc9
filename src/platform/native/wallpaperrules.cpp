/*
 * Works out wallpaper paths by string rules alone: where cached copies and default pictures may
 * lie, and how a path is reshaped for Windows 7. Nothing here looks at the disk, so the results
 * are candidates still to be probed.
 */
#include "platform/native/wallpaperrules.h"


namespace native {
namespace {

// Lets callers append a backslash and a name without doubling the separator: "C:\" becomes "C:",
// and text made only of separators becomes empty.
std::u16string trimmedFolder(std::u16string_view folder)
{
    std::u16string out(folder);
    while (!out.empty() && (out.back() == u'\\' || out.back() == u'/'))
        out.pop_back();
    return out;
}

} // namespace

std::vector<std::u16string> themesCandidates(std::u16string_view appData)
{
    std::vector<std::u16string> out;
    if (appData.empty())
        return out;
    const std::u16string themes = trimmedFolder(appData) + u"\\Microsoft\\Windows\\Themes";
    const std::u16string folders[] = {themes, themes + u"\\CachedFiles",
                                      themes + u"\\RoamedThemeFiles\\DesktopBackground"};
    const char16_t* names[] = {u"TranscodedWallpaper", u"Transcoded_000", u"Transcoded_001",
                               u"Transcoded_002", u"Transcoded_003"};
    const char16_t* extensions[] = {u"", u".jpg", u".jpeg", u".bmp", u".png"};
    // The folder varies slowest and the extension fastest, giving 3 x 5 x 5 = 75 paths; the list
    // order is the search order.
    for (const auto& folder : folders) {
        for (const char16_t* name : names) {
            for (const char16_t* ext : extensions)
                out.push_back(folder + u"\\" + name + ext);
        }
    }
    return out;
}

std::u16string defaultWallpaperFolder(std::u16string_view windir)
{
    const std::u16string root = windir.empty() ? std::u16string(u"C:\\Windows") : trimmedFolder(windir);
    return root + u"\\Web\\Wallpaper\\Windows";
}

WallpaperPlaces wallpaperPlaces(std::u16string_view appData, std::u16string_view windir)
{
    WallpaperPlaces places;
    places.cachedCopies = themesCandidates(appData);
    // Must be set before the loop, which builds each picture's path from it.
    places.defaultFolder = defaultWallpaperFolder(windir);
    for (const char16_t* name : {u"img19.png", u"img0.png", u"img19.jpg", u"img0.jpg"})
        places.defaultPictures.push_back(places.defaultFolder + u"\\" + name);
    return places;
}

bool hasChineseCharacter(std::u16string_view path)
{
    for (char16_t c : path) {
        // Tests single UTF-16 units; surrogates start at 0xD800, above this range, so characters
        // stored as pairs do not count.
        if (c >= 0x4E00 && c <= 0x9FFF)
            return true;
    }
    return false;
}

std::u16string normalizePathForWin7(std::u16string_view path, std::u16string_view workingFolder)
{
    std::u16string out(path);
    for (char16_t& c : out) {
        if (c == u'/')
            c = u'\\';
    }
    if (out.find(u':') == std::u16string::npos)
        out = trimmedFolder(workingFolder) + u"\\" + out;
    return out;
}

std::u16string win7TempCopyPath(std::u16string_view tempFolder, std::u16string_view path)
{
    const auto slash = path.find_last_of(u"\\/");
    // The file name is cut out before the dot is sought, so a dot in a folder is not taken for an
    // extension: C:\my.pics\photo ends in wallpaper_temp.photo.
    const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of(u'.');
    const std::u16string_view ext = dot == std::u16string_view::npos ? name : name.substr(dot + 1);
    return trimmedFolder(tempFolder) + u"\\wallpaper_temp." + std::u16string(ext);
}

} // namespace native

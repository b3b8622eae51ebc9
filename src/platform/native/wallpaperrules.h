#pragma once

// The desktop wallpaper as Windows keeps it: the places of its pictures and the Windows 7
// road's path rules. Paths use "\".

#include <string>
#include <string_view>
#include <vector>

namespace native {

struct WallpaperPlaces {
    std::vector<std::u16string> cachedCopies;    // in search order, maybe missing
    std::vector<std::u16string> defaultPictures; // the first existing one wins
    std::u16string defaultFolder;                // else its newest png/jpg/jpeg
};

class WallpaperCore {
public:
    virtual ~WallpaperCore() = default;
    // False when the path is not a readable, non-empty file or the system refused it.
    virtual bool setWallpaper(std::u16string_view path) = 0;
    [[nodiscard]] virtual std::u16string currentWallpaper() const = 0;
    // The system's own default picture again.
    virtual void clearWallpaper() = 0;
    [[nodiscard]] virtual WallpaperPlaces searchPlaces() const = 0;
};

// Windows' cached copies below roaming AppData: "Microsoft\Windows\Themes", its "CachedFiles"
// and "RoamedThemeFiles\DesktopBackground"; in each the five names; each with no extension,
// ".jpg", ".jpeg", ".bmp", ".png". Nothing when appData is empty.
[[nodiscard]] std::vector<std::u16string> themesCandidates(std::u16string_view appData);
// windir ("C:\Windows" when empty) + "\Web\Wallpaper\Windows".
[[nodiscard]] std::u16string defaultWallpaperFolder(std::u16string_view windir);
[[nodiscard]] WallpaperPlaces wallpaperPlaces(std::u16string_view appData, std::u16string_view windir);

// Code points U+4E00 to U+9FFF, which the Windows 7 road copies away from.
[[nodiscard]] bool hasChineseCharacter(std::u16string_view path);
// "/" becomes "\"; a path without ":" is put under the working folder.
[[nodiscard]] std::u16string normalizePathForWin7(std::u16string_view path, std::u16string_view workingFolder);
// tempFolder + "\wallpaper_temp." + the extension (the whole file name when it has no dot):
// one reused copy per extension, not a new file per set.
[[nodiscard]] std::u16string win7TempCopyPath(std::u16string_view tempFolder, std::u16string_view path);

} // namespace native

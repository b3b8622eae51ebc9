/*
 * Sets, reads and clears the desktop wallpaper through SystemParametersInfoW. setWallpaper checks
 * the file, may replace it on Windows 7 by a copy in the temporary folder, hands the path to the
 * system and keeps the path and broadcast count for the getters. The folder core is held by
 * reference and must outlive the object.
 */
#include "platform/win32/wallpaper.h"

#include "platform/native/cores.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace win32 {
namespace {

// The first flag makes the setting last beyond this session, the second announces it to the open
// windows.
constexpr UINT kUpdateAndSend = SPIF_UPDATEINIFILE | SPIF_SENDCHANGE;

bool isNonEmptyFile(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    // The size comes in two halves; a file of exactly 4 GB has a zero low half and still counts.
    return data.nFileSizeHigh != 0 || data.nFileSizeLow != 0;
}

std::u16string workingFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    // A result of MAX_PATH or more is the size needed, not a length.
    return n > 0 && n < MAX_PATH ? narrow16(std::wstring_view(buffer, n)) : std::u16string();
}

std::u16string environment(const wchar_t* name)
{
    wchar_t buffer[32768];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
    return n > 0 && n < 32768 ? narrow16(std::wstring_view(buffer, n)) : std::u16string();
}

} // namespace

SpiWallpaper::SpiWallpaper(const native::FolderCore& folders, bool windows7)
    : m_folders(folders), m_windows7(windows7)
{
}

bool SpiWallpaper::setWallpaper(std::u16string_view path)
{
    // Reset first, so a failed set does not show an earlier count. m_lastSetPath, by contrast,
    // keeps its old value when the file check fails.
    m_lastBroadcasts = 0;
    std::u16string target = m_windows7 ? native::normalizePathForWin7(path, workingFolder()) : std::u16string(path);
    if (!isNonEmptyFile(wide(target)))
        return false;
    if (m_windows7 && native::hasChineseCharacter(target)) {
        const std::u16string temp = m_folders.temp();
        if (!temp.empty()) {
            const std::u16string copy = native::win7TempCopyPath(temp, target);
            // FALSE allows overwriting the previous copy. If the copy fails, the original path is
            // still tried.
            if (CopyFileW(wide(target).c_str(), wide(copy).c_str(), FALSE))
                target = copy;
        }
    }
    m_lastSetPath = target;
    std::wstring text = wide(target);
    const bool ok = SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, text.data(), kUpdateAndSend) != 0;
    if (m_windows7 && ok)
        m_lastBroadcasts = notifyWallpaperChange();
    return ok;
}

std::u16string SpiWallpaper::currentWallpaper() const
{
    wchar_t buffer[MAX_PATH] = {};
    if (!SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, buffer, 0))
        return {};
    // narrow16 reads up to a NUL, so one is forced at the end.
    buffer[MAX_PATH - 1] = L'\0';
    return narrow16(buffer);
}

void SpiWallpaper::clearWallpaper()
{
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, nullptr, kUpdateAndSend);
}

native::WallpaperPlaces SpiWallpaper::searchPlaces() const
{
    return native::wallpaperPlaces(environment(L"APPDATA"), environment(L"WINDIR"));
}

bool isWindows7()
{
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof wanted;
    wanted.dwMajorVersion = 6;
    wanted.dwMinorVersion = 1;
    // Both parts must be equal, so 6.0 and 6.2 are refused as well as 10.0.
    ULONGLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_EQUAL);
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, mask) != 0;
}

int notifyWallpaperChange()
{
    int returned = 0;
    for (int i = 0; i < 2; ++i) {
        DWORD_PTR result = 0;
        // The limit of 1000 ms holds for each window, so one broadcast can take longer in total.
        if (SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                                SMTO_ABORTIFHUNG, 1000, &result))
            ++returned;
    }
    return returned;
}

} // namespace win32

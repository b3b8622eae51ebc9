/*
 * Carries out the restore's outside actions with Win32 calls. The path methods only join names
 * onto the AppData folder they are handed and check nothing on disk. Lookups, listings, copies and
 * the wallpaper call report failure through an empty optional or false, while registry writes and
 * folder creation fail silently. Text is UTF-8 at the interface and becomes UTF-16 just before a
 * Windows call.
 */
#include "reverto/win32/win32host.h"

#include "platform/native/text.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>

namespace reverto {
namespace fs = std::filesystem;

namespace {

std::wstring wideFromUtf8(const std::string& text) { return win32::wide(native::utf16FromUtf8(text)); }

// A name with an unpaired surrogate has no UTF-8 form and matches no candidate.
std::string utf8FromWide(const wchar_t* text) { return native::utf8FromUtf16(win32::narrow16(text)).value_or(std::string()); }

// Needs useUtf16Streams() to have run, as the streams then take wide output only. The flush hands
// each line to a capturing caller at once instead of leaving it in the C runtime's buffer.
void writeLine(std::FILE* stream, const std::string& line)
{
    std::fputws(wideFromUtf8(line).c_str(), stream);
    std::fputws(L"\n", stream);
    std::fflush(stream);
}

} // namespace

std::optional<fs::path> Win32RestoreHost::shellAppData()
{
    wchar_t buffer[MAX_PATH] = {};
    // An empty path counts as not found, because joining names onto it would give relative paths.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, buffer)) || buffer[0] == L'\0')
        return std::nullopt;
    return fs::path(buffer);
}

Win32RestoreHost::Win32RestoreHost(AppDataLookup lookup) : m_lookup(std::move(lookup)) {}

// An empty lookup function yields no folder; calling it would throw std::bad_function_call.
std::optional<fs::path> Win32RestoreHost::appData() { return m_lookup ? m_lookup() : std::nullopt; }

fs::path Win32RestoreHost::ownFile(const fs::path& appData) const
{
    return appData / L"com.quvio" / L"Quvio" / L"Pictures" / L"Wallpapers" / L"original" / L"TranscodedWallpaper.png";
}

fs::path Win32RestoreHost::searchRoot(const fs::path& appData) const { return appData / L"com.quvio"; }

std::optional<fs::path> Win32RestoreHost::themesFolder(const fs::path& appData) const
{
    return appData / L"Microsoft" / L"Windows" / L"Themes";
}

// None means the folder could not be opened. Entries come unsorted, in file system order, with "."
// and ".." still among them.
std::optional<std::vector<FolderEntry>> Win32RestoreHost::listFolder(const fs::path& folder)
{
    WIN32_FIND_DATAW data;
    const std::wstring pattern = folder.native() + L"\\*";
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<FolderEntry> entries;
    do {
        FolderEntry e;
        // The path is built from the raw UTF-16 name, so it stays usable even when e.name is empty
        // for want of a UTF-8 form.
        e.path = fs::path(folder.native() + L"\\" + data.cFileName);
        e.name = utf8FromWide(data.cFileName);
        e.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Junctions and folder links carry the directory flag too; they are never entered.
        e.link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entries.push_back(std::move(e));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return entries;
}

// True for folders as well as files; a path whose attributes cannot be read counts as missing.
bool Win32RestoreHost::exists(const fs::path& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Win32RestoreHost::makeFolders(const fs::path& folder)
{
    // SHCreateDirectoryExW also creates the missing parents.
    if (!PathFileExistsW(folder.c_str()))
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
}

bool Win32RestoreHost::copyFile(const fs::path& from, const fs::path& to)
{
    // FALSE lets the copy replace an existing target.
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

void Win32RestoreHost::setDesktopValue(const std::string& name, const std::string& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    const std::wstring n = wideFromUtf8(name);
    const std::wstring v = wideFromUtf8(value);
    // Stored with its NUL: 2 x (characters + 1) bytes.
    RegSetValueExW(key, n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

bool Win32RestoreHost::applyWallpaper(const fs::path& picture)
{
    // The call takes a non-const pointer, hence the local copy. The flags store the setting in the
    // user's profile and broadcast the change to running programs.
    std::wstring path = picture.native();
    return SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, path.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE) != 0;
}

void Win32RestoreHost::out(const std::string& line) { writeLine(stdout, line); }
void Win32RestoreHost::err(const std::string& line) { writeLine(stderr, line); }

void useUtf16Streams()
{
    _setmode(_fileno(stdout), _O_U16TEXT);
    _setmode(_fileno(stderr), _O_U16TEXT);
}

} // namespace reverto

/*
 * Finds per-user folders through the shell and the system and returns them as UTF-16 paths. The
 * ShellFolderCore methods each build a path and pass it through ensured, which creates the folder
 * when needed, so a returned path exists and an empty string means failure.
 */
#include "platform/win32/folders.h"

#include "platform/win32/wide.h"

#include <windows.h>
#include <shlobj.h>

namespace win32 {
namespace {

std::u16string shellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return narrow16(path);
}

std::u16string ensured(std::u16string path)
{
    return !path.empty() && makeFolders(path) ? path : std::u16string();
}

} // namespace

std::u16string roamingAppDataRoot() { return shellFolder(CSIDL_APPDATA); }

bool makeFolders(const std::u16string& path)
{
    const std::wstring p = wide(path);
    const int rc = SHCreateDirectoryExW(nullptr, p.c_str(), nullptr);
    // A plain file of the same name can give the exists codes too, so the attributes decide.
    if (rc == ERROR_SUCCESS || rc == ERROR_ALREADY_EXISTS || rc == ERROR_FILE_EXISTS) {
        const DWORD attributes = GetFileAttributesW(p.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    return false;
}

std::u16string ShellFolderCore::roamingAppData() const
{
    return ensured(native::supportFolderUnder(roamingAppDataRoot()));
}

std::u16string ShellFolderCore::temp() const
{
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, path);
    // On success n leaves out the NUL; a larger value is the size needed, with no usable path.
    if (n == 0 || n > MAX_PATH)
        return {};
    std::u16string folder = narrow16(std::wstring_view(path, n));
    while (!folder.empty() && folder.back() == u'\\')
        folder.pop_back();
    return ensured(std::move(folder));
}

std::u16string ShellFolderCore::cache() const
{
    const std::u16string local = shellFolder(CSIDL_LOCAL_APPDATA);
    return local.empty() ? std::u16string() : ensured(native::supportFolderUnder(local) + u"\\cache");
}

} // namespace win32

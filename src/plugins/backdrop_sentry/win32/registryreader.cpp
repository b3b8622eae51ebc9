/*
 * Reads one value below HKEY_CURRENT_USER as raw bytes with its type, sizing the buffer with a
 * first call and filling it with a second, and gives none when any of these steps fails.
 */
#include "plugins/backdrop_sentry/win32/win32watcher.h"

#include "platform/win32/wide.h"

namespace backdrop_sentry {

std::optional<RawRegValue> Win32WatcherRegistry::query(std::u16string_view key, std::u16string_view name) const
{
    HKEY handle = nullptr;
    const std::u16string path = m_base.empty() ? std::u16string(key) : m_base + u"\\" + std::u16string(key);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, win32::wide(path).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring value = win32::wide(name);
    std::optional<RawRegValue> out;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(handle, value.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        RawRegValue v;
        v.type = type;
        v.data.resize(size);
        // A value that grew between the two reads fails the second one, as a short buffer would.
        if (size == 0 || RegQueryValueExW(handle, value.c_str(), nullptr, &type, v.data.data(), &size) == ERROR_SUCCESS) {
            // size now holds the bytes the second read delivered, so a value that shrank in
            // between loses its zero tail; an empty value skips that read and still counts as
            // found.
            v.data.resize(size);
            v.type = type;
            out = std::move(v);
        }
    }
    RegCloseKey(handle);
    return out;
}

} // namespace backdrop_sentry

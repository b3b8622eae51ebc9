// The desktop-wallpaper interface is declared for Windows 8 and later only; this file asks
// for those declarations, and on Windows 7 the class is simply not there at run time.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602
#undef NTDDI_VERSION
#define NTDDI_VERSION 0x06020000

#include "plugins/backdrop_sentry/win32/win32watcher.h"

#include "platform/win32/wide.h"

#include <objbase.h>
#include <shobjidl.h>

namespace backdrop_sentry {
namespace {

IDesktopWallpaper* object(void* p) { return static_cast<IDesktopWallpaper*>(p); }

// Takes a text the interface returned and frees it.
std::u16string takeText(LPWSTR text)
{
    std::u16string out = win32::narrow16(text);
    if (text)
        CoTaskMemFree(text);
    return out;
}

} // namespace

std::unique_ptr<ComDesktopWallpaper> ComDesktopWallpaper::create()
{
    IDesktopWallpaper* p = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_DesktopWallpaper, nullptr, CLSCTX_ALL, IID_IDesktopWallpaper, reinterpret_cast<void**>(&p));
    if (FAILED(hr) || !p)
        return nullptr;
    return std::unique_ptr<ComDesktopWallpaper>(new ComDesktopWallpaper(p));
}

ComDesktopWallpaper::~ComDesktopWallpaper()
{
    if (m_object)
        object(m_object)->Release();
}

std::optional<std::uint32_t> ComDesktopWallpaper::monitorCount()
{
    UINT count = 0;
    if (FAILED(object(m_object)->GetMonitorDevicePathCount(&count)))
        return std::nullopt;
    return std::uint32_t(count);
}

std::optional<std::u16string> ComDesktopWallpaper::monitorDevicePath(std::uint32_t index)
{
    LPWSTR id = nullptr;
    if (FAILED(object(m_object)->GetMonitorDevicePathAt(index, &id))) {
        takeText(id);
        return std::nullopt;
    }
    return takeText(id);
}

std::u16string ComDesktopWallpaper::wallpaper(const std::u16string& monitorId)
{
    LPWSTR path = nullptr;
    // The result code is not consulted: a missing text is an empty path.
    (void)object(m_object)->GetWallpaper(win32::wide(monitorId).c_str(), &path);
    return takeText(path);
}

} // namespace backdrop_sentry

/*
 * Tests whether the running Windows is at least a given version, and turns a settings change into
 * a message posted to the same window.
 */
#include "plugins/backdrop_sentry/win32/win32watcher.h"

namespace backdrop_sentry {

bool windowsVersionAtLeast(unsigned major, unsigned minor, unsigned servicePackMajor)
{
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.dwMajorVersion = major;
    wanted.dwMinorVersion = minor;
    wanted.wServicePackMajor = WORD(servicePackMajor);
    DWORDLONG mask = 0;
    // Each field gets its own greater-or-equal test, yet the fields are weighed in order, major
    // first: asking for 6.1 with service pack 1 holds on 6.2 without one.
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != FALSE;
}

std::string getPlatformVersion() { return platformVersionText(windowsVersionAtLeast); }

std::optional<LRESULT> WallpaperWindowDelegate(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_SETTINGCHANGE)
        PostMessageW(window, kWallpaperSettingChangedMessage, 0, 0);
    return std::nullopt;
}

} // namespace backdrop_sentry

/*
 * Wraps the Win32 calls on single windows and on the monitor layout, turning HWND, RECT and POINT
 * into plain types. It keeps no state: each call asks the system afresh. Failures show as a null
 * handle, false, nullopt or a default value, without an error code.
 */
#include "platform/win32/windows.h"

#include "platform/win32/wide.h"

#include <windows.h>

#include <cmath>

namespace win32 {
namespace {

HWND hwnd(WindowHandle w) { return static_cast<HWND>(w); }
Rect fromRect(const RECT& r) { return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom)}; }

// Runs once for each monitor while monitors() waits; data carries the address of its list.
BOOL CALLBACK collectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    MONITORINFO info{};
    // The call tells MONITORINFO from the longer MONITORINFOEX by this size and fails when it is
    // not set.
    info.cbSize = sizeof(MONITORINFO); // 40 bytes: bounds, work area, flags
    if (GetMonitorInfoW(monitor, &info)) {
        auto* out = reinterpret_cast<std::vector<MonitorArea>*>(data);
        out->push_back({fromRect(info.rcMonitor), fromRect(info.rcWork), (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    // TRUE continues with the next monitor, even when this one gave no information and was left
    // out.
    return TRUE;
}

} // namespace

static_assert(sizeof(MONITORINFO) == 40);

WindowHandle findWindow(const std::u16string& className, const std::u16string& title)
{
    const std::wstring c = wide(className);
    const std::wstring t = wide(title);
    // Null means any class or any title, so an empty argument does not filter.
    return FindWindowW(c.empty() ? nullptr : c.c_str(), t.empty() ? nullptr : t.c_str());
}

WindowHandle foregroundWindow() { return GetForegroundWindow(); }

bool isAlwaysOnTop(WindowHandle window)
{
    // The call gives 0 on failure, so an invalid window reads as not on top.
    return (GetWindowLongPtrW(hwnd(window), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

bool setAlwaysOnTop(WindowHandle window, bool onTop)
{
    return SetWindowPos(hwnd(window), onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) != 0;
}

std::optional<Rect> windowRect(WindowHandle window)
{
    RECT r{};
    if (!GetWindowRect(hwnd(window), &r))
        return std::nullopt;
    return fromRect(r);
}

bool setWindowPosition(WindowHandle window, double x, double y)
{
    // 0x15: no size, no z-order, no activation.
    return SetWindowPos(hwnd(window), nullptr, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

bool isMinimized(WindowHandle window) { return IsIconic(hwnd(window)) != 0; }

void bringToFront(WindowHandle window)
{
    // Restored first, since raising a minimised window would not show its content.
    if (IsIconic(hwnd(window)))
        ShowWindow(hwnd(window), SW_RESTORE);
    BringWindowToTop(hwnd(window));
    SetForegroundWindow(hwnd(window));
    // SetFocus works only from the thread that owns the window.
    SetFocus(hwnd(window));
}

Point cursorPosition()
{
    POINT p{};
    GetCursorPos(&p);
    return {static_cast<int>(p.x), static_cast<int>(p.y)};
}

std::vector<MonitorArea> monitors()
{
    std::vector<MonitorArea> out;
    EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&out));
    // The enumeration is finished when this returns, so the address of the local list stays valid
    // throughout.
    return out;
}

Rect nearestMonitorBounds(const Rect& rect)
{
    const RECT r{rect.left, rect.top, rect.right, rect.bottom};
    MONITORINFO info{};
    info.cbSize = sizeof(MONITORINFO);
    // A rectangle off every screen still gets a monitor; the virtual screen is used only when the
    // query fails.
    if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info))
        return virtualScreen();
    return fromRect(info.rcMonitor);
}

// x and y can be negative: with a 1920 wide monitor to the left of an equal main one, left is
// -1920 and right is -1920 + 3840 = 1920.
Rect virtualScreen()
{
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return {x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

} // namespace win32

#pragma once

// The calls the floating window makes on its native window handle and on the monitors.

#include <optional>
#include <string>
#include <vector>

namespace win32 {

using WindowHandle = void*; // an HWND

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};
struct Point { int x = 0, y = 0; };
struct MonitorArea {
    Rect bounds;
    Rect workArea;
    bool primary = false;
};

[[nodiscard]] WindowHandle findWindow(const std::u16string& className, const std::u16string& title);
[[nodiscard]] WindowHandle foregroundWindow();
[[nodiscard]] bool isAlwaysOnTop(WindowHandle window);
bool setAlwaysOnTop(WindowHandle window, bool onTop);
[[nodiscard]] std::optional<Rect> windowRect(WindowHandle window);
// Moves without resizing, re-ordering or activating; logical positions round half away from 0.
bool setWindowPosition(WindowHandle window, double x, double y);
[[nodiscard]] bool isMinimized(WindowHandle window);
// Restores a minimised window, then raises, activates and focuses it.
void bringToFront(WindowHandle window);
[[nodiscard]] Point cursorPosition();
[[nodiscard]] std::vector<MonitorArea> monitors();
// The bounds of the monitor nearest to the rectangle.
[[nodiscard]] Rect nearestMonitorBounds(const Rect& rect);
// The virtual screen (SM_XVIRTUALSCREEN .. SM_CYVIRTUALSCREEN).
[[nodiscard]] Rect virtualScreen();

} // namespace win32

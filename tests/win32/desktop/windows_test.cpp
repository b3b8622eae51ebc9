// The floating window's calls on a test window of its own class, and the monitors.
#include "platform/win32/windows.h"
#include "win32/support/win32testkit.h"

#include <algorithm>

namespace {

// Drives the window helpers against a real top-level window, and the monitor helpers against
// whatever screens the session has. TestWindow registers its class, creates and shows the window
// and takes both down again, so one instance at a time can own the class name. Window messages
// arrive on the test's own thread, which is why the tests pump after a change of state before they
// look at the result. The monitor test knows no fixed sizes and checks only how the rectangles
// relate to each other.
class TestWindow {
public:
    TestWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
        m_hwnd = CreateWindowExW(0, kClass, L"Orvanta test window", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200,
                                 nullptr, nullptr, wc.hInstance, nullptr);
        ShowWindow(m_hwnd, SW_SHOWNORMAL);
        pump();
    }
    ~TestWindow()
    {
        // The window goes first, since Windows refuses to unregister a class that still has a
        // window.
        DestroyWindow(m_hwnd);
        UnregisterClassW(kClass, GetModuleHandleW(nullptr));
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND hwnd() const { return m_hwnd; }
    // Handles what is waiting and returns when the queue is empty; it never blocks, unlike a
    // GetMessageW loop.
    static void pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    static constexpr const wchar_t* kClass = L"OrvantaTestWindowClass";

private:
    HWND m_hwnd = nullptr;
};

TEST(NativeWindows, FindMoveTopmostAndBringBack)
{
    TestWindow w;
    ASSERT_NE(w.hwnd(), nullptr);
    EXPECT_EQ(win32::findWindow(u"OrvantaTestWindowClass", u"Orvanta test window"), w.hwnd());
    // Without a title the class name alone has to find the window.
    EXPECT_EQ(win32::findWindow(u"OrvantaTestWindowClass", {}), w.hwnd());

    const auto before = win32::windowRect(w.hwnd());
    ASSERT_TRUE(before);
    // Halves round away from zero on both sides of it: 10.5 becomes 11 and -3.5 becomes -4.
    // Truncation would give 10 and -3.
    ASSERT_TRUE(win32::setWindowPosition(w.hwnd(), 10.5, -3.5));
    const auto moved = win32::windowRect(w.hwnd());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->left, 11);
    EXPECT_EQ(moved->top, -4);
    EXPECT_EQ(moved->right - moved->left, before->right - before->left) << "the size stays";

    EXPECT_FALSE(win32::isAlwaysOnTop(w.hwnd()));
    ASSERT_TRUE(win32::setAlwaysOnTop(w.hwnd(), true));
    EXPECT_TRUE(win32::isAlwaysOnTop(w.hwnd()));
    ASSERT_TRUE(win32::setAlwaysOnTop(w.hwnd(), false));
    EXPECT_FALSE(win32::isAlwaysOnTop(w.hwnd()));

    // Minimized first, so that bringToFront has to restore the window as well as raise it.
    ShowWindow(w.hwnd(), SW_MINIMIZE);
    TestWindow::pump();
    EXPECT_TRUE(win32::isMinimized(w.hwnd()));
    win32::bringToFront(w.hwnd());
    TestWindow::pump();
    EXPECT_FALSE(win32::isMinimized(w.hwnd()));
    EXPECT_EQ(win32::foregroundWindow(), w.hwnd());
}

TEST(NativeMonitors, WorkAreasWithOnePrimaryAndTheNearestMonitorForAnOffscreenRect)
{
    const auto monitors = win32::monitors();
    ASSERT_FALSE(monitors.empty());
    // Exactly one, since a caller that falls back to the primary monitor needs a single answer.
    EXPECT_EQ(std::count_if(monitors.begin(), monitors.end(), [](const auto& m) { return m.primary; }), 1);
    const win32::Rect screen = win32::virtualScreen();
    for (const auto& m : monitors) {
        EXPECT_GE(m.workArea.left, m.bounds.left);
        EXPECT_LE(m.workArea.right, m.bounds.right);
        EXPECT_GT(m.bounds.right, m.bounds.left);
    }
    // Starts 5000 pixels past the right and bottom edges of the whole desktop, so it overlaps no
    // monitor and the answer must come from distance alone.
    const win32::Rect offscreen{screen.right + 5000, screen.bottom + 5000, screen.right + 5100, screen.bottom + 5100};
    const win32::Rect nearest = win32::nearestMonitorBounds(offscreen);
    // The result must equal the bounds of a listed monitor; a rectangle merely clamped to the
    // desktop would not do.
    EXPECT_TRUE(std::any_of(monitors.begin(), monitors.end(), [&](const auto& m) { return m.bounds == nearest; }));
    EXPECT_GE(nearest.left, screen.left);
    EXPECT_GE(nearest.top, screen.top);
    EXPECT_LE(nearest.right, screen.right);
    EXPECT_LE(nearest.bottom, screen.bottom);
    const win32::Point cursor = win32::cursorPosition();
    EXPECT_GE(cursor.x, screen.left);
    // Strictly less, because the right edge of a rectangle is the first column outside it.
    EXPECT_LT(cursor.x, screen.right);
}

} // namespace

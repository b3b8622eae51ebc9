// The watcher's Windows side in the wine prefix: the version test, the window delegate, the
// readers and the registry poller against a registry tree of the test's own, the shell's
// desktop-wallpaper class, and the polling thread.
#include "plugins/backdrop_sentry/win32/win32watcher.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>
#include <tuple>

namespace bs = backdrop_sentry;

namespace {

// A registry tree below HKCU "Software\OrvantaTest\<name>", removed again.
class TestTree {
public:
    // Clears the tree first, since a run that was broken off may have left values under the same
    // name.
    explicit TestTree(const std::wstring& name) : m_path(L"Software\\OrvantaTest\\" + name) { remove(); }
    ~TestTree()
    {
        remove();
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\OrvantaTest"); // only when nothing else is left
    }
    // wchar_t is 16 bits wide on Windows, so copying unit by unit keeps the UTF-16 text, unpaired
    // surrogates included.
    [[nodiscard]] std::u16string base() const { return std::u16string(m_path.begin(), m_path.end()); }
    void set(const std::wstring& key, const std::wstring& name, DWORD type, const void* data, DWORD size)
    {
        HKEY k = nullptr;
        // The key is created together with any parents it lacks. A failing ASSERT leaves this
        // helper only, not the test that called it, and needs a function that returns void.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (m_path + L"\\" + key).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(k, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(k);
    }
    // The size is in bytes and includes the terminating null: "0 0 0" has 5 characters, so (5 + 1)
    // * 2 = 12 bytes are stored. The type can be changed to store the same text as something other
    // than REG_SZ.
    void text(const std::wstring& key, const std::wstring& name, const std::wstring& value, DWORD type = REG_SZ)
    {
        set(key, name, type, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t)));
    }
    void dword(const std::wstring& key, const std::wstring& name, DWORD value) { set(key, name, REG_DWORD, &value, sizeof(value)); }
    void remove() { RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str()); }

private:
    std::wstring m_path;
};

// These three are relative paths. The tests put them below the base of their own tree, so the
// readers find the usual layout without touching the user's settings.
const std::wstring kWallpapers = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Wallpapers";
const std::wstring kDesktop = L"Control Panel\\Desktop";
const std::wstring kColors = L"Control Panel\\Colors";

TEST(WatcherOnWindows, TheVersionTextIsTheRowOfThisSystemsVersion)
{
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    // RtlGetVersion reports the system's version whatever the program's manifest declares, unlike
    // GetVersionEx. The step through void* avoids a warning about casting between function types.
    const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    ASSERT_NE(rtlGetVersion, nullptr);
    OSVERSIONINFOEXW info{};
    // The call reads this size to know which structure it was given, so it must be set first.
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_EQ(rtlGetVersion(&info), 0);
    const auto system = std::make_tuple(unsigned(info.dwMajorVersion), unsigned(info.dwMinorVersion), unsigned(info.wServicePackMajor));
    // Tuples compare from the left: 6.1 with service pack 1 is at least (6, 1, 0) but not (6, 2,
    // 0). The expected text comes from the same table as the result, so the test checks how the
    // version is found, not the wording of the rows.
    const std::string expected = bs::platformVersionText(
        [&](unsigned ma, unsigned mi, unsigned sp) { return system >= std::make_tuple(ma, mi, sp); });
    EXPECT_EQ(bs::getPlatformVersion(), expected) << info.dwMajorVersion << "." << info.dwMinorVersion;
    std::cout << "this prefix: " << info.dwMajorVersion << "." << info.dwMinorVersion << " sp" << info.wServicePackMajor << " -> \""
              << expected << "\"\n";
}

TEST(WatcherOnWindows, WideToUtf8AgreesWithTheSystemsStrictConversion)
{
    struct Row {
        const char* name;
        std::wstring text;
    };
    // The valid rows cover UTF-8 sequences of every length: one byte for ASCII, two for é, three
    // for the Chinese characters, four for the surrogate pair. The two lone halves have no valid
    // conversion.
    const Row rows[] = {
        {"ascii", L"C:\\Windows\\Web\\img0.jpg"},
        {"chinese", L"D:\\壁纸\\图.png"},
        {"accent", L"Café"},
        {"pair", std::wstring{L'x', wchar_t(0xD83D), wchar_t(0xDE00)}},
        {"lone_high", std::wstring{L'a', wchar_t(0xD83D), L'b'}},
        {"lone_low", std::wstring{wchar_t(0xDE00)}},
    };
    for (const Row& row : rows) {
        // Strict mode returns 0 for an unpaired surrogate, so the expected text is empty as a
        // whole; the a and b around the lone half are not kept. The length is passed in, so no
        // terminator is counted.
        const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, row.text.data(), int(row.text.size()), nullptr, 0, nullptr, nullptr);
        std::string system(std::size_t(n > 0 ? n : 0), '\0');
        if (n > 0)
            WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, row.text.data(), int(row.text.size()), system.data(), n, nullptr, nullptr);
        const std::u16string text(row.text.begin(), row.text.end());
        EXPECT_EQ(bs::WideToUtf8(text), system) << row.name;
    }
}

// The window's own handling, reached only when the delegate leaves a message unhandled.
int ownSettingChanges = 0;
LRESULT CALLBACK delegatingWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // Tests whether there is a result, not its value, so a handled message that returns 0 would
    // still end here.
    if (const auto handled = bs::WallpaperWindowDelegate(w, m, wp, lp))
        return *handled;
    if (m == WM_SETTINGCHANGE)
        ++ownSettingChanges;
    return DefWindowProcW(w, m, wp, lp);
}

TEST(WatcherOnWindows, EverySettingChangePostsExactlyOneMessageAndIsNotHandled)
{
    WNDCLASSW cls{};
    cls.lpfnWndProc = delegatingWindowProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"OrvantaSentryDelegateTest";
    RegisterClassW(&cls);
    // A message-only window receives no broadcasts, so a setting change elsewhere in the system
    // cannot add to the posts counted below.
    HWND window = CreateWindowExW(0, cls.lpszClassName, L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, cls.hInstance, nullptr);
    ASSERT_NE(window, nullptr);

    struct Row {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int posts;
    };
    static const wchar_t environment[] = L"Environment";
    // The lParam of wallpaper_action does not point to a string, so that row holds only while the
    // delegate leaves lParam unread. The last row guards against a loop: a post in answer to the
    // posted message would never end.
    const Row rows[] = {
        {"plain", WM_SETTINGCHANGE, 0, 0, 1},
        {"environment", WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(environment), 1},
        {"wallpaper_action", WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0x1234, 1},
        {"other_message", WM_SIZE, 0, 0, 0},
        {"the_posted_message_itself", bs::kWallpaperSettingChangedMessage, 0, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(bs::WallpaperWindowDelegate(window, row.message, row.wParam, row.lParam).has_value()) << row.name;
        // Reset after the direct call, which bypasses the window procedure, so the count belongs
        // to the sent message alone.
        ownSettingChanges = 0;
        SendMessageW(window, row.message, row.wParam, row.lParam);
        EXPECT_EQ(ownSettingChanges, row.message == WM_SETTINGCHANGE ? 1 : 0) << row.name << ": the window's own handling follows";
        int posts = 0;
        MSG msg;
        // Equal lower and upper bounds pick out this one message, and PM_REMOVE empties the queue
        // so that the next row starts from zero.
        while (PeekMessageW(&msg, window, bs::kWallpaperSettingChangedMessage, bs::kWallpaperSettingChangedMessage, PM_REMOVE)) {
            ++posts;
            EXPECT_EQ(msg.wParam, WPARAM(0)) << row.name;
            EXPECT_EQ(msg.lParam, LPARAM(0)) << row.name;
        }
        EXPECT_EQ(posts, 2 * row.posts) << row.name << ": one post for the direct call, one for the sent message";
    }
    // The window goes first, because a class cannot be unregistered while a window of it exists.
    DestroyWindow(window);
    UnregisterClassW(cls.lpszClassName, cls.hInstance);
}

TEST(WatcherOnWindows, TheReadersOnTheRealRegistryKeepTheirDefaults)
{
    struct Row {
        const char* name;
        std::function<void(TestTree&)> setup;
        const char* type;
        const char* win7Type;
        const char* color; // on the Windows 7 road
        const char* win7Path;
    };
    // The two type readers part where BackgroundType is missing or is not a number: the first says
    // picture, the Windows 7 one says solid_color unless there is a usable path. An unpaired
    // surrogate or a path of 260 characters counts as no path, so both the type and the path fall
    // back.
    const Row rows[] = {
        {"solid_colour",
         [](TestTree& t) {
             t.dword(kWallpapers, L"BackgroundType", 1);
             t.text(kColors, L"Background", L"0 0 0");
         },
         "solid_color", "solid_color", "0 0 0", ""},
        {"colour_over_64_bytes",
         [](TestTree& t) {
             // The type is still read as a solid colour; it is the colour text that is too long:
             // 40 digits and the null make 41 * 2 = 82 bytes, over the 64 in the row's name, and
             // the colour stays empty.
             t.dword(kWallpapers, L"BackgroundType", 1);
             t.text(kColors, L"Background", std::wstring(40, L'9'));
         },
         "solid_color", "solid_color", "", ""},
        {"colour_of_another_type",
         [](TestTree& t) {
             // The text would be a good colour as REG_SZ; stored as REG_EXPAND_SZ it is not taken.
             t.dword(kWallpapers, L"BackgroundType", 1);
             t.text(kColors, L"Background", L"1 2 3", REG_EXPAND_SZ);
         },
         "solid_color", "solid_color", "", ""},
        {"no_type_and_an_empty_path",
         [](TestTree& t) {
             t.text(kDesktop, L"Wallpaper", L"");
             t.text(kColors, L"Background", L"10 20 30");
         },
         "picture", "solid_color", "10 20 30", ""},
        {"type_as_text", [](TestTree& t) { t.text(kWallpapers, L"BackgroundType", L"1"); }, "picture", "solid_color", "", ""},
        {"chinese_path", [](TestTree& t) { t.text(kDesktop, L"Wallpaper", L"C:\\壁纸\\图.bmp"); }, "picture", "picture", "",
         "C:\\壁纸\\图.bmp"},
        {"unpaired_surrogate",
         [](TestTree& t) { t.text(kDesktop, L"Wallpaper", std::wstring{L'C', wchar_t(0xD800), L'x'}); }, "picture", "solid_color",
         "", ""},
        {"path_of_260_characters", [](TestTree& t) { t.text(kDesktop, L"Wallpaper", std::wstring(260, L'p')); }, "picture",
         "solid_color", "", ""},
    };
    for (const Row& row : rows) {
        // Built anew for each row, so that a value one row has set cannot answer for a value the
        // next row leaves out.
        TestTree tree(L"WatcherReaders");
        row.setup(tree);
        const bs::Win32WatcherRegistry reg(tree.base());
        EXPECT_EQ(bs::ReadWallpaperType(reg), row.type) << row.name;
        EXPECT_EQ(bs::ReadWin7WallpaperType(reg), row.win7Type) << row.name;
        EXPECT_EQ(bs::readWin7State(reg).color, row.color) << row.name;
        EXPECT_EQ(bs::ReadWin7WallpaperPath(reg), row.win7Path) << row.name;
    }
}

TEST(WatcherOnWindows, TheRegistryPollerSendsOneEventPerChangedPass)
{
    TestTree tree(L"WatcherWin7");
    tree.text(kDesktop, L"Wallpaper", L"C:\\a.bmp");
    const bs::Win32WatcherRegistry reg(tree.base());
    bs::PollState state;
    bs::Win7Poller poller(state, {});
    // Takes the present state as the starting point, which is why the first pass over an unchanged
    // desktop reports nothing.
    poller.start(reg);
    EXPECT_FALSE(poller.pass(reg).has_value()) << "an unchanged desktop";

    tree.text(kDesktop, L"Wallpaper", L"C:\\Café.bmp");
    auto event = poller.pass(reg);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(*event, (std::vector<bs::MonitorEntry>{{"C:\\Café.bmp", "picture", ""}}));

    // Two writes between two passes give one event with the last path, since a pass compares
    // states and does not count writes. The pass after it is empty because the new state has
    // become the one to compare with.
    tree.text(kDesktop, L"Wallpaper", L"C:\\b.bmp");
    tree.text(kDesktop, L"Wallpaper", L"C:\\壁纸.bmp");
    event = poller.pass(reg);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->at(0).path, "C:\\壁纸.bmp");
    EXPECT_FALSE(poller.pass(reg).has_value());
}

TEST(WatcherOnWindows, TheShellsDesktopWallpaperClassIsTriedOnce)
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        auto object = bs::ComDesktopWallpaper::create();
        RecordProperty("IDesktopWallpaper", object ? "present" : "absent");
        std::cout << "IDesktopWallpaper in this prefix: " << (object ? "present" : "absent") << "\n";
        if (object) {
            const auto count = object->monitorCount();
            ASSERT_TRUE(count.has_value());
            const bs::Win32WatcherRegistry reg;
            // The list may leave a monitor out but must not hold more entries than the shell
            // reports.
            EXPECT_LE(bs::BuildMonitorList(*object, reg).size(), std::size_t(*count));
        }
    }
    if (com == S_OK)
        CoUninitialize();
}

// Lines from the polling thread, which can outlive a test: shared, not on the stack.
struct Lines {
    std::mutex lock;
    std::vector<std::string> lines;
    // Takes the lock itself, so it must not be called by a thread that already holds it:
    // std::mutex cannot be locked twice.
    int count(const std::string& line)
    {
        const std::lock_guard g(lock);
        return int(std::count(lines.begin(), lines.end(), line));
    }
};

// The condition is tested before the time, so one that already holds succeeds even with a limit of
// zero. The limit can be overrun by about one 20 ms sleep.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// One watcher session on a forced road, with the log collected; ends with the thread's end.
class WatcherSession {
public:
    std::shared_ptr<Lines> lines = std::make_shared<Lines>();
    explicit WatcherSession(bool windows7) : m_com(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
    {
        bs::forceWatcherRoad(windows7);
        // The log function holds its own share of the lines, so a thread that logs after the
        // session has gone still writes to live memory. It is set before the watcher is
        // initialized so that no early line is lost.
        bs::setWatcherLog([l = lines](const std::string& line) {
            const std::lock_guard g(l->lock);
            l->lines.push_back(line);
        });
        bs::InitializeWallpaperWatcher();
    }
    ~WatcherSession()
    {
        // The steps depend on each other: the wait counts log lines, so the log may be removed
        // only after it. A thread without its object counts as ended without a stopped line: with
        // 2 started and 2 failed, 0 stopped is enough, while 1 started and 0 failed needs 1. After
        // five seconds the shutdown goes on regardless.
        bs::StopWallpaperWatch();
        // The thread ends after its pass; wait for it, so no pass runs into the next test.
        waitFor([this] { return stopped() >= started() - failed(); }, std::chrono::seconds(5));
        bs::ShutdownWallpaperWatcher();
        bs::setWatcherLog({});
        bs::forceWatcherRoad(std::nullopt);
        if (m_com == S_OK)
            CoUninitialize();
    }
    // Compares whole lines with the watcher's log texts, so a changed wording there makes these
    // counts stay at zero and the waits run out.
    int started()
    {
        return lines->count("[QUVIO] Modern polling thread started") + lines->count("[QUVIO] Windows 7 polling thread started");
    }
    int stopped()
    {
        return lines->count("[QUVIO] Modern polling thread stopped") + lines->count("[QUVIO] Windows 7 polling thread stopped");
    }
    int failed() { return lines->count("[QUVIO] Modern polling thread: failed to create IDesktopWallpaper"); }

private:
    HRESULT m_com;
};

TEST(WatcherOnWindows, TwoStartsRunOneThreadAndAThreadWithoutItsObjectLeavesTheFlagFree)
{
    WatcherSession session(false);
    bs::StartWallpaperWatch();
    bs::StartWallpaperWatch();
    ASSERT_TRUE(waitFor([&] { return session.started() == 1; }, std::chrono::seconds(5)));
    // Either outcome is valid, depending on whether the system has the class. 1.5 seconds without
    // the failure line are taken to mean that the thread got its object.
    if (waitFor([&] { return session.failed() == 1; }, std::chrono::milliseconds(1500))) {
        // No desktop-wallpaper class (wine has none): the next start runs a thread again.
        EXPECT_FALSE(bs::wallpaperWatchRunning());
        bs::StartWallpaperWatch();
        EXPECT_TRUE(waitFor([&] { return session.started() == 2; }, std::chrono::seconds(5)));
    } else {
        EXPECT_TRUE(bs::wallpaperWatchRunning());
        // The wait above has run its full time by now, so a second thread would have logged its
        // start.
        EXPECT_EQ(session.started(), 1);
    }
}

TEST(WatcherOnWindows, TheRegistryRoadsThreadSendsOneEventForAChangeOfTheDesktopsWallpaper)
{
    // The thread reads the user's real desktop key, not a test tree, so the old value is kept with
    // its type and put back at the end.
    struct Saved {
        std::vector<BYTE> data;
        DWORD type = REG_SZ;
        bool present = false;
    } saved;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD size = 0;
    // The first query has no buffer and gives the type and size, the second fetches the bytes. If
    // the value is missing, present stays false and the end of the test deletes it instead of
    // writing an empty one.
    if (RegQueryValueExW(key, L"Wallpaper", nullptr, &saved.type, nullptr, &size) == ERROR_SUCCESS) {
        saved.data.resize(size);
        saved.present = RegQueryValueExW(key, L"Wallpaper", nullptr, &saved.type, saved.data.data(), &size) == ERROR_SUCCESS;
    }
    const auto setPath = [&](const std::wstring& p) {
        RegSetValueExW(key, L"Wallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(p.c_str()), DWORD((p.size() + 1) * sizeof(wchar_t)));
    };
    // Written before the thread starts, so that it belongs to the state the thread begins with and
    // is not itself a change.
    setPath(L"C:\\before.bmp");

    auto events = std::make_shared<Lines>(); // each event's first path
    {
        // The block ends the session, and with it waits for the thread, before the old wallpaper
        // is put back; otherwise the thread could report that as a change.
        WatcherSession session(true);
        bs::StartWallpaperWatch();
        bs::OnListen([events](const bs::WallpaperEvent& e) {
            const std::lock_guard g(events->lock);
            // An event without monitors is kept as a line of its own, because front() on an empty
            // list is undefined and a dropped event would escape the final comparison.
            events->lines.push_back(e.monitors.empty() ? "<none>" : e.monitors.front().path);
        });
        // EXPECT and not ASSERT from here to the end of the block: returning early would skip
        // putting the wallpaper back.
        EXPECT_TRUE(waitFor([&] { return session.started() == 1; }, std::chrono::seconds(5)));
        std::this_thread::sleep_for(std::chrono::milliseconds(2200));
        EXPECT_EQ(events->count("C:\\before.bmp"), 0) << "no first event on this road, none for an unchanged desktop";
        setPath(L"C:\\壁纸\\after.bmp");
        EXPECT_TRUE(waitFor([&] { return events->count("C:\\壁纸\\after.bmp") == 1; }, std::chrono::seconds(4)));
        // Leaves time for a second event for the same change, which the comparison of the whole
        // list would then show.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        // The lines are read directly, since count() would take the same lock again. The guard was
        // declared after the session and so is released before it ends, which lets a listener
        // still running finish while the session waits.
        const std::lock_guard g(events->lock);
        EXPECT_EQ(events->lines, std::vector<std::string>{"C:\\壁纸\\after.bmp"});
    }
    // The bytes go back as they were read, terminator included, and with their old type, so a
    // REG_EXPAND_SZ value stays one.
    if (saved.present)
        RegSetValueExW(key, L"Wallpaper", 0, saved.type, saved.data.data(), DWORD(saved.data.size()));
    else
        RegDeleteValueW(key, L"Wallpaper");
    RegCloseKey(key);
}

} // namespace

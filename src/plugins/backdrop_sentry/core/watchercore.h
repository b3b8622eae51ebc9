#pragma once

// The watcher's platform-neutral half: the state and its compare, the event record, the
// version text, the registry readers and the two pollers, over small reader interfaces in
// plain types, so the Windows build compiles it unchanged and tests drive it with fakes.
#include "platform/wallpaperstate.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backdrop_sentry {

inline constexpr auto kWallpaperEventChannel = "quvio/wallpaper_events";
inline constexpr auto kWallpaperChangedEvent = "wallpaperChanged";
inline constexpr auto kSentryChannel = "backdrop_sentry";
// WM_APP + 0x65, posted with wParam 0 and lParam 0 on every WM_SETTINGCHANGE.
inline constexpr unsigned kWallpaperSettingChangedMessage = 0x8065;
inline constexpr unsigned kSettingChangeMessage = 0x001A;

// One monitor of an event, all texts UTF-8.
using MonitorEntry = platform::WallpaperMonitor;

// The one event on the channel: {"eventType": "wallpaperChanged", "monitors": [...]}.
struct WallpaperEvent {
    std::vector<MonitorEntry> monitors;
};

// UTF-16 to UTF-8; invalid input (an unpaired surrogate) gives the empty text.
[[nodiscard]] std::string WideToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
[[nodiscard]] std::u16string Utf8ToWide(std::string_view text);
// Every unit lower-cased with the C library's towlower and "/" turned into "\".
[[nodiscard]] std::u16string NormalizeWallpaperPath(std::u16string_view path);

// What one pass compares: the path of monitor 0 (modern: normalised), the type and colour.
struct WatchedState {
    std::u16string path;
    std::string type;
    std::string color;
};
// "path|type|colour" in UTF-8, compared byte for byte.
[[nodiscard]] std::string stateText(const WatchedState& s);

// "Windows " + "10+", "8", "7" or nothing; atLeast(major, minor, servicePackMajor) asks
// whether the system is at least that version.
using VersionTest = std::function<bool(unsigned major, unsigned minor, unsigned servicePackMajor)>;
[[nodiscard]] std::string platformVersionText(const VersionTest& atLeast);

// The registry as the readers see it: one value's type and raw bytes under HKCU.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegDword = 4;
struct RawRegValue {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};
class WatcherRegistry {
public:
    virtual ~WatcherRegistry() = default;
    // None when the key cannot be opened or the value is missing.
    [[nodiscard]] virtual std::optional<RawRegValue> query(std::u16string_view key, std::u16string_view name) const = 0;
};

inline constexpr auto kWallpapersKeyW = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Wallpapers";
inline constexpr auto kDesktopKeyW = u"Control Panel\\Desktop";
inline constexpr auto kColorsKeyW = u"Control Panel\\Colors";
// The readers' buffers: 260 UTF-16 units for the path, 64 bytes for the colour.
inline constexpr std::size_t kPathBufferUnits = 260;
inline constexpr std::size_t kColorBufferBytes = 64;

// "BackgroundType" mapped by the type table; "picture" when it is missing or no DWORD.
[[nodiscard]] std::string ReadWallpaperType(const WatcherRegistry& registry);
// The same, but without a usable value the path decides: "picture" or "solid_color".
[[nodiscard]] std::string ReadWin7WallpaperType(const WatcherRegistry& registry);
// "Control Panel\Desktop" "Wallpaper" whatever its type, at most 259 units; "" otherwise.
[[nodiscard]] std::u16string ReadWin7WallpaperPathWide(const WatcherRegistry& registry);
[[nodiscard]] std::string ReadWin7WallpaperPath(const WatcherRegistry& registry);
// "Control Panel\Colors" "Background", a REG_SZ of at most 64 bytes up to its first NUL.
[[nodiscard]] std::string ReadBackgroundColor(const WatcherRegistry& registry);

// The shell's per-monitor wallpaper, as the desktop-wallpaper interface answers.
class DesktopWallpaperSource {
public:
    virtual ~DesktopWallpaperSource() = default;
    [[nodiscard]] virtual std::optional<std::uint32_t> monitorCount() = 0;
    [[nodiscard]] virtual std::optional<std::u16string> monitorDevicePath(std::uint32_t index) = 0;
    // "" when the monitor shows no picture or it cannot be read.
    [[nodiscard]] virtual std::u16string wallpaper(const std::u16string& monitorId) = 0;
};

// Every monitor whose device path reads, in index order, with the raw path; type and
// colour read once. Empty when the count cannot be read.
[[nodiscard]] std::vector<MonitorEntry> BuildMonitorList(DesktopWallpaperSource& source, const WatcherRegistry& registry);

// A whole log line ("[QUVIO] ..."), UTF-8.
using WatcherLog = std::function<void(const std::string&)>;

// The last state seen, shared by every registration; the lock also guards the host's sink.
struct PollState {
    std::mutex lock;
    WatchedState last;
};

// Compares current with the last state under the lock and keeps it when it differs,
// logging "[QUVIO] <road> polling: wallpaper state changed - 'last' -> 'current'".
bool compareAndStore(PollState& state, const WatchedState& current, std::string_view road, const WatcherLog& log);

// The modern road: monitor 0 of the desktop-wallpaper interface, its path normalised.
class ModernPoller {
public:
    ModernPoller(PollState& state, WatcherLog log);
    // The initial state from the shared instance (none: the state stays as it was).
    void start(DesktopWallpaperSource* shared, const WatcherRegistry& registry);
    // One pass after the wait: the event's monitors when the state changed.
    [[nodiscard]] std::optional<std::vector<MonitorEntry>> pass(DesktopWallpaperSource& own, const WatcherRegistry& registry);

private:
    [[nodiscard]] std::optional<WatchedState> read(DesktopWallpaperSource& source, const WatcherRegistry& registry, bool logFailures);
    PollState& m_state;
    WatcherLog m_log;
};

// The Windows 7 road: the registry only, the path compared as stored, one entry.
class Win7Poller {
public:
    Win7Poller(PollState& state, WatcherLog log);
    void start(const WatcherRegistry& registry);
    [[nodiscard]] std::optional<std::vector<MonitorEntry>> pass(const WatcherRegistry& registry);

private:
    PollState& m_state;
    WatcherLog m_log;
};

[[nodiscard]] WatchedState readWin7State(const WatcherRegistry& registry);

} // namespace backdrop_sentry

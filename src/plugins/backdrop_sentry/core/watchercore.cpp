/*
 * Detects wallpaper changes by comparing path, type and colour with the last reading kept in
 * PollState. Both pollers work alike: start stores a first reading without reporting a change, and
 * each pass reads again, lets compareAndStore decide and returns a monitor list only on a change.
 * ModernPoller takes the path from a DesktopWallpaperSource, Win7Poller from the registry; type
 * and colour come from the registry for both. start belongs before the first pass, which otherwise
 * compares with whatever PollState holds.
 */
#include "plugins/backdrop_sentry/core/watchercore.h"

#include "platform/native/text.h"

#include <cwctype>

namespace backdrop_sentry {
namespace {

// Little-endian UTF-16 units of a registry text, up to the first NUL; none when the data
// fills maxUnits without a NUL (the buffer would have had no room for it).
std::optional<std::u16string> unitsUpToNul(const std::vector<std::uint8_t>& data, std::size_t maxUnits)
{
    std::u16string units;
    // Stops before an odd last byte, which makes no whole unit.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto u = char16_t(data[i] | (data[i + 1] << 8));
        if (u == 0)
            return units;
        units += u;
    }
    // With maxUnits 4, three units without a NUL pass, but four do not, as the NUL would be a
    // fifth.
    if (units.size() >= maxUnits)
        return std::nullopt;
    return units;
}

// A missing value, another type or a size other than 4 bytes gives nullopt, and each caller picks
// its own fallback.
std::optional<std::uint32_t> readBackgroundType(const WatcherRegistry& registry)
{
    const auto v = registry.query(kWallpapersKeyW, u"BackgroundType");
    if (!v || v->type != kRegDword || v->data.size() != 4)
        return std::nullopt;
    return std::uint32_t(v->data[0]) | std::uint32_t(v->data[1]) << 8 | std::uint32_t(v->data[2]) << 16
        | std::uint32_t(v->data[3]) << 24;
}

// Other types get an empty colour, so a new background colour behind a picture does not count as a
// change.
std::string colorFor(const std::string& type, const WatcherRegistry& registry)
{
    return type == "solid_color" ? ReadBackgroundColor(registry) : std::string();
}

} // namespace

std::string WideToUtf8(std::u16string_view text) { return native::utf8FromUtf16(text).value_or(std::string()); }

std::u16string Utf8ToWide(std::string_view text) { return native::utf16FromUtf8(text); }

// Brings the spellings of one path to a single form, so that slashes or case alone do not look
// like a change: C:/Pics/A.JPG becomes c:\pics\a.jpg.
std::u16string NormalizeWallpaperPath(std::u16string_view path)
{
    std::u16string out(path);
    for (char16_t& u : out) {
        if (u == u'/') {
            u = u'\\';
            continue;
        }
        const auto lower = static_cast<std::uint32_t>(std::towlower(static_cast<std::wint_t>(u)));
        // A result beyond 16 bits would be cut by the cast, so the unit then stays as it is.
        if (lower <= 0xFFFF)
            u = char16_t(lower);
    }
    return out;
}

// Serves both the comparison and the log line; a picture gives c:\a.jpg|picture| with nothing
// after the last bar.
std::string stateText(const WatchedState& s) { return WideToUtf8(s.path) + '|' + s.type + '|' + s.color; }

std::string platformVersionText(const VersionTest& atLeast)
{
    std::string text = "Windows ";
    if (atLeast && atLeast(10, 0, 0))
        text += "10+";
    else if (atLeast && atLeast(6, 2, 0))
        text += "8";
    else if (atLeast && atLeast(6, 1, 0))
        text += "7";
    return text;
}

std::string ReadWallpaperType(const WatcherRegistry& registry)
{
    const auto type = readBackgroundType(registry);
    return type ? platform::backgroundTypeText(*type) : "picture";
}

// Without a recorded type the path decides, whereas ReadWallpaperType then assumes a picture.
std::string ReadWin7WallpaperType(const WatcherRegistry& registry)
{
    if (const auto type = readBackgroundType(registry))
        return platform::backgroundTypeText(*type);
    return ReadWin7WallpaperPath(registry).empty() ? "solid_color" : "picture";
}

std::u16string ReadWin7WallpaperPathWide(const WatcherRegistry& registry)
{
    const auto v = registry.query(kDesktopKeyW, u"Wallpaper");
    // The limit counts units and the data bytes, hence the 2. Data that is too long gives an empty
    // path, not a shortened one.
    if (!v || v->data.size() > kPathBufferUnits * 2)
        return {};
    return unitsUpToNul(v->data, kPathBufferUnits).value_or(std::u16string());
}

std::string ReadWin7WallpaperPath(const WatcherRegistry& registry) { return WideToUtf8(ReadWin7WallpaperPathWide(registry)); }

std::string ReadBackgroundColor(const WatcherRegistry& registry)
{
    const auto v = registry.query(kColorsKeyW, u"Background");
    if (!v || v->type != kRegSz || v->data.size() > kColorBufferBytes)
        return {};
    // This limit is in bytes, so it is halved to units.
    return WideToUtf8(unitsUpToNul(v->data, kColorBufferBytes / 2).value_or(std::u16string()));
}

// Type and colour are read once and repeated in each entry. Paths keep the source's spelling,
// unlike the normalized one that ModernPoller::read compares.
std::vector<MonitorEntry> BuildMonitorList(DesktopWallpaperSource& source, const WatcherRegistry& registry)
{
    std::vector<MonitorEntry> list;
    const auto count = source.monitorCount();
    if (!count)
        return list;
    const std::string type = ReadWallpaperType(registry);
    const std::string color = colorFor(type, registry);
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto id = source.monitorDevicePath(i);
        // Skipped monitors leave no gap, so a position in the list need not be the monitor's
        // index.
        if (!id)
            continue;
        list.push_back({WideToUtf8(source.wallpaper(*id)), type, color});
    }
    return list;
}

// Returns true when the reading differs from the stored one, which it then replaces. Comparing and
// storing under one lock keeps two callers from both reporting the same change.
bool compareAndStore(PollState& state, const WatchedState& current, std::string_view road, const WatcherLog& log)
{
    std::string before;
    const std::string after = stateText(current);
    {
        const std::lock_guard lock(state.lock);
        before = stateText(state.last);
        if (before == after)
            return false;
        state.last = current;
    }
    // Logged after the lock is released, so a slow log holds up no other user of the state.
    if (log)
        log("[QUVIO] " + std::string(road) + " polling: wallpaper state changed - '" + before + "' -> '" + after + "'");
    return true;
}

ModernPoller::ModernPoller(PollState& state, WatcherLog log) : m_state(state), m_log(std::move(log)) {}

// Takes the path from monitor 0 alone, while the list sent after a change covers the others too.
std::optional<WatchedState> ModernPoller::read(DesktopWallpaperSource& source, const WatcherRegistry& registry, bool logFailures)
{
    const auto count = source.monitorCount();
    if (!count || *count == 0) {
        // A failed count is logged as 0, the same as a real count of 0.
        if (logFailures && m_log)
            m_log("[QUVIO] Modern polling: no monitors found (count=" + std::to_string(count.value_or(0)) + ")");
        return std::nullopt;
    }
    const auto id = source.monitorDevicePath(0);
    if (!id) {
        if (logFailures && m_log)
            m_log("[QUVIO] Modern polling: failed to get monitor ID");
        return std::nullopt;
    }
    WatchedState s;
    s.path = NormalizeWallpaperPath(source.wallpaper(*id));
    s.type = ReadWallpaperType(registry);
    s.color = colorFor(s.type, registry);
    return s;
}

// Without a source or a first reading the stored state stays as it was. Failed readings are not
// logged here; pass does that.
void ModernPoller::start(DesktopWallpaperSource* shared, const WatcherRegistry& registry)
{
    if (m_log)
        m_log("[QUVIO] Starting modern Windows polling");
    if (!shared)
        return;
    const auto initial = read(*shared, registry, false);
    if (!initial)
        return;
    {
        const std::lock_guard lock(m_state.lock);
        m_state.last = *initial;
    }
    if (m_log)
        m_log("[QUVIO] Initial modern wallpaper path: " + WideToUtf8(initial->path) + ", type: " + initial->type
              + ", color: " + initial->color);
}

// nullopt stands for a failed reading as well as for no change. A failed reading leaves the stored
// state alone, so a later pass can still find the change.
std::optional<std::vector<MonitorEntry>> ModernPoller::pass(DesktopWallpaperSource& own, const WatcherRegistry& registry)
{
    const auto current = read(own, registry, true);
    if (!current || !compareAndStore(m_state, *current, "Modern", m_log))
        return std::nullopt;
    if (m_log)
        m_log("[QUVIO] Modern polling detected wallpaper change");
    // Reads the source and registry again, so the list can already be newer than the state just
    // stored.
    return BuildMonitorList(own, registry);
}

// Keeps the path as the registry spells it, so a change of case or slashes alone does count here.
WatchedState readWin7State(const WatcherRegistry& registry)
{
    WatchedState s;
    s.path = ReadWin7WallpaperPathWide(registry);
    s.type = ReadWin7WallpaperType(registry);
    s.color = colorFor(s.type, registry);
    return s;
}

Win7Poller::Win7Poller(PollState& state, WatcherLog log) : m_state(state), m_log(std::move(log)) {}

void Win7Poller::start(const WatcherRegistry& registry)
{
    if (m_log)
        m_log("[QUVIO] Starting Windows 7 compatible polling");
    const WatchedState initial = readWin7State(registry);
    {
        // The reading is done before locking, so the lock covers only the assignment.
        const std::lock_guard lock(m_state.lock);
        m_state.last = initial;
    }
    if (m_log)
        m_log("[QUVIO] Initial Windows 7 wallpaper path: " + WideToUtf8(initial.path) + ", type: " + initial.type
              + ", color: " + initial.color);
}

std::optional<std::vector<MonitorEntry>> Win7Poller::pass(const WatcherRegistry& registry)
{
    const WatchedState current = readWin7State(registry);
    if (!compareAndStore(m_state, current, "Windows 7", m_log))
        return std::nullopt;
    if (m_log)
        m_log("[QUVIO] Windows 7 polling detected wallpaper change");
    // A single entry built from the reading just compared, so it matches the stored state exactly.
    return std::vector<MonitorEntry>{{WideToUtf8(current.path), current.type, current.color}};
}

} // namespace backdrop_sentry

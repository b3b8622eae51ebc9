// The watcher's rules and pollers over fake readers; free of Qt, so the Windows build runs
// it too.
#include "plugins/backdrop_sentry/core/watchercore.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace bs = backdrop_sentry;

namespace {

// Lays text out as the registry stores it: UTF-16 with the low byte first, then a two-byte
// terminator. u"1" becomes 31 00 00 00. The length comes from the view, so a zero inside the text
// is kept and does not end it.
std::vector<std::uint8_t> szBytes(std::u16string_view text, bool withNul = true)
{
    std::vector<std::uint8_t> out;
    for (const char16_t u : text) {
        out.push_back(std::uint8_t(u & 0xFF));
        out.push_back(std::uint8_t(u >> 8));
    }
    if (withNul)
        out.insert(out.end(), {0, 0});
    return out;
}
// The type can be changed while the bytes stay the same, so a row can test the type check alone.
bs::RawRegValue sz(std::u16string_view text, std::uint32_t type = bs::kRegSz) { return {type, szBytes(text)}; }
bs::RawRegValue dword(std::uint32_t v)
{
    // Low byte first, as a DWORD is stored: 2 becomes 02 00 00 00.
    return {bs::kRegDword, {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}};
}

// An in-memory registry that tests change between two passes of a poller. Key and value names are
// compared exactly, unlike in the Windows registry, which ignores case, so a test must use the
// spelling the readers ask for.
class FakeRegistry final : public bs::WatcherRegistry {
public:
    std::map<std::pair<std::u16string, std::u16string>, bs::RawRegValue> values;
    mutable int queries = 0;
    void set(std::u16string_view key, std::u16string_view name, bs::RawRegValue v) { values[{std::u16string(key), std::u16string(name)}] = std::move(v); }
    void remove(std::u16string_view key, std::u16string_view name) { values.erase({std::u16string(key), std::u16string(name)}); }
    // A missing value is nullopt, which differs from a stored value with empty text. The caller
    // gets a copy, so later changes to the map do not reach it.
    std::optional<bs::RawRegValue> query(std::u16string_view key, std::u16string_view name) const override
    {
        ++queries;
        const auto it = values.find({std::u16string(key), std::u16string(name)});
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }
};

// Monitors by device path; a monitor without an id cannot be read.
class FakeDesktop final : public bs::DesktopWallpaperSource {
public:
    struct Monitor {
        std::optional<std::u16string> id;
        std::u16string path;
    };
    std::vector<Monitor> monitors;
    bool countFails = false;
    // A failed count (nullopt) and a count of zero are separate answers, so a test can provoke
    // either one.
    std::optional<std::uint32_t> monitorCount() override
    {
        if (countFails)
            return std::nullopt;
        return std::uint32_t(monitors.size());
    }
    // An index past the end gives the same answer as a monitor that cannot be read.
    std::optional<std::u16string> monitorDevicePath(std::uint32_t i) override
    {
        return i < monitors.size() ? monitors[i].id : std::nullopt;
    }
    // Looks the monitor up by the id that monitorDevicePath returned. A monitor without an id
    // equals no string, so its path is never handed out; an id that is not found gives an empty
    // path.
    std::u16string wallpaper(const std::u16string& id) override
    {
        for (const auto& m : monitors)
            if (m.id == id)
                return m.path;
        return {};
    }
};

// The text is derived only from "is the system at least this version" questions, so each row plays
// a system by answering them.
TEST(WatcherCore, TheVersionTextFollowsTheVersionTest)
{
    struct Row {
        const char* name;
        unsigned major, minor, sp;
        const char* expected;
    };
    // The name is that of the highest step reached, so 6.3 is still "Windows 8". Vista is below
    // the lowest step and keeps the bare prefix with its trailing space.
    const Row rows[] = {
        {"windows_10", 10, 0, 0, "Windows 10+"},   {"windows_11_build", 10, 0, 2, "Windows 10+"},
        {"windows_8_1", 6, 3, 0, "Windows 8"},     {"windows_8", 6, 2, 0, "Windows 8"},
        {"windows_7_sp1", 6, 1, 1, "Windows 7"},   {"vista", 6, 0, 2, "Windows "},
    };
    for (const Row& r : rows) {
        const auto system = std::make_tuple(r.major, r.minor, r.sp);
        // Tuples compare from left to right. For 6.3.0, at least 6.2.0 holds because 3 > 2, and at
        // least 10.0.0 fails on the major number, whatever follows.
        const bs::VersionTest atLeast = [&](unsigned ma, unsigned mi, unsigned sp) { return system >= std::make_tuple(ma, mi, sp); };
        EXPECT_EQ(bs::platformVersionText(atLeast), r.expected) << r.name;
    }
    // With no test to ask, the text is the same as for a system that reached no step.
    EXPECT_EQ(bs::platformVersionText({}), "Windows ");
}

TEST(WatcherCore, TextConversionsRefuseInvalidUtf16AndNormaliseOnlyCaseAndSlashes)
{
    struct Row {
        const char* name;
        std::u16string wide;
        std::string utf8;
    };
    // Half a surrogate pair makes the whole result empty; the valid letters around it are not
    // returned either. A complete pair becomes one character.
    const Row rows[] = {
        {"ascii", u"C:\\a.png", "C:\\a.png"},
        {"chinese", u"D:\\壁纸\\图.jpg", "D:\\壁纸\\图.jpg"},
        {"accent", u"Café", "Café"},
        {"pair", u"x\U0001F600", "x\U0001F600"},
        {"empty", u"", ""},
        {"lone_high", std::u16string{u'a', char16_t(0xD83D), u'b'}, ""},
        {"lone_high_at_end", std::u16string{u'a', char16_t(0xD83D)}, ""},
        {"lone_low", std::u16string{char16_t(0xDE00), u'a'}, ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(bs::WideToUtf8(r.wide), r.utf8) << r.name;
        // Rows with an empty result are left out of the way back, since the refused text cannot be
        // recovered from it.
        if (!r.utf8.empty()) {
            EXPECT_EQ(bs::Utf8ToWide(r.utf8), r.wide) << r.name;
        }
    }
    // In this direction bad bytes are replaced and not refused. ff gives one U+FFFD, and e4 b8,
    // the start of an unfinished three-byte character, gives two, one for each byte. The literal
    // is split because b would otherwise be read as a further digit of the \xff escape.
    EXPECT_EQ(bs::Utf8ToWide("a\xff" "b\xe4\xb8"), u"a\uFFFDb\uFFFD\uFFFD");
    // Both kinds of slash become backslashes and letters become lower case, while the Chinese
    // characters stay as they are.
    EXPECT_EQ(bs::NormalizeWallpaperPath(u"C:/Users/ANNA/Pic.PNG"), u"c:\\users\\anna\\pic.png");
    EXPECT_EQ(bs::NormalizeWallpaperPath(u"D:\\壁纸/X.jpg"), u"d:\\壁纸\\x.jpg");
    // Path, type and colour are joined with bars. An empty colour still leaves its bar, so the
    // parts keep their places.
    EXPECT_EQ(bs::stateText({u"c:\\壁纸.png", "picture", ""}), "c:\\壁纸.png|picture|");
}

TEST(WatcherCore, TheReadersKeepTheirDefaultsForMissingWrongOrOversizedValues)
{
    struct Row {
        const char* name;
        std::function<void(FakeRegistry&)> setup;
        const char* type;
        const char* win7Type;
        const char* color; // on the Windows 7 road
        std::string win7Path;
    };
    // 259 units and the terminator make 260, the length of a Windows MAX_PATH buffer. One unit
    // more is refused as a whole and not cut short.
    const std::u16string longest(259, u'p');
    // With no usable type the first reader falls back to picture, while the Windows 7 reader goes
    // by the path: set means picture, empty means solid_color. That is why nothing_stored expects
    // two different answers. The qword row holds 1 in its low bytes, so the default expected there
    // shows that the value's type is checked before its data.
    const Row rows[] = {
        {"nothing_stored", [](FakeRegistry&) {}, "picture", "solid_color", "", ""},
        {"solid_colour",
         [](FakeRegistry& r) {
             r.set(bs::kWallpapersKeyW, u"BackgroundType", dword(1));
             r.set(bs::kColorsKeyW, u"Background", sz(u"0 0 0"));
         },
         "solid_color", "solid_color", "0 0 0", ""},
        {"slideshow", [](FakeRegistry& r) { r.set(bs::kWallpapersKeyW, u"BackgroundType", dword(2)); }, "slideshow", "slideshow", "", ""},
        {"spotlight", [](FakeRegistry& r) { r.set(bs::kWallpapersKeyW, u"BackgroundType", dword(3)); }, "spotlight", "spotlight", "", ""},
        {"unknown_type", [](FakeRegistry& r) { r.set(bs::kWallpapersKeyW, u"BackgroundType", dword(9)); }, "unknown", "unknown", "", ""},
        {"type_as_text", [](FakeRegistry& r) { r.set(bs::kWallpapersKeyW, u"BackgroundType", sz(u"1")); }, "picture", "solid_color", "", ""},
        {"type_as_qword",
         [](FakeRegistry& r) { r.set(bs::kWallpapersKeyW, u"BackgroundType", {11, {1, 0, 0, 0, 0, 0, 0, 0}}); },
         "picture", "solid_color", "", ""},
        {"win7_path_means_picture", [](FakeRegistry& r) { r.set(bs::kDesktopKeyW, u"Wallpaper", sz(u"C:\\w.bmp")); }, "picture",
         "picture", "", "C:\\w.bmp"},
        {"win7_empty_path_means_colour",
         [](FakeRegistry& r) {
             // A path stored as empty text counts like a missing one, so the colour is what is
             // shown.
             r.set(bs::kDesktopKeyW, u"Wallpaper", sz(u""));
             r.set(bs::kColorsKeyW, u"Background", sz(u"10 20 30"));
         },
         "picture", "solid_color", "10 20 30", ""},
        {"path_of_any_type", [](FakeRegistry& r) { r.set(bs::kDesktopKeyW, u"Wallpaper", sz(u"C:\\e.bmp", bs::kRegExpandSz)); },
         "picture", "picture", "", "C:\\e.bmp"},
        {"path_of_259_units", [&](FakeRegistry& r) { r.set(bs::kDesktopKeyW, u"Wallpaper", sz(longest)); }, "picture", "picture", "",
         std::string(259, 'p')},
        {"path_of_260_units", [&](FakeRegistry& r) { r.set(bs::kDesktopKeyW, u"Wallpaper", sz(longest + u"p")); }, "picture",
         "solid_color", "", ""},
        {"path_with_lone_surrogate",
         [](FakeRegistry& r) { r.set(bs::kDesktopKeyW, u"Wallpaper", sz(std::u16string{u'C', char16_t(0xD800), u'x'})); }, "picture",
         "solid_color", "", ""},
    };
    for (const Row& row : rows) {
        // A new registry for each row, since many rows depend on the other values being absent.
        FakeRegistry reg;
        row.setup(reg);
        EXPECT_EQ(bs::ReadWallpaperType(reg), row.type) << row.name;
        EXPECT_EQ(bs::ReadWin7WallpaperType(reg), row.win7Type) << row.name;
        EXPECT_EQ(bs::readWin7State(reg).color, row.color) << row.name;
        EXPECT_EQ(bs::ReadWin7WallpaperPath(reg), row.win7Path) << row.name;
    }

    struct ColorRow {
        const char* name;
        bs::RawRegValue value;
        const char* expected;
    };
    // The limit is in bytes and includes the terminator: 31 characters and the NUL are 32 units,
    // or 64 bytes, and fit; 32 characters need 66 and give an empty colour. REG_EXPAND_SZ is
    // refused here although the path reader takes it. Text after an inner NUL is dropped.
    const ColorRow colours[] = {
        {"as_stored", sz(u"255 128 0"), "255 128 0"},
        {"64_bytes_with_nul", sz(std::u16string(31, u'1')), "1111111111111111111111111111111"},
        {"over_64_bytes", sz(std::u16string(32, u'1')), ""},
        {"not_reg_sz", sz(u"1 2 3", bs::kRegExpandSz), ""},
        {"up_to_the_first_nul", {bs::kRegSz, szBytes(std::u16string{u'1', u' ', u'2', 0, u'9'})}, "1 2"},
    };
    for (const ColorRow& c : colours) {
        FakeRegistry reg;
        reg.set(bs::kColorsKeyW, u"Background", c.value);
        EXPECT_EQ(bs::ReadBackgroundColor(reg), c.expected) << c.name;
    }
}

// One change between two passes: monitors and type before and after it, and whether the second
// pass must report it.
struct ModernRow {
    const char* name;
    std::vector<FakeDesktop::Monitor> before, after;
    std::uint32_t typeBefore, typeAfter;
    bool event;
};
// GoogleTest finds this overload by the argument's type and prints the row's name in place of its
// raw bytes.
void PrintTo(const ModernRow& row, std::ostream* os) { *os << row.name; }

class ModernPolling : public ::testing::TestWithParam<ModernRow> {};

// The poller starts on the before state and must stay silent, is then shown the after state, and
// must be silent again on a further pass over the same state.
TEST_P(ModernPolling, OnlyMonitorZeroInNormalisedFormDecidesAndTheEventListsEveryMonitorRaw)
{
    const ModernRow& row = GetParam();
    FakeDesktop desktop;
    FakeRegistry reg;
    // The colour is stored in every row, whatever its type, so an entry that should have none
    // proves that the type was looked at.
    reg.set(bs::kColorsKeyW, u"Background", sz(u"0 99 177"));
    desktop.monitors = row.before;
    reg.set(bs::kWallpapersKeyW, u"BackgroundType", dword(row.typeBefore));
    bs::PollState state;
    std::vector<std::string> log;
    bs::ModernPoller poller(state, [&](const std::string& l) { log.push_back(l); });
    poller.start(&desktop, reg);
    EXPECT_FALSE(poller.pass(desktop, reg).has_value()) << "the first pass compares with the state read at start";

    desktop.monitors = row.after;
    reg.set(bs::kWallpapersKeyW, u"BackgroundType", dword(row.typeAfter));
    const auto event = poller.pass(desktop, reg);
    // An ASSERT, because the lines below dereference the event.
    ASSERT_EQ(event.has_value(), row.event);
    EXPECT_FALSE(poller.pass(desktop, reg).has_value()) << "a change is reported once";
    if (!row.event)
        return;
    // The expected paths are in their raw form, with the original case and slashes. Monitors
    // without an id are skipped, so positions can shift: with monitor 1 unreadable, monitor 2
    // becomes entry 1.
    std::vector<std::string> paths;
    for (const auto& m : row.after)
        if (m.id)
            paths.push_back(bs::WideToUtf8(m.path));
    ASSERT_EQ(event->size(), paths.size());
    // Type 1 is solid colour. It is the only type that fills the colour, and it does so in each
    // entry, since the desktop has one background colour for all monitors.
    const bool solid = row.typeAfter == 1;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ((*event)[i].path, paths[i]);
        EXPECT_EQ((*event)[i].type, platform::backgroundTypeText(row.typeAfter));
        EXPECT_EQ((*event)[i].color, solid ? "0 99 177" : "");
    }
    EXPECT_EQ(log.back(), "[QUVIO] Modern polling detected wallpaper change");
}

const FakeDesktop::Monitor kM0{u"\\\\?\\DISPLAY#0", u"C:\\Pics\\Sea.jpg"};
const FakeDesktop::Monitor kM1{u"\\\\?\\DISPLAY#1", u"C:\\Pics\\Hill.jpg"};
// Case and slash changes vanish in the normalised form, and a change on monitor 1 alone is not
// compared, so these rows give no event. Once monitor 0 or the type differs, the event lists the
// unchanged monitors too. The row name becomes part of the test name, so it must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, ModernPolling,
    ::testing::Values(
        ModernRow{"unchanged", {kM0, kM1}, {kM0, kM1}, 0, 0, false},
        ModernRow{"letter_case_only", {kM0}, {{kM0.id, u"c:\\PICS\\sea.JPG"}}, 0, 0, false},
        ModernRow{"slash_direction_only", {kM0}, {{kM0.id, u"C:/Pics/Sea.jpg"}}, 0, 0, false},
        ModernRow{"monitor_1_only", {kM0, kM1}, {kM0, {kM1.id, u"D:\\other.png"}}, 0, 0, false},
        ModernRow{"monitor_0_path", {kM0, kM1}, {{kM0.id, u"C:\\Pics\\壁纸.jpg"}, kM1}, 0, 0, true},
        ModernRow{"type_only", {kM0}, {kM0}, 0, 2, true},
        ModernRow{"solid_colour_fills_every_entry", {kM0, kM1}, {kM0, kM1}, 0, 1, true},
        ModernRow{"unreadable_monitor_left_out", {kM0, kM1}, {{kM0.id, u"C:\\new.png"}, {std::nullopt, u""}, kM1}, 0, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModernPollingFailures, SkippedPassesLogAndAStartWithoutTheSharedObjectReportsTheFirstReading)
{
    FakeDesktop desktop;
    FakeRegistry reg;
    desktop.monitors = {kM0};
    bs::PollState state;
    std::vector<std::string> log;
    bs::ModernPoller poller(state, [&](const std::string& l) { log.push_back(l); });
    // Without the desktop object nothing is read at start and the state stays empty. The first
    // pass therefore differs from it and reports, unlike a start that was given the desktop.
    poller.start(nullptr, reg);
    ASSERT_TRUE(poller.pass(desktop, reg).has_value()) << "an empty start state makes the first reading a change";

    struct Row {
        const char* name;
        std::vector<FakeDesktop::Monitor> monitors;
        bool countFails;
        const char* line;
    };
    // A failed count and a count of zero end in the same log line. In the last row monitor 1 could
    // be read, but the pass is still skipped, because monitor 0 is the one that decides.
    const Row rows[] = {
        {"count_fails", {kM0}, true, "[QUVIO] Modern polling: no monitors found (count=0)"},
        {"no_monitors", {}, false, "[QUVIO] Modern polling: no monitors found (count=0)"},
        {"monitor_0_unreadable", {{std::nullopt, u"x"}, kM1}, false, "[QUVIO] Modern polling: failed to get monitor ID"},
    };
    for (const Row& r : rows) {
        desktop.monitors = r.monitors;
        desktop.countFails = r.countFails;
        // Cleared so that the comparison with a one-element list also proves that a skipped pass
        // logs nothing else.
        log.clear();
        EXPECT_FALSE(poller.pass(desktop, reg).has_value()) << r.name;
        EXPECT_EQ(log, std::vector<std::string>{r.line}) << r.name;
    }
    // The last row left two monitors in the list and countFails off. Setting it again shows that a
    // failed count alone makes the list empty.
    desktop.countFails = true;
    EXPECT_TRUE(bs::BuildMonitorList(desktop, reg).empty());
}

// The Windows 7 road needs only the registry and reports one entry instead of a list of monitors.
// No BackgroundType is stored here, so the type follows from whether the path is empty.
TEST(Win7Polling, OneEventPerChangedPassWithTheFinalStateAndThePathAsStored)
{
    FakeRegistry reg;
    reg.set(bs::kDesktopKeyW, u"Wallpaper", sz(u"C:\\a.bmp"));
    bs::PollState state;
    std::vector<std::string> log;
    bs::Win7Poller poller(state, [&](const std::string& l) { log.push_back(l); });
    poller.start(reg);
    EXPECT_EQ(log.back(), "[QUVIO] Initial Windows 7 wallpaper path: C:\\a.bmp, type: picture, color: ");
    EXPECT_FALSE(poller.pass(reg).has_value()) << "unchanged";

    reg.set(bs::kDesktopKeyW, u"Wallpaper", sz(u"C:\\b.bmp"));
    auto event = poller.pass(reg);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(*event, (std::vector<bs::MonitorEntry>{{"C:\\b.bmp", "picture", ""}}));
    // The line with the old and new state is the last but one, as the poller logs one more line
    // after it in the same pass.
    EXPECT_EQ(log[log.size() - 2], "[QUVIO] Windows 7 polling: wallpaper state changed - 'C:\\a.bmp|picture|' -> 'C:\\b.bmp|picture|'");

    // Two changes between passes: the poller compares only what it finds with what it kept, so
    // c.bmp is never seen and one event carries the final path.
    reg.set(bs::kDesktopKeyW, u"Wallpaper", sz(u"C:\\c.bmp"));
    reg.set(bs::kDesktopKeyW, u"Wallpaper", sz(u"C:\\壁纸.bmp"));
    event = poller.pass(reg);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->at(0).path, "C:\\壁纸.bmp");
    EXPECT_FALSE(poller.pass(reg).has_value()) << "a path outside ASCII, unchanged, gives nothing more";

    // The same file in other letter case is a change here, because the stored text is compared as
    // it is. The modern poller normalises first and would stay silent.
    reg.set(bs::kDesktopKeyW, u"Wallpaper", sz(u"c:\\壁纸.BMP"));
    EXPECT_TRUE(poller.pass(reg).has_value()) << "letter case counts on this road";

    // Emptying the path turns the type from picture to solid_color, and only then does the colour
    // enter the event. Both writes fall between two passes and give one event.
    reg.set(bs::kDesktopKeyW, u"Wallpaper", sz(u""));
    reg.set(bs::kColorsKeyW, u"Background", sz(u"1 2 3"));
    event = poller.pass(reg);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(*event, (std::vector<bs::MonitorEntry>{{"", "solid_color", "1 2 3"}}));
}

} // namespace

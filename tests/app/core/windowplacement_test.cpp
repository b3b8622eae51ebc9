#include "app/core/windowplacement.h"

#include <gtest/gtest.h>

#include <string_view>

using app::MainWindowPositionGuard;
using app::WorkArea;

namespace {
const std::vector<WorkArea> kOneScreen{{QRectF(0, 0, 1920, 1040), true}};
const std::vector<WorkArea> kTwoScreens{{QRectF(0, 0, 1920, 1040), true}, {QRectF(1920, 0, 1920, 1040), false}};
} // namespace

TEST(MainWindowPositionGuard, CentresInWorkAreaLessMargin)
{
    // 1280x720 in 1920x1040: inner area 8..1912 x 8..1032.
    EXPECT_EQ(MainWindowPositionGuard::centeredFrame(QSizeF(1280, 720), kOneScreen), QRectF(320, 160, 1280, 720));
    // Larger than the inner area: shrinks to it.
    EXPECT_EQ(MainWindowPositionGuard::centeredFrame(QSizeF(3000, 2000), kOneScreen), QRectF(8, 8, 1904, 1024));
    // A work area of 8 px or less: inner width 0.
    const std::vector<WorkArea> tiny{{QRectF(0, 0, 8, 500), true}};
    EXPECT_EQ(MainWindowPositionGuard::centeredFrame(QSizeF(100, 100), tiny).width(), 0);
    // No work area at all: the frame at the origin.
    EXPECT_EQ(MainWindowPositionGuard::centeredFrame(QSizeF(900, 600), {}), QRectF(0, 0, 900, 600));
}

struct VisibleCase {
    const char* name;
    QRectF frame;
    bool recentred;
};
void PrintTo(const VisibleCase& c, std::ostream* os) { *os << c.name; }

class EnsureVisible : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(EnsureVisible, RecentresBelowAFifth)
{
    const VisibleCase& c = GetParam();
    const QRectF out = MainWindowPositionGuard::ensureVisibleFrame(c.frame, kTwoScreens);
    if (c.recentred)
        EXPECT_EQ(out, MainWindowPositionGuard::centeredFrameInWorkArea(c.frame.size(), kTwoScreens[0].rect));
    else
        EXPECT_EQ(out, c.frame);
}

INSTANTIATE_TEST_SUITE_P(Frames, EnsureVisible, ::testing::Values(
    VisibleCase{"inside", QRectF(100, 100, 800, 600), false},
    VisibleCase{"split_evenly", QRectF(1520, 100, 800, 600), false},
    VisibleCase{"gone_monitor", QRectF(4000, 100, 800, 600), true},
    // 15 % on each screen vertically, the rest below every screen.
    VisibleCase{"fifteen_percent_each", QRectF(1520, 950, 800, 600), true},
    VisibleCase{"zero_width", QRectF(100, 100, 0, 600), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformUtils, Windows7OnlyForVersionSixOne)
{
    EXPECT_TRUE(app::PlatformUtils::isWindows7VersionText(QStringLiteral("Windows 6.1 (Build 7601)")));
    EXPECT_FALSE(app::PlatformUtils::isWindows7VersionText(QStringLiteral("10.0.19045")));
    EXPECT_FALSE(app::PlatformUtils::isWindows7VersionText(QStringLiteral("no version")));
#ifndef Q_OS_WIN
    // A Linux kernel "6.1" is not Windows 7.
    EXPECT_FALSE(app::PlatformUtils::isWindows7());
#endif
}

TEST(MainWindowPositionGuard, StartFrameTable)
{
    // A saved 480x900 becomes 900x600, centred in the work area less 8 px.
    EXPECT_EQ(MainWindowPositionGuard::startFrame(QRectF(50, 50, 480, 900), kOneScreen), QRectF(510, 220, 900, 600));
    // Nothing saved: 1280x720 centred, then below the float window's default frame (50..210).
    EXPECT_EQ(MainWindowPositionGuard::startFrame(std::nullopt, kOneScreen), QRectF(320, 218, 1280, 720));
    // A visible saved frame is kept, also when split over two screens.
    EXPECT_EQ(MainWindowPositionGuard::startFrame(QRectF(1520, 100, 800, 600), kTwoScreens), QRectF(1520, 100, 800, 600));
    // Off every screen: recentred with its own size.
    EXPECT_EQ(MainWindowPositionGuard::startFrame(QRectF(-5000, 0, 800, 600), kOneScreen), QRectF(560, 220, 800, 600));
}

// The float window opens 380x160 at 50 px inside the primary work area's top-right corner; the
// main window's first frame keeps its title bar (search box, window buttons) out from under it.
TEST(MainWindowPositionGuard, FirstFrameKeepsClearOfTheFloatWindow)
{
    struct Row {
        const char* name;
        WorkArea area;
        std::optional<QRectF> saved;
        QRectF expected;
    };
    const Row rows[] = {
        {"moved_below", {QRectF(0, 0, 1920, 1040), true}, std::nullopt, QRectF(320, 218, 1280, 720)},
        {"moved_below_1600", {QRectF(0, 0, 1600, 1000), true}, std::nullopt, QRectF(160, 218, 1280, 720)},
        {"scale_two", {QRectF(0, 0, 2560, 1400), true, 2.0}, std::nullopt, QRectF(640, 436, 1280, 720)},
        // No room below or to the left: centred as before.
        {"too_small", {QRectF(0, 0, 1366, 768), true}, std::nullopt, QRectF(43, 24, 1280, 720)},
        // A small saved size is centred clear of it already.
        {"small_saved_clear", {QRectF(0, 0, 1920, 1040), true}, QRectF(50, 50, 480, 900), QRectF(510, 220, 900, 600)},
        // Only wide enough on the left.
        {"moved_left", {QRectF(0, 0, 1900, 800), true}, std::nullopt, QRectF(182, 40, 1280, 720)},
        // A saved frame is the user's: kept where it was, under the float window or not.
        {"saved_kept", {QRectF(0, 0, 1920, 1040), true}, QRectF(1400, 60, 800, 600), QRectF(1400, 60, 800, 600)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<WorkArea> areas{r.area};
        const QRectF frame = MainWindowPositionGuard::startFrame(r.saved, areas);
        EXPECT_EQ(frame, r.expected);
        if (std::string_view(r.name) != "too_small" && std::string_view(r.name) != "saved_kept") {
            EXPECT_FALSE(frame.intersects(MainWindowPositionGuard::floatWindowDefaultFrame(r.area)));
        }
    }
}

#include "app/core/windowplacement.h"

#include <gtest/gtest.h>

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
    // Nothing saved: 1280x720 centred.
    EXPECT_EQ(MainWindowPositionGuard::startFrame(std::nullopt, kOneScreen), QRectF(320, 160, 1280, 720));
    // A visible saved frame is kept, also when split over two screens.
    EXPECT_EQ(MainWindowPositionGuard::startFrame(QRectF(1520, 100, 800, 600), kTwoScreens), QRectF(1520, 100, 800, 600));
    // Off every screen: recentred with its own size.
    EXPECT_EQ(MainWindowPositionGuard::startFrame(QRectF(-5000, 0, 800, 600), kOneScreen), QRectF(560, 220, 800, 600));
}

/*
 * Pins the arithmetic behind several controls with worked numbers, without creating a widget. Each
 * test passes plain numbers, rectangles or strings to one group of rule functions and compares the
 * results. Many rows come in pairs on either side of a limit, so a changed comparison or rounding
 * shows up at once. The tests share no state.
 */
#include "uikit/controls/controlrules.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

TEST(SliderRules, ThreeStopRoundingIn400Wide)
{
    // Stops 1 and 2 are centred at 200 and 340, so the changeover lies at 270, and a point exactly
    // there goes to the higher stop; 130 does the same between stops 0 and 1. An x left of the box
    // stays at stop 0.
    struct Row { double x; int stop; };
    for (const Row& r : {Row{0, 0}, Row{60, 0}, Row{129, 0}, Row{130, 1}, Row{131, 1}, Row{200, 1},
                         Row{269, 1}, Row{270, 2}, Row{340, 2}, Row{400, 2}, Row{-20, 0}})
        EXPECT_EQ(sliderrules::stopForX(r.x, 400), r.stop) << "x=" << r.x;
    EXPECT_DOUBLE_EQ(sliderrules::stopCentreX(1, 400), 200);
    EXPECT_DOUBLE_EQ(sliderrules::stopCentreX(2, 400), 340);
}

TEST(SliderRules, IntegerRange)
{
    // 13..43 over 332 px: 10 px per step after the 16 px margins.
    EXPECT_EQ(sliderrules::valueForX(16, 332, 13, 43), 13);
    // 20 is 4 px past the margin, 0.4 of a step, and stays at 13; 21 is half a step and rounds up
    // to 14.
    EXPECT_EQ(sliderrules::valueForX(20, 332, 13, 43), 13);
    EXPECT_EQ(sliderrules::valueForX(21, 332, 13, 43), 14);
    EXPECT_EQ(sliderrules::valueForX(1000, 332, 13, 43), 43);
    EXPECT_EQ(sliderrules::valueForX(-5, 332, 13, 43), 13);
    EXPECT_DOUBLE_EQ(sliderrules::thumbCentreX(43, 332, 13, 43), 316);
}

TEST(MarqueeRules, CycleLength)
{
    // W 400 in a 300 box with a gap of 12 scrolls through 412 px at 28 px/s.
    EXPECT_EQ(marqueerules::cycleMs(400 + 12, 28), 14714);
    // 20 px would take about 714 ms and is raised to the 3 s floor; 5000 px would take about 179 s
    // and is cut to 60 s.
    EXPECT_EQ(marqueerules::cycleMs(20, 28), 3000);
    EXPECT_EQ(marqueerules::cycleMs(5000, 28), 60000);
}

TEST(ZoomRules, BarStepsFromTheOpeningScale)
{
    double s = zoomrules::kInitialScale;
    EXPECT_EQ(zoomrules::percentText(s), QStringLiteral("80%"));
    // Three steps of 0.1 lead from 0.8 to 0.5, the bar's lower end, where a further step changes
    // nothing.
    for (int i = 0; i < 3; ++i)
        s = zoomrules::barStep(s, false);
    EXPECT_EQ(zoomrules::percentText(s), QStringLiteral("50%"));
    EXPECT_DOUBLE_EQ(zoomrules::barStep(s, false), 0.5);

    s = zoomrules::kInitialScale;
    for (int i = 0; i < 12; ++i)
        s = zoomrules::barStep(s, true);
    EXPECT_EQ(zoomrules::percentText(s), QStringLiteral("200%"));
    EXPECT_DOUBLE_EQ(zoomrules::barStep(s, true), 2.0);

    // Every bar step from 0.5 to 2.0 shows its exact percentage.
    s = 0.5;
    // The text is compared before each step. percentText drops the fraction, so a scale that
    // drifted just under 0.7 would read 69%.
    for (int p = 50; p <= 200; p += 10, s = zoomrules::barStep(s, true))
        EXPECT_EQ(zoomrules::percentText(s), QString::number(p) + QLatin1Char('%'));
}

TEST(ZoomRules, WheelAndOutOfBarRange)
{
    // A scale outside the bar's range of 0.5 to 2.0 lands on the nearer end. The applied scale has
    // wider limits, 0.2 to 5.0.
    EXPECT_DOUBLE_EQ(zoomrules::barStep(3.0, true), 2.0);
    EXPECT_DOUBLE_EQ(zoomrules::barStep(0.3, false), 0.5);
    // Wheel steps multiply, so one each way does not cancel out: 0.8 * 0.9 * 1.1 is 0.792.
    EXPECT_DOUBLE_EQ(zoomrules::wheelStep(0.8, 120), 0.8 * 0.9);
    EXPECT_DOUBLE_EQ(zoomrules::wheelStep(0.8, -120), 0.8 * 1.1);
    EXPECT_DOUBLE_EQ(zoomrules::clampApplied(9), 5.0);
    EXPECT_DOUBLE_EQ(zoomrules::clampApplied(0.01), 0.2);
    EXPECT_EQ(zoomrules::percentText(0.57), QStringLiteral("56%"));
    EXPECT_EQ(zoomrules::percentText(0.648), QStringLiteral("64%"));
    // Only a trailing "/mini" is cut; the same word inside the path stays.
    EXPECT_EQ(zoomrules::fullSizeUrl(QStringLiteral("http://h/a.png/mini")), QStringLiteral("http://h/a.png"));
    EXPECT_EQ(zoomrules::fullSizeUrl(QStringLiteral("http://h/mini/a.png")), QStringLiteral("http://h/mini/a.png"));
}

TEST(MenuRules, DropdownHeight)
{
    // Free space is measured under the box's bottom edge; the gap of 5 comes first.
    const QSize overlay(800, 600);
    // 300 free -> 200 high.
    EXPECT_EQ(menurules::dropdownListRect(QRect(10, 256, 160, 44), overlay, 160), QRect(10, 305, 160, 200));
    // 120 free -> 115 high.
    EXPECT_EQ(menurules::dropdownListRect(QRect(10, 436, 160, 44), overlay, 160), QRect(10, 485, 160, 115));
    // This box ends at 604, below the overlay, and the height stops at 0 instead of going
    // negative.
    EXPECT_EQ(menurules::dropdownListRect(QRect(10, 560, 160, 44), overlay, 160).height(), 0);
}

TEST(MenuRules, OpensUpWhen108OrLessBelow)
{
    EXPECT_TRUE(menurules::opensBelow(600, 400, 30));   // 170 below
    EXPECT_TRUE(menurules::opensBelow(600, 461, 30));   // 109 below
    EXPECT_FALSE(menurules::opensBelow(600, 462, 30));  // 108 below
}

TEST(ListRules, LoadMoreAndRefresh)
{
    EXPECT_FALSE(listrules::shouldLoadMore(799, 1000, true, false));
    EXPECT_TRUE(listrules::shouldLoadMore(800, 1000, true, false));
    // Past the limit of 800, either flag can still prevent loading.
    EXPECT_FALSE(listrules::shouldLoadMore(900, 1000, true, true));
    EXPECT_FALSE(listrules::shouldLoadMore(900, 1000, false, false));
    // The pull must exceed 5; exactly 5 is not enough, and a true flag blocks even 50.
    EXPECT_TRUE(listrules::shouldRefresh(-5.5, false));
    EXPECT_FALSE(listrules::shouldRefresh(-5, false));
    EXPECT_FALSE(listrules::shouldRefresh(-50, true));
}

TEST(TabRules, UnderlineIsAlways20Long)
{
    // The label's centre is 106, so a line of 20 starts at 96 and overhangs the 12 px label by 4
    // on each side.
    const QLineF shortLabel = tabrules::indicatorLine(QRectF(100, 0, 12, 30), 20, 2);
    EXPECT_DOUBLE_EQ(shortLabel.x1(), 96);
    EXPECT_DOUBLE_EQ(shortLabel.length(), 20);
    EXPECT_DOUBLE_EQ(shortLabel.y1(), 28);
    EXPECT_DOUBLE_EQ(tabrules::indicatorLine(QRectF(0, 0, 80, 30), 20, 2).x1(), 30);
}

TEST(PhoneRules, CountryBoxClamp)
{
    // 60 and 120 are the limits; 30 falls between them and gives 78.
    EXPECT_EQ(phonerules::countryBoxWidth(5), 60);
    EXPECT_EQ(phonerules::countryBoxWidth(30), 78);
    EXPECT_EQ(phonerules::countryBoxWidth(200), 120);
}

} // namespace

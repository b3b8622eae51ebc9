// The frame's maths as values: pane heights, visible count, the main range and markers, the
// scales, the time-axis budget, candle colours and the drawing helpers' geometry.
#include "chartfixture.h"

#include "candlegraph/ext/canvasextension.h"
#include "candlegraph/renderer/chartframe.h"
#include "candlegraph/renderer/main/basemainchartrenderer.h"
#include "candlegraph/util/viewutil.h"
#include "testenv.h"

#include <QDateTime>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace candlegraph;
using charttest::ohlc;

TEST(PaneHeights, FixedSettingsAreTakenAsTheyAre)
{
    PaneHeightInput in;
    in.autoChartHeight = false;
    in.height = 900;
    in.secondaryChartCount = 2;
    const PaneHeights h = computePaneHeights(in);
    EXPECT_DOUBLE_EQ(h.main, 250);
    EXPECT_DOUBLE_EQ(h.secondary, 70);
}

TEST(PaneHeights, AutomaticSharesKeepThirtyPercentOfTheScreenForTheMainPane)
{
    struct Row {
        const char* name;
        int panes, list, special;
        double specialHeight, screen, main, secondary;
    } rows[] = {
        // 400 high, ratio 0.2: three panes would leave 160, under 30 % of 600.
        {"three panes on a short screen", 3, 3, 0, 0, 600, 180, 220.0 / 3},
        {"three panes on a tall screen", 3, 3, 0, 0, 400, 160, 80},
        {"no pane", 0, 0, 0, 0, 600, 400, 80},
        // bomb 36 + one regular pane: the main pane takes what the special panes leave.
        {"special panes apart", 2, 2, 1, 36, 600, 400 - 36 - 80, 80},
        {"special panes on a short screen", 3, 3, 1, 36, 1000, 300, (400 - 300 - 36) / 2.0},
        // A grid cell's chart under 30 % of the screen's height: the panes stay inside it.
        {"a cell alone under a third of the screen", 0, 0, 0, 0, 1500, 400, 80},
        {"a cell with a pane under a third of the screen", 1, 1, 0, 0, 1500, 320, 80},
        {"a cell with the bomb pane under a third of the screen", 1, 1, 1, 36, 1500, 364, 80},
    };
    for (const Row& r : rows) {
        PaneHeightInput in;
        in.autoChartHeight = true;
        in.height = 400.3 - 0.3;
        in.secondaryChartRatio = 0.2;
        in.secondaryChartCount = r.panes;
        in.secondaryListSize = r.list;
        in.specialCount = r.special;
        in.specialHeight = r.specialHeight;
        in.screenHeight = r.screen;
        const PaneHeights h = computePaneHeights(in);
        EXPECT_NEAR(h.main, r.main, 1e-9) << r.name;
        EXPECT_NEAR(h.secondary, r.secondary, 1e-9) << r.name;
        EXPECT_LE(h.main + r.specialHeight + h.secondary * std::max(0, r.list - r.special), in.height + 1e-9) << r.name;
    }
}

TEST(VisibleCount, TodaysLineRoundsAndOtherChartsFloor)
{
    EXPECT_EQ(computeVisibleCount(240.9, 0, 1, true), 241);
    EXPECT_EQ(computeVisibleCount(240.9, 0, 1, false), 240);
    EXPECT_EQ(computeVisibleCount(240.4, 0, 1, true), 240);
    EXPECT_EQ(computeVisibleCount(100, 12, 6, false), 18); // the scroll remainder counts
    EXPECT_EQ(computeVisibleCount(100, 0, 0, false), std::nullopt);
}

TEST(MainRange, WalksTheWindowAndLeavesRoomForTheFooter)
{
    const double highs[] = {105, 110, 108, 107, 112};
    const double lows[] = {100, 99, 101, 98, 97};
    CandleList list;
    for (int i = 0; i < 5; ++i)
        list.push_back(ohlc(1000 - i * 60, lows[i] + 1, highs[i], lows[i], lows[i] + 2));
    MainRangeInput in;
    in.candles = &list;
    in.startIndex = 0;
    in.endIndex = 6; // one slot past the list, as the window counts a partial bar
    in.bodyHeight = 200;
    in.footerHeight = 15; // extreme height 10 + 5
    const MainRange r = computeMainRange(in);
    EXPECT_DOUBLE_EQ(r.highest, 112);
    EXPECT_NEAR(r.lowest, 95.0986, 1e-4);
    // The last two bars of the walk set no marker once the first bar did.
    EXPECT_DOUBLE_EQ(r.maxHigh, 110);
    EXPECT_EQ(r.maxHighIndex, 1);
    EXPECT_DOUBLE_EQ(r.minLow, 99);
    EXPECT_EQ(r.minLowIndex, 1);
    EXPECT_DOUBLE_EQ(valueToDy(97, r.highest, r.lowest, 200), 177.5);
}

TEST(MainRange, DrawnLinesWidenOnlyWithValues)
{
    CandleList list{ohlc(0, 10, 11, 9, 10), ohlc(-60, 10, 11, 9, 10)};
    list[0]->ma1 = 15;
    list[1]->ma2 = 5;
    list[1]->bollUp = 20;
    MainRangeInput in;
    in.candles = &list;
    in.endIndex = 2;
    in.bodyHeight = 100;
    in.maLines = {true, false, false, false};
    EXPECT_DOUBLE_EQ(computeMainRange(in).highest, 15);
    EXPECT_DOUBLE_EQ(computeMainRange(in).lowest, 9); // ma2 is switched off, no footer
    in.bollLines = true;
    EXPECT_DOUBLE_EQ(computeMainRange(in).highest, 20);
    in.lineType = true; // time lines range over closes, without lines
    EXPECT_DOUBLE_EQ(computeMainRange(in).highest, 10);
}

TEST(MainRange, ABodyNoTallerThanTheFooterReserveKeepsItsRange)
{
    CandleList list{ohlc(0, 10, 12, 8, 11)};
    MainRangeInput in;
    in.candles = &list;
    in.endIndex = 1;
    in.footerHeight = 15;
    in.bodyHeight = 22.5;
    EXPECT_DOUBLE_EQ(computeMainRange(in).lowest, 8);
    CandleList none;
    in.candles = &none;
    EXPECT_DOUBLE_EQ(computeMainRange(in).highest, 0);
}

TEST(Scales, FlatRangeMapsToTheBottomAndBack)
{
    EXPECT_DOUBLE_EQ(valueToDy(5, 7, 7, 120), 120);
    EXPECT_DOUBLE_EQ(dyToValue(50, 110, 100, 100), 105);
}

TEST(Scales, GridRowsFollowTheFixedHeightAndTheHeader)
{
    struct Row {
        double mainHeight, header;
        std::vector<double> rows;
    } rows[] = {
        {250, 28, {0, 40, 80, 120}},
        {250, 0, {40, 80, 120}},
        {199, 28, {0, 60, 120}},
        {std::nan(""), 28, {0, 40, 80, 120}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(gridRows(120, r.mainHeight, r.header), r.rows) << r.mainHeight << " " << r.header;
}

TEST(Scales, CountdownTextAndEndTime)
{
    EXPECT_EQ(formatDisTime(3725, true), QStringLiteral("01:02:05"));
    EXPECT_EQ(formatDisTime(125, false), QStringLiteral("02:05"));
    EXPECT_EQ(formatDisTime(3725, false), QStringLiteral("62:05"));
    EXPECT_EQ(formatDisTime(-4, true), QStringLiteral("00:00:00"));
    // A one-minute bar that started 15 s before the server time.
    const qint64 start = 1'700'000'000;
    EXPECT_EQ(formatDisTime(countdownEndTime(start, 1, QStringLiteral("FXCM")) - (start + 15), false),
              QStringLiteral("00:45"));
    EXPECT_EQ(countdownEndTime(start, 4, QStringLiteral("SH")), start);
    EXPECT_EQ(countdownEndTime(start, 4, QStringLiteral("shf")), start);
    EXPECT_EQ(countdownEndTime(start, 4, QStringLiteral("HK")), start + 3600);
    EXPECT_TRUE(countdownWithHours(4));
    EXPECT_FALSE(countdownWithHours(14));
}

TEST(TimeAxis, BudgetAndSpacingByOrientation)
{
    TimeAxisInput in;
    in.paneWidth = 1400;
    in.patternWidth = 60;
    for (int i = 0; i < 200; ++i) {
        in.xs.push_back(1400 - i * 7 - 3.5);
        in.textWidths.push_back(60);
    }
    in.portrait = false;
    const std::vector<int> landscape = pickTimeLabels(in);
    ASSERT_EQ(landscape.size(), 6u);
    for (size_t k = 1; k < landscape.size(); ++k)
        EXPECT_GE(in.xs[size_t(landscape[k])] - in.xs[size_t(landscape[k - 1])], 1400.0 / 7);
    in.portrait = true;
    const std::vector<int> portrait = pickTimeLabels(in);
    ASSERT_EQ(portrait.size(), 3u);
    EXPECT_GE(in.xs[size_t(portrait[1])] - in.xs[size_t(portrait[0])], 1400.0 / 4);
}

// Landscape panes too narrow for seven labels' room: the labels keep 10 px between them
// rather than a seventh of the width (a 456 px cell of date labels had them touching).
TEST(TimeAxis, LandscapeLabelsNeverTouch)
{
    for (const double width : {240.0, 300.0, 456.0, 520.0, 700.0}) {
        SCOPED_TRACE(testing::Message() << width << " px");
        TimeAxisInput in;
        in.paneWidth = width;
        in.patternWidth = 60;
        in.portrait = false;
        // Thin bars, a slot for every pixel: the spacing is met to the pixel.
        for (int i = 0; i < width; ++i) {
            in.xs.push_back(width - i - 0.5);
            in.textWidths.push_back(60);
        }
        const std::vector<int> picked = pickTimeLabels(in);
        ASSERT_GE(picked.size(), 2u);
        for (size_t k = 1; k < picked.size(); ++k)
            EXPECT_GE(in.xs[size_t(picked[k])] - in.xs[size_t(picked[k - 1])], 60.0 + 10);
    }
}

// A cell of six shows its few bars near the left edge: a label is drawn there as soon as it
// stands whole, and the next keeps the spacing from it.
TEST(TimeAxis, ACellsBarsNearTheLeftEdgeGetTheirLabel)
{
    TimeAxisInput in;
    in.paneWidth = 138;
    in.patternWidth = 33; // n = 2: a spacing of 43
    in.portrait = true;
    for (int i = 0; i < 8; ++i) {
        in.xs.push_back(39 - i * 5); // from x 39 (newest) down to 4
        in.textWidths.push_back(30);
    }
    // The oldest bar whose label clears the edge: x 19 (index 4); nothing within 43 after it.
    EXPECT_EQ(pickTimeLabels(in), (std::vector<int>{4}));
    in.xs.push_back(80); // a later bar far enough on (the order does not matter to the rule)
    in.textWidths.push_back(30);
    std::vector<double> xs = in.xs;
    std::sort(xs.begin(), xs.end(), std::greater<>());
    in.xs = xs;
    EXPECT_EQ(pickTimeLabels(in), (std::vector<int>{5, 0}));
}

// Bar times are the feed's clock (the Beijing wall clock counted as UTC seconds): the axis
// labels read the same on a machine in any zone.
TEST(TimeAxis, LabelsReadTheFeedsClockInEveryZone)
{
    DataHolder h;
    BaseMainChartRenderer r(nullptr, h);
    h.timeFormat = QStringLiteral("MM-dd HH:mm");
    const qint64 t = QDateTime(QDate(2024, 3, 5), QTime(9, 30), Qt::UTC).toSecsSinceEpoch();
    for (const char* tz : {"Asia/Shanghai", "UTC", "America/New_York"}) {
        testkit::ScopedTimeZone zone(tz);
        EXPECT_EQ(r.formatHorizontalScaleTime(t), QStringLiteral("03-05 09:30")) << tz;
    }
}

TEST(TimeAxis, ALabelThatWouldCrossTheLeftEdgeIsLeftOut)
{
    TimeAxisInput in;
    // n = 3, so the spacing is the label width estimate plus 10: 70.
    in.paneWidth = 280;
    in.patternWidth = 60;
    in.xs = {250, 200, 80, 20};
    in.textWidths = {60, 60, 60, 60};
    // x 20 would start at -10; 80 is past the spacing from the edge; 250 is too close to 200.
    EXPECT_EQ(pickTimeLabels(in), (std::vector<int>{2, 1}));
    in.xs.clear();
    EXPECT_TRUE(pickTimeLabels(in).empty());
}

TEST(CandleColour, FlatBarsTakeTheirColourFromOlderBars)
{
    struct Row {
        const char* name;
        std::vector<std::array<double, 2>> bars; // open, close; newest first
        CandleTone tone;
    } rows[] = {
        {"rising", {{9, 10}}, CandleTone::rise},
        {"falling", {{10, 9}}, CandleTone::fall},
        {"flat after a close of 9", {{10, 10}, {8, 9}}, CandleTone::rise},
        {"flat after a close of 11", {{10, 10}, {12, 11}}, CandleTone::fall},
        {"flat oldest bar", {{10, 10}}, CandleTone::rise},
        {"flat after flat after a falling bar", {{10, 10}, {10, 10}, {11, 10}}, CandleTone::fall},
        {"flat after flat after a rising bar", {{10, 10}, {10, 10}, {9, 10}}, CandleTone::rise},
        {"flat over flat bars only", {{10, 10}, {10, 10}, {10, 10}}, CandleTone::rise},
        {"no number", {{std::nan(""), 10}}, CandleTone::neutral},
    };
    for (const Row& r : rows) {
        CandleList list;
        for (const auto& b : r.bars)
            list.push_back(ohlc(0, b[0], std::max(b[0], b[1]), std::min(b[0], b[1]), b[1]));
        EXPECT_EQ(candleTone(list, 0), r.tone) << r.name;
    }
}

TEST(Markers, LabelSidesAndStubs)
{
    // A 40 px label; the bar area as drawn (a scroll moved the origin 10 px right).
    struct Row {
        const char* name;
        double x;
        double left, right; // plot
        QLineF stub;
        Anchor anchor;
        double textAt;
    };
    const Row rows[] = {
        {"right of the middle: label on the left", 300, -10, 390, QLineF(284, 50, 300, 50), Anchor::centerRight, 280},
        {"left of the middle: label on the right", 100, -10, 390, QLineF(100, 50, 120, 50), Anchor::centerLeft, 120},
        // The middle is the plot's as drawn, not the pane's: 170 is right of -10..330's.
        {"right of a shifted middle", 170, -10, 330, QLineF(154, 50, 170, 50), Anchor::centerRight, 150},
        {"left of a shifted middle", 150, 0, 330, QLineF(150, 50, 170, 50), Anchor::centerLeft, 170},
        // Narrower than a label and its stub on either side: the text is pulled inside and the
        // stub stops short of it, or is left out once the text reaches the bar.
        {"too narrow, label left", 40, 0, 70, QLineF(40, 50, 40, 50), Anchor::centerRight, 40},
        {"too narrow, label right", 30, 0, 70, QLineF(30, 50, 30, 50), Anchor::centerLeft, 30},
        {"pulled in part way, label left", 52, 0, 70, QLineF(44, 50, 52, 50), Anchor::centerRight, 40},
        {"pulled in part way, label right", 20, 0, 70, QLineF(20, 50, 30, 50), Anchor::centerLeft, 30},
    };
    for (const Row& r : rows) {
        const ExtremeMarkerGeometry g = extremeMarkerGeometry(r.x, 50, 40, r.left, r.right);
        EXPECT_EQ(g.stub, r.stub) << r.name;
        EXPECT_EQ(g.anchor, r.anchor) << r.name;
        EXPECT_EQ(g.textAt, QPointF(r.textAt, 50)) << r.name;
    }
}

TEST(Crosshair, APointerNearABodyDrawsAtItsEdge)
{
    EXPECT_EQ(crossHorizontalY(92, 100, 300), 100.0);  // 8 px above
    EXPECT_EQ(crossHorizontalY(88, 100, 300), std::nullopt); // 12 px above
    EXPECT_EQ(crossHorizontalY(305, 100, 300), 300.0);
    EXPECT_EQ(crossHorizontalY(150, 100, 300), 150.0);
    // The date box stays in the stack whatever the scroll.
    EXPECT_DOUBLE_EQ(crossLabelLeft(5, 100, 0.15, 960), -0.15);
    EXPECT_DOUBLE_EQ(crossLabelLeft(955, 100, 0.15, 960), 859.85);
}

TEST(CanvasGeometry, DashedPieces)
{
    using Pieces = std::vector<std::pair<double, double>>;
    EXPECT_EQ(CanvasExtension::dashPieces(23, {.dash = 5, .gap = 5}), (Pieces{{0, 5}, {10, 15}, {20, 23}}));
    EXPECT_EQ(CanvasExtension::dashPieces(28, {.dash = 5, .gap = 5}), (Pieces{{0, 5}, {10, 15}, {20, 28}}));
    EXPECT_EQ(CanvasExtension::dashPieces(20, {.dash = 5, .gap = 5}), (Pieces{{0, 5}, {10, 15}}));
    EXPECT_EQ(CanvasExtension::dashPieces(3, {.dash = 5, .gap = 5}), (Pieces{{0, 3}}));
    EXPECT_EQ(CanvasExtension::dashPieces(8, {.dash = 2, .gap = 2}), (Pieces{{0, 2}, {4, 6}}));
    EXPECT_TRUE(CanvasExtension::dashPieces(0, {.dash = 5, .gap = 5}).empty());
}

TEST(CanvasGeometry, NineWayAnchorsAndImagesAtAThird)
{
    const QSizeF s(40, 20);
    struct Row {
        Anchor anchor;
        QPointF topLeft;
    } rows[] = {
        {Anchor::topLeft, {100, 50}},     {Anchor::topCenter, {80, 50}},   {Anchor::topRight, {60, 50}},
        {Anchor::centerLeft, {100, 40}},  {Anchor::center, {80, 40}},      {Anchor::centerRight, {60, 40}},
        {Anchor::bottomLeft, {100, 30}},  {Anchor::bottomCenter, {80, 30}}, {Anchor::bottomRight, {60, 30}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CanvasExtension::anchorTopLeft(r.anchor, 100, 50, s), r.topLeft) << int(r.anchor);
    // A 60 x 45 picture bottom-right at (100, 50) covers (80, 35)-(100, 50).
    const QImage image(60, 45, QImage::Format_ARGB32);
    const QSizeF drawn = CanvasExtension::imageDrawSize(image);
    EXPECT_EQ(QRectF(CanvasExtension::anchorTopLeft(Anchor::bottomRight, 100, 50, drawn), drawn),
              QRectF(QPointF(80, 35), QPointF(100, 50)));
    EXPECT_EQ(CanvasExtension::imageDrawSize(image, 12.0, std::nullopt), QSizeF(12, 15));
}

TEST(CanvasGeometry, SpansLayOutOnLinesWithoutAWidthLimit)
{
    // Each character 6 wide, each line 1.6 x the size high.
    ViewUtil::setLayout([](const QString& text, const TextStyle& style) {
        return QSizeF(6.0 * text.size(), style.fontSize * style.height);
    });
    TextStyle style;
    style.fontSize = 10;
    style.height = 1.6;
    EXPECT_EQ(CanvasExtension::measureSpans({TextSpan{QStringLiteral("加载失败\n点击重试"), style}}), QSizeF(24, 32));
    EXPECT_EQ(CanvasExtension::measureSpans({TextSpan{QStringLiteral("2024-01-02 "), style},
                                             TextSpan{QStringLiteral("查看分时 ⇲"), style.withSize(5)}}),
              QSizeF(6 * 17, 16));
    ViewUtil::setLayout({});
}

#pragma once

// The maths of a chart frame as plain values: pane heights, the visible count, the main
// pane's range and markers, the scales, the time-axis labels and the candle colours. The
// renderers call these and draw the results; tests call them without a painter.

#include "candlegraph/enum/chartenums.h"
#include "candlegraph/ext/canvasextension.h"
#include "candlegraph/model/candle/candlemo.h"

#include <QLineF>
#include <QPointF>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace candlegraph {

struct PaneHeightInput {
    double height = 0;              // the stack's height (already less the 0.3 frame)
    bool autoChartHeight = false;
    double mainChartHeight = 250;   // fixed settings
    double secondaryChartHeight = 70;
    double secondaryChartRatio = 0.2;
    int secondaryChartCount = 0;    // panes shown below the main pane
    int secondaryListSize = 0;      // entries of the selection list
    int specialCount = 0;           // capital-bomb and futures-spot panes among them
    double specialHeight = 0;       // their heights together
    double screenHeight = 0;
};

struct PaneHeights {
    double main = 0;
    double secondary = 0;
};

// Fixed settings, or shares of the height with the main pane kept at 30 % of the screen.
[[nodiscard]] PaneHeights computePaneHeights(const PaneHeightInput& in);

// Whole slots in the bar area; rounded on today's line. None when no count can be had (a
// slot of no width).
[[nodiscard]] std::optional<int> computeVisibleCount(double chartWidth, double scrollRemainder, double candleRange,
                                                     bool todayTimeLine);

struct MainRangeInput {
    const CandleList* candles = nullptr;
    int startIndex = 0;
    int endIndex = 0;                  // exclusive
    bool lineType = false;             // time lines range over closes
    std::array<bool, 4> maLines{};     // moving-average lines drawn (candle mode only)
    bool bollLines = false;            // Bollinger bands drawn (candle mode only)
    double bodyHeight = 0;
    double footerHeight = 0;
};

struct MainRange {
    double highest = 0;
    double lowest = 0;
    double maxHigh = 0;
    double minLow = 0;
    int maxHighIndex = 0;  // screen slots
    int minLowIndex = 0;
};

// The walk over the visible window: range, widened by the drawn lines, markers that skip the
// last two bars of the walk, and room for the footer below the lowest value.
[[nodiscard]] MainRange computeMainRange(const MainRangeInput& in);

// Price to pixel in a body of height h, and back; a flat range maps to the bottom.
[[nodiscard]] double valueToDy(double value, double highest, double lowest, double h);
[[nodiscard]] double dyToValue(double dy, double highest, double lowest, double h);

// The y of each grid row and price label: d = 3 parts from a fixed main height of 200 up
// (or none given), 2 below; the top row only under a header.
[[nodiscard]] std::vector<double> gridRows(double bodyHeight, double mainChartHeight, double headerHeight);

// "mm:ss" with whole minutes (they may pass 59) or "HH:mm:ss".
[[nodiscard]] QString formatDisTime(qint64 seconds, bool withHours);
[[nodiscard]] bool countdownWithHours(int period);
// When the newest bar closes: its own time on A-share and domestic futures exchanges (their
// bar times are closes), else its start plus the period.
[[nodiscard]] qint64 countdownEndTime(qint64 barTime, int period, const QString& exchange);

struct TimeAxisInput {
    std::vector<double> xs;          // slot centres, newest first
    std::vector<double> textWidths;  // each label's width
    double scrollRemainder = 0;
    double paneWidth = 0;
    double patternWidth = 0;         // the time pattern text itself, as the width estimate
    bool portrait = true;
};

// Which points carry a label, walked from the oldest; indexes into xs.
[[nodiscard]] std::vector<int> pickTimeLabels(const TimeAxisInput& in);

enum class CandleTone { rise, fall, neutral };
// The colour of the bar at i (newest first): by its own direction, or for a flat bar by the
// first older bar that decides; rising when none does. Neutral only for values that are no
// numbers.
[[nodiscard]] CandleTone candleTone(const CandleList& list, size_t i);

struct ExtremeMarkerGeometry {
    QLineF stub;
    Anchor anchor = Anchor::centerLeft;
    QPointF textAt;
};
// x, plotLeft and plotRight in the coordinates the marker is drawn in, so the scroll and the
// price axis shift are already in. Right of the plot's middle the label sits left of a 16 px
// stub with a 4 px gap; else right of a 20 px stub. The text stays inside the plot.
[[nodiscard]] ExtremeMarkerGeometry extremeMarkerGeometry(double x, double y, double textWidth, double plotLeft,
                                                          double plotRight);

[[nodiscard]] QString loadMoreText(LoadStatusEnum status);

// The horizontal crosshair's y in a pane body, or none when the pointer is more than 10 px
// outside it.
[[nodiscard]] std::optional<double> crossHorizontalY(double pointerY, double globalTop, double globalBottom);

// The crosshair's date box left edge, kept inside the stack whatever the scroll.
[[nodiscard]] double crossLabelLeft(double x, double labelWidth, double translateX, double stackWidth);

} // namespace candlegraph

/*
 * Derives a chart's text styles, pens and pane heights from the settings stored in the holder. The
 * constructor fills the stored styles and sizes once, from the default settings, and they keep
 * those values until they are assigned again. The other methods compute from the current fields on
 * each call, so a changed setting shows at the next read. Period, indicators, lock state and width
 * come through the data holder; without one, the methods that need it use fixed fallbacks.
 */
#include "candlegraph/holder/styleholder.h"

#include "candlegraph/core/klineglobal.h"
#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/util/viewutil.h"

#include <algorithm>

namespace candlegraph {

StyleHolder::StyleHolder(DataHolder* holder) : dataHolder(holder)
{
    // Order matters here: the text height is measured with the vertical style, and the header and
    // footer heights build on that measurement.
    horizontalScaleTextStyle = textStyle();
    verticalScaleTextStyle = textStyle();
    extremeHeight = ViewUtil::measureTextHeight(QStringLiteral("8888"), verticalScaleTextStyle);
    mainChartHeaderHeight = extremeHeight + 5;
    mainChartFooterHeight = extremeHeight + 5;
    extremeLinePaint = PaintStyle::stroke(extremeTextColor, 1.0);
    klineChartDefaultOffset = defaultOffsetNoTodayTimeLine();
}

TextStyle StyleHolder::textStyle() const
{
    return {textColor, textSize, 1.0, QString::fromLatin1(ChartFonts::kScaleFamily)};
}

TextStyle StyleHolder::textIndicatorStyle() const
{
    return {textColorIndicator, textSizeIndicator, 1.0, numberFontFamily};
}

// Starts from the stored vertical scale style, so its colour carries over, then sets the size from
// textSize: 11 gives 10.
TextStyle StyleHolder::countdownTextStyle() const
{
    TextStyle s = verticalScaleTextStyle;
    s.fontSize = textSize - 1;
    s.height = 1.0;
    s.fontFamily = QString::fromLatin1(ChartFonts::kScaleFamily);
    return s;
}

PaintStyle StyleHolder::linePaint() const { return PaintStyle::stroke(lineColor, 0.3); }

PaintStyle StyleHolder::curveLinePaint() const
{
    PaintStyle p = PaintStyle::stroke(accentColor, 1.0);
    p.antiAlias = true;
    p.cap = Qt::RoundCap;
    p.join = Qt::RoundJoin;
    return p;
}

PaintStyle StyleHolder::crossLinePaint() const { return PaintStyle::stroke(crossColor, 1.0); }

// Entries are matched by address. A list holding just gd and nineTurns counts 2 - 1 - 1 = 0, which
// leaves a shown legend row without height.
int StyleHolder::mainIndicatorHeaderRenderCount() const
{
    if (!dataHolder || !dataHolder->mainIndicators || dataHolder->mainIndicators->empty())
        return 0;
    const auto& list = *dataHolder->mainIndicators;
    int n = int(list.size());
    // These two draw no legend entry.
    if (std::find(list.begin(), list.end(), &MainIndicatorEnum::gd) != list.end())
        --n;
    if (std::find(list.begin(), list.end(), &MainIndicatorEnum::nineTurns) != list.end())
        --n;
    return n;
}

double StyleHolder::indicatorMainHeaderHeight() const
{
    return (!showMainIndicatorHeader || mainIndicatorHeaderRenderCount() > 0) ? 28 : 0;
}

QString StyleHolder::getCountdownFormat() const
{
    switch (dataHolder ? dataHolder->period : 0) {
    case 1: case 2: case 3: case 13: case 14: case 22: case 220:
        return QStringLiteral("mm:ss");
    case 4: case 16: case 18: case 19: case 20: case 21:
        return QStringLiteral("HH:mm:ss");
    default:
        return {};
    }
}

// An empty format means the period has no countdown, so it wins over the switch.
bool StyleHolder::enableCountdown() const
{
    return !getCountdownFormat().isEmpty() && showCountdown
        && (mainChartType == MainChartTypeEnum::timeLine || mainChartType == MainChartTypeEnum::candle);
}

// Negative, as the bars shift away from the axis. A candle chart has g = 0.5, so three slots give
// -(3 * 6) - 0.5 = -18.5 and four give -24.5. The slot width is a fixed 5, not candleWidth, so
// changing that field does not move the rest position.
double StyleHolder::defaultOffsetNoTodayTimeLine() const
{
    if (priceAxisInside)
        return 0;
    const double g = mainChartType == MainChartTypeEnum::todayTimeLine ? 0 : 0.5;
    const int n = showCountdown && getCountdownFormat() == QLatin1String("HH:mm:ss") ? 4 : 3;
    return -(n * (5 + 2 * g)) - g;
}

// A locked pane takes its height from the chart width, as the ratio is width over height: a width
// of 400 and a ratio of 4 would give 100.
double StyleHolder::bombChartHeight() const
{
    if (!dataHolder || !dataHolder->specialChartLocked)
        return 36;
    const double ratio = dataHolder->orientation == Orientation::landscape ? KLineGlobal::bombLockLandscapeRatio
                                                                            : KLineGlobal::bombLockRatio;
    return dataHolder->totalWidth / ratio;
}

double StyleHolder::fssChartHeight() const
{
    if (!dataHolder || !dataHolder->specialChartLocked)
        return secondaryChartHeight;
    const double ratio = dataHolder->orientation == Orientation::landscape ? KLineGlobal::fssLockLandscapeRatio
                                                                            : KLineGlobal::fssLockRatio;
    return dataHolder->totalWidth / ratio;
}

} // namespace candlegraph

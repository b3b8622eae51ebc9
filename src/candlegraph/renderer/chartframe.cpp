#include "candlegraph/renderer/chartframe.h"

#include "candlegraph/util/marketsymbolutil.h"
#include "candlegraph/util/periodutil.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace candlegraph {

PaneHeights computePaneHeights(const PaneHeightInput& in)
{
    if (!in.autoChartHeight)
        return {in.mainChartHeight, in.secondaryChartHeight};
    const double h = in.height;
    double s = in.secondaryChartRatio * h;
    double m = in.specialCount > 0 ? h - in.specialHeight - s * std::max(0, in.secondaryChartCount - in.specialCount)
                                   : h - s * in.secondaryChartCount;
    const double minimum = in.screenHeight * 0.3;
    // A chart shorter than that share of the screen (a grid cell) keeps its own shares: a
    // main pane raised past the chart would push its time axis out of sight.
    if (m < minimum && minimum < h - in.specialHeight) {
        m = minimum;
        const int r = in.specialCount > 0 ? std::max(0, in.secondaryListSize - in.specialCount) : in.secondaryListSize;
        if (r >= 1)
            s = (h - minimum - in.specialHeight) / r;
    }
    return {m, s};
}

std::optional<int> computeVisibleCount(double chartWidth, double scrollRemainder, double candleRange,
                                       bool todayTimeLine)
{
    if (!(candleRange > 0))
        return std::nullopt;
    const double x = (chartWidth + scrollRemainder) / candleRange;
    if (!std::isfinite(x) || std::abs(x) > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(todayTimeLine ? std::round(x) : std::floor(x));
}

MainRange computeMainRange(const MainRangeInput& in)
{
    MainRange r;
    if (!in.candles)
        return r;
    const CandleList& list = *in.candles;
    const int end = std::min<int>(in.endIndex, int(list.size()));
    const int begin = std::max(0, in.startIndex);
    double highest = -std::numeric_limits<double>::infinity();
    double lowest = std::numeric_limits<double>::infinity();
    bool first = true;
    auto widen = [&](double v) {
        if (v == CandleMo::invalid)
            return;
        highest = std::max(highest, v);
        lowest = std::min(lowest, v);
    };
    for (int i = begin; i < end; ++i) {
        const CandleMo* c = list[size_t(i)].get();
        if (!c)
            continue;
        const double hi = in.lineType ? c->close : c->high;
        const double lo = in.lineType ? c->close : c->low;
        highest = std::max(highest, hi);
        lowest = std::min(lowest, lo);
        if (!in.lineType) {
            const double ma[4] = {c->ma1, c->ma2, c->ma3, c->ma4};
            for (int k = 0; k < 4; ++k)
                if (in.maLines[size_t(k)])
                    widen(ma[k]);
            if (in.bollLines) {
                widen(c->bollUp);
                widen(c->bollMb);
                widen(c->bollDn);
            }
        }
        const int slot = i - in.startIndex;
        // The two oldest bars of the walk only set a marker when nothing set it before: their
        // labels would run off the left edge.
        const bool tail = i >= end - 2;
        if (first) {
            r.maxHigh = hi;
            r.maxHighIndex = slot;
            r.minLow = lo;
            r.minLowIndex = slot;
            first = false;
        } else if (!tail) {
            if (hi > r.maxHigh) {
                r.maxHigh = hi;
                r.maxHighIndex = slot;
            }
            if (lo < r.minLow) {
                r.minLow = lo;
                r.minLowIndex = slot;
            }
        }
    }
    if (first)
        return r; // nothing visible
    // Room below the lowest value for the footer; a body too low for it keeps its range.
    const double reserve = 1.5 * in.footerHeight;
    if (in.bodyHeight > reserve)
        lowest = highest - in.bodyHeight * (highest - lowest) / (in.bodyHeight - reserve);
    r.highest = highest;
    r.lowest = lowest;
    return r;
}

double valueToDy(double value, double highest, double lowest, double h)
{
    if (highest == lowest)
        return h;
    return (highest - value) / ((highest - lowest) / h);
}

double dyToValue(double dy, double highest, double lowest, double h)
{
    if (h == 0)
        return highest;
    return highest - (highest - lowest) / h * dy;
}

std::vector<double> gridRows(double bodyHeight, double mainChartHeight, double headerHeight)
{
    const int d = (std::isnan(mainChartHeight) || mainChartHeight >= 200) ? 3 : 2;
    std::vector<double> rows;
    for (int k = headerHeight > 0 ? 0 : 1; k <= d; ++k)
        rows.push_back(bodyHeight / d * k);
    return rows;
}

QString formatDisTime(qint64 s, bool withHours)
{
    s = std::max<qint64>(0, s);
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (withHours)
        return two(s / 3600) + QLatin1Char(':') + two((s / 60) % 60) + QLatin1Char(':') + two(s % 60);
    return two(s / 60) + QLatin1Char(':') + two(s % 60);
}

bool countdownWithHours(int period)
{
    switch (period) {
    case 4: case 16: case 18: case 19: case 20: case 21:
        return true;
    default:
        return false;
    }
}

qint64 countdownEndTime(qint64 barTime, int period, const QString& exchange)
{
    if (MarketSymbolUtil::isAShare(exchange) || MarketSymbolUtil::isDomesticFuturesExchange(exchange))
        return barTime;
    return barTime + periodToSeconds(period);
}

std::vector<int> pickTimeLabels(const TimeAxisInput& in)
{
    std::vector<int> picked;
    if (in.xs.empty() || !(in.patternWidth + 10 > 0))
        return picked;
    const int n = int(std::floor(in.paneWidth / (in.patternWidth + 10))) - 1;
    const int m = std::min(n, 3);
    int budget = 0;
    double spacing = 0;
    if (in.portrait) {
        budget = m;
        spacing = n > 3 ? in.paneWidth / 4 : in.patternWidth + 10;
    } else {
        budget = 2 * m;
        spacing = 2 * m + 1 != 0 ? in.paneWidth / (2 * m + 1) : in.paneWidth;
        // A pane under seven labels' width would have its labels run into each other.
        spacing = std::max(spacing, in.patternWidth + 10);
    }
    // The spacing is kept between labels; the first one needs only to stand whole inside the
    // left edge (held a spacing off it, a cell's few bars near the edge had no label at all).
    std::optional<double> last;
    for (int i = int(in.xs.size()) - 1; i >= 0 && int(picked.size()) < budget; --i) {
        const double screen = in.xs[size_t(i)] + in.scrollRemainder;
        const double w = size_t(i) < in.textWidths.size() ? in.textWidths[size_t(i)] : 0;
        if ((!last || screen - *last >= spacing) && screen - w / 2 > 0) {
            picked.push_back(i);
            last = screen;
        }
    }
    return picked;
}

CandleTone candleTone(const CandleList& list, size_t i)
{
    if (i >= list.size() || !list[i])
        return CandleTone::neutral;
    const CandleMo& c = *list[i];
    if (std::isnan(c.open) || std::isnan(c.close))
        return CandleTone::neutral;
    if (c.close > c.open)
        return CandleTone::rise;
    if (c.close < c.open)
        return CandleTone::fall;
    const double flat = c.open;
    for (size_t j = i + 1; j < list.size(); ++j) {
        const CandleMo* o = list[j].get();
        if (!o)
            continue;
        if (o->close != flat)
            return flat > o->close ? CandleTone::rise : CandleTone::fall;
        if (o->open != o->close)
            return o->close > o->open ? CandleTone::rise : CandleTone::fall;
    }
    return CandleTone::rise;
}

ExtremeMarkerGeometry extremeMarkerGeometry(double x, double y, double textWidth, double plotLeft, double plotRight)
{
    // The side nearer the plot's middle has the more room; a plot too narrow even for that
    // gets the text pulled inside, and the stub stops where the text begins so it never
    // runs through the digits (no stub at all once the text reaches the bar).
    if (x > (plotLeft + plotRight) / 2) {
        const double at = std::max(x - 20, std::min(plotLeft + textWidth, plotRight));
        const double from = std::min(x, std::max(x - 16, at + 4));
        return {QLineF(from, y, x, y), Anchor::centerRight, QPointF(at, y)};
    }
    const double at = std::min(x + 20, std::max(plotRight - textWidth, plotLeft));
    const double to = std::max(x, std::min(x + 20, at));
    return {QLineF(x, y, to, y), Anchor::centerLeft, QPointF(at, y)};
}

QString loadMoreText(LoadStatusEnum status)
{
    switch (status) {
    case LoadStatusEnum::loading:
    case LoadStatusEnum::waiting:
        return QStringLiteral("加载更多中...");
    case LoadStatusEnum::fail:
        return QStringLiteral("加载失败\n点击重试");
    case LoadStatusEnum::end:
        return QStringLiteral("没更多数据了");
    default:
        return {};
    }
}

std::optional<double> crossHorizontalY(double pointerY, double globalTop, double globalBottom)
{
    if (pointerY < globalTop - 10 || pointerY > globalBottom + 10)
        return std::nullopt;
    return std::clamp(pointerY, globalTop, std::max(globalTop, globalBottom));
}

double crossLabelLeft(double x, double labelWidth, double translateX, double stackWidth)
{
    const double lo = -translateX;
    const double hi = stackWidth - labelWidth - translateX;
    return std::clamp(x - labelWidth / 2, lo, std::max(lo, hi));
}

} // namespace candlegraph

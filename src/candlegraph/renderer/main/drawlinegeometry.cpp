/*
 * Converts between list index, x and bar time, and places a line's anchor for one frame. initPoint
 * first settles the index, then derives x, y, price and time. Positions beyond either end of the
 * list are extended by one fixed interval, so an anchor there turns into a time and back.
 */
#include "candlegraph/renderer/main/drawlinegeometry.h"
#include "candlegraph/util/periodutil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace candlegraph {

// Adding startIndex * r back cancels the scrolled-off bars. With width 600, slot 10, startIndex 20
// and remainder 3, index 20 sits at 598, and locXToIndex(598) floors 20.5 back to 20.
double DrawLineAxis::indexToLocStaticX(int i) const
{
    const double r = candleRange;
    return chartWidth - i * r - r / 2 + scrollRemainder + startIndex * r;
}

int DrawLineAxis::locXToIndex(double x) const
{
    const double r = candleRange;
    if (!(r > 0))
        return 0;
    return int(std::floor((chartWidth + scrollRemainder + startIndex * r - x) / r));
}

qint64 DrawLineAxis::periodSeconds(int period) { return periodToSeconds(period); }

qint64 DrawLineAxis::estimatePeriodInterval() const
{
    // Only the two newest bars are compared, so a gap between them stretches the extrapolation on
    // both sides.
    if (count() >= 2)
        return std::llabs((*candles)[0]->time - (*candles)[1]->time);
    return periodSeconds(period);
}

qint64 DrawLineAxis::indexToVirtualTime(int index) const
{
    const int n = count();
    if (n == 0)
        return 0;
    const qint64 interval = estimatePeriodInterval();
    if (index < 0)
        return (*candles)[0]->time + qint64(-index) * interval;
    if (index < n)
        return (*candles)[size_t(index)]->time;
    return (*candles)[size_t(n - 1)]->time - interval * qint64(index - n + 1);
}

int DrawLineAxis::findIndexBinarySearch(const CandleList& list, int lo, int hi, qint64 t)
{
    const int n = int(list.size());
    if (n == 0)
        return lo;
    while (true) {
        const int mid = std::clamp(int(std::ceil((lo + hi) / 2.0)), 0, n - 1);
        if (lo >= hi)
            return lo;
        const qint64 at = list[size_t(mid)]->time;
        if (t == at)
            return mid;
        // Times fall as the index grows, so when the bar is later than t the search moves to
        // higher indexes.
        if (t < at)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
}

int DrawLineAxis::findIndexByTimeExt(qint64 time) const
{
    const int n = count();
    if (n == 0)
        return -1;
    const qint64 interval = estimatePeriodInterval();
    const qint64 newest = (*candles)[0]->time;
    const qint64 oldest = (*candles)[size_t(n - 1)]->time;
    if (time > newest)
        return interval > 0 ? -int(std::round(double(time - newest) / double(interval))) : 0;
    if (time >= oldest)
        return findIndexBinarySearch(*candles, 0, n, time);
    if (interval < 1)
        return n - 1;
    // Mirrors indexToVirtualTime: two intervals before the oldest of 100 bars is index 101.
    return n + int(std::round(double(oldest - time) / double(interval))) - 1;
}

DrawAnchor initPoint(const DrawLineAxis& axis, const DrawAnchorInput& in, const std::optional<QPointF>& point,
                     const std::optional<double>& yValue, const std::optional<qint64>& time)
{
    const int n = axis.count();
    const double h = in.height;
    DrawAnchor a;
    if (!time && !point) {
        a.index = std::min(int(std::floor(axis.visibleCount / 2.0 + axis.startIndex)), n - 1);
    } else if (!in.isDrawMode) {
        if (!time)
            throw std::logic_error("a placed anchor without its time");
        a.index = axis.findIndexByTimeExt(*time);
    } else {
        a.index = time ? axis.findIndexByTimeExt(*time) : axis.locXToIndex(point->x());
    }
    const double x = axis.indexToLocStaticX(a.index);
    const QPointF p = point.value_or(QPointF(x, h / 2));
    double y = p.y();
    if (yValue) {
        const double range = in.highest - in.lowest;
        // A zero price range would mean dividing by zero, so the anchor goes to the bottom.
        y = range == 0 ? h : (in.highest - *yValue) / (range / h);
    }
    a.drawPoint = QPointF(x, y);
    a.yValue = yValue.value_or(0);
    // A finished line keeps its stored price exactly; otherwise the price follows y.
    if (!in.finished || !yValue)
        a.yValue = in.highest - (in.highest - in.lowest) / h * y;
    // While drawing without a time, point keeps the pointer's x, and drawPoint has the bar's
    // centre.
    a.point = in.isDrawMode && !time ? QPointF(p.x(), y) : a.drawPoint;
    a.virtualTime = a.index >= 0 && a.index < n ? (*axis.candles)[size_t(a.index)]->time
                                                : axis.indexToVirtualTime(a.index);
    return a;
}

} // namespace candlegraph

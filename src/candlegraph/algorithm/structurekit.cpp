/*
 * Finds swing highs and lows, carries their levels from bar to bar, and keeps the list of standing
 * order blocks. carrySwing() calls swings() for one bar and copies the previous record's levels
 * when nothing new turns up, so bars must be visited oldest first.
 */
#include "candlegraph/algorithm/structurekit.h"

#include <algorithm>

namespace candlegraph::structure {

// Tests the bar len places back against the len bars after it, so i must be at least len. With len
// 5 and i 12, bar 7 is compared with bars 8 to 12. A point is reported only when the side flips (0
// high, 1 low), so a run of higher highs yields just its first.
SwingPoint swings(const BarColumns& bars, qint64 i, qint64 len, qint64& side)
{
    const size_t from = size_t(i - len + 1);
    double upper = bars.high.at(size_t(i));
    double lower = bars.low.at(size_t(i));
    for (size_t j = from; j < size_t(i); ++j) {
        upper = std::max(upper, bars.high[j]);
        lower = std::min(lower, bars.low[j]);
    }
    const qint64 prev = side;
    const size_t c = size_t(i - len);
    const double high = bars.high.at(c);
    const double low = bars.low.at(c);
    side = high > upper ? 0 : low < lower ? 1 : prev;
    SwingPoint out;
    if (side == 0 && prev != 0)
        out.top = high;
    if (side == 1 && prev != 1)
        out.btm = low;
    return out;
}

void carrySwing(const BarColumns& bars, qint64 i, qint64 len, const SmcMo& prev, SmcMo& cur, SwingArms& arms)
{
    qint64 side = prev.swingSide;
    const SwingPoint sw = swings(bars, i, len, side);
    cur.swingSide = side;
    // Zero means no new swing. Only a new one arms the level, so a carried level that was already
    // broken stays disarmed.
    if (sw.top != 0) {
        cur.topPrice = sw.top;
        cur.topIndex = i - len;
        arms.top = true;
    } else {
        cur.topPrice = prev.topPrice;
        cur.topIndex = prev.topIndex;
    }
    if (sw.btm != 0) {
        cur.btmPrice = sw.btm;
        cur.btmIndex = i - len;
        arms.btm = true;
    } else {
        cur.btmPrice = prev.btmPrice;
        cur.btmIndex = prev.btmIndex;
    }
}

// The four lists run in parallel, one index per block, newest first; they must change together.
void ObLists::pushFront(double top, double bottom, qint64 time, qint64 type)
{
    tops.insert(tops.begin(), top);
    bottoms.insert(bottoms.begin(), bottom);
    times.insert(times.begin(), time);
    types.insert(types.begin(), type);
}

void ObLists::removeAt(size_t j)
{
    tops.erase(tops.begin() + qsizetype(j));
    bottoms.erase(bottoms.begin() + qsizetype(j));
    times.erase(times.begin() + qsizetype(j));
    types.erase(types.begin() + qsizetype(j));
}

void ObLists::removeBroken(double close)
{
    for (size_t j = 0; j < size();) {
        // After a removal the next block moves into place j, so j stays.
        if ((types[j] == 1 && close < bottoms[j]) || (types[j] == -1 && close > tops[j]))
            removeAt(j);
        else
            ++j;
    }
}

std::vector<qint64> newestOrigins(const ObLists& lists, size_t max)
{
    std::vector<qint64> out;
    for (qint64 t : lists.times) {
        if (out.size() >= max)
            break;
        // Blocks sharing an origin bar count once: times 9, 9, 7, 4 with a limit of 2 give 9 and
        // 7.
        if (std::find(out.begin(), out.end(), t) == out.end())
            out.push_back(t);
    }
    return out;
}

namespace {
double wickGap(const BarColumns& b, size_t i, double* other)
{
    *other = std::min(b.close.at(i), b.open.at(i) - b.low.at(i));
    return b.high.at(i) - std::max(b.open.at(i), b.close.at(i));
}
} // namespace

bool bullFilter(const BarColumns& bars, size_t i)
{
    double other = 0;
    const double upper = wickGap(bars, i, &other);
    return upper > other;
}

bool bearFilter(const BarColumns& bars, size_t i)
{
    double other = 0;
    const double upper = wickGap(bars, i, &other);
    return upper < other;
}

} // namespace candlegraph::structure

#pragma once

#include "candlegraph/algorithm/barcolumns.h"
#include "candlegraph/model/candle/resultmos.h"

#include <algorithm>
#include <vector>

namespace candlegraph {

// The swing and order-block rules shared by the smart-money overlay, the false-breakout radar
// and the supertrend's order blocks. They read bar columns oldest first; reads outside the
// columns throw, so a caller's guard reports them.
namespace structure {

inline constexpr double kFallbackBottom = 99999999.0;

struct SwingPoint {
    double top = 0; // 0: no new swing high
    double btm = 0; // 0: no new swing low
};

// Swing detection at bar i >= len: the candidate bar i - len against the len bars after it.
// `side` comes in as the previous side (0 high, 1 low, anything else none) and leaves as this
// bar's side. A top is reported only when the side turns to 0, a bottom when it turns to 1.
[[nodiscard]] SwingPoint swings(const BarColumns& bars, qint64 i, qint64 len, qint64& side);

// Break arms of the two swing levels: a level's break is taken once, until a new swing of
// that side arms it again.
struct SwingArms {
    bool top = true;
    bool btm = true;
};

// One bar of a swing pass over records: the side from `swings` at bar i; a new top (bottom)
// becomes this bar's level with its candidate bar i - len and arms its break, otherwise the
// previous bar's level and index carry forward.
void carrySwing(const BarColumns& bars, qint64 i, qint64 len, const SmcMo& prev, SmcMo& cur, SwingArms& arms);

// Live order blocks, newest first: four parallel lists.
struct ObLists {
    std::vector<double> tops;
    std::vector<double> bottoms;
    std::vector<qint64> times;
    std::vector<qint64> types; // +1 bullish, -1 bearish

    [[nodiscard]] size_t size() const { return tops.size(); }
    void pushFront(double top, double bottom, qint64 time, qint64 type);
    void removeAt(size_t j);
    // Drops the blocks this close breaks: bullish below their bottom, bearish above their top.
    void removeBroken(double close);
};

// The origin times of the newest blocks, newest first, at most `max` distinct ones.
[[nodiscard]] std::vector<qint64> newestOrigins(const ObLists& lists, size_t max);

struct ObPick {
    qint64 origin = 0;
    double top = 0;
    double bottom = kFallbackBottom;
};

// The block for a break at bar i of the swing at bar loc: among bars i-1 .. loc+1 whose range
// stays below twice their ATR, the highest high (bearish) or the lowest low (bullish), the
// oldest on a tie. Without candidates, bar i-1 with top 0 and the fallback bottom, which the
// same bar's close removes again.
template <class AtrOf>
[[nodiscard]] ObPick pickBlock(const BarColumns& bars, qint64 i, bool bearish, qint64 loc, AtrOf atrOf)
{
    double extreme = bearish ? 0.0 : kFallbackBottom;
    double other = bearish ? kFallbackBottom : 0.0;
    qint64 p = 1;
    for (qint64 k = 1; i - k > loc; ++k) {
        const size_t idx = size_t(i - k);
        const double high = bars.high.at(idx);
        const double low = bars.low.at(idx);
        if (high - low >= 2 * atrOf(i - k))
            continue;
        if (bearish) {
            extreme = std::max(extreme, high);
            if (high == extreme) {
                other = low;
                p = k;
            }
        } else {
            extreme = std::min(extreme, low);
            if (low == extreme) {
                other = high;
                p = k;
            }
        }
    }
    ObPick pick;
    pick.origin = i - p;
    pick.top = bearish ? extreme : other;
    pick.bottom = bearish ? other : extreme;
    return pick;
}

// The candle filter of the internal breaks: the upper wick against min(close, open - low).
[[nodiscard]] bool bullFilter(const BarColumns& bars, size_t i);
[[nodiscard]] bool bearFilter(const BarColumns& bars, size_t i);

} // namespace structure
} // namespace candlegraph

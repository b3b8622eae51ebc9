/*
 * Walks the completed bars once, oldest first, turning swing levels into order blocks and order
 * blocks into false-breakout signals. Each bar's record starts from the previous bar's, so levels,
 * break arms and trailing extremes travel forward through the records, while the two block lists
 * live beside them. Within a bar the order matters: levels are updated, breaks add blocks, the
 * close prunes them, and the merged copy is then tested for signals. The last bar's blocks become
 * boxes, which the run then attaches to bars by origin time.
 */
#include "candlegraph/algorithm/fbralgorithm.h"

#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include <algorithm>

namespace candlegraph {

using structure::ObLists;

namespace {

// One side of the walk's records: the swing level with its bar, break arm and trailing
// extreme, and the internal level with its bar and arm.
struct SideFields {
    double FbrMo::*swing;
    qint64 FbrMo::*swingIndex;
    bool FbrMo::*swingArmed;
    double FbrMo::*trail;
    qint64 FbrMo::*trailIndex;
    double FbrMo::*internal;
    qint64 FbrMo::*internalIndex;
    bool FbrMo::*internalArmed;
};

// Filled by position in the order of SideFields' members. Several members share a type, so two
// swapped entries would still compile.
constexpr SideFields kTopSide{&FbrMo::swingTop,         &FbrMo::swingTopIndex, &FbrMo::swingTopArmed,
                              &FbrMo::trailUp,          &FbrMo::trailUpIndex,  &FbrMo::internalTop,
                              &FbrMo::internalTopIndex, &FbrMo::internalTopArmed};
constexpr SideFields kBtmSide{&FbrMo::swingBtm,         &FbrMo::swingBtmIndex, &FbrMo::swingBtmArmed,
                              &FbrMo::trailDn,          &FbrMo::trailDnIndex,  &FbrMo::internalBtm,
                              &FbrMo::internalBtmIndex, &FbrMo::internalBtmArmed};

// Bar i of one side: a new swing (internal) point at its candidate bar becomes the level and
// arms its break, and a new swing point restarts the trailing extreme there; otherwise the
// previous bar's fields carry forward. A point of 0 is no new point.
void carrySide(const SideFields& f, double swingPoint, double internalPoint, qint64 i, const FbrMo& p, FbrMo& r)
{
    if (swingPoint != 0) {
        r.*f.swing = swingPoint;
        // A point is confirmed kSwingLength bars after it occurred: one reported at bar 120
        // belongs to bar 70.
        r.*f.swingIndex = i - FbrAlgorithm::kSwingLength;
        r.*f.swingArmed = true;
        r.*f.trail = swingPoint;
        r.*f.trailIndex = i - FbrAlgorithm::kSwingLength;
    } else {
        r.*f.swing = p.*f.swing;
        r.*f.swingIndex = p.*f.swingIndex;
        r.*f.swingArmed = p.*f.swingArmed;
        r.*f.trail = p.*f.trail;
        r.*f.trailIndex = p.*f.trailIndex;
    }
    if (internalPoint != 0) {
        r.*f.internal = internalPoint;
        r.*f.internalIndex = i - FbrAlgorithm::kInternalLength;
        r.*f.internalArmed = true;
    } else {
        r.*f.internal = p.*f.internal;
        r.*f.internalIndex = p.*f.internalIndex;
        r.*f.internalArmed = p.*f.internalArmed;
    }
}

} // namespace

FbrAlgorithm::FbrAlgorithm(KLineChartController* c, DataHolder* holder)
    : AbsAlgorithm(c, holder), config(configHolder->fbrConfig)
{
}

// Blocks that only touch count as overlapping: 10 to 12 and 12 to 15 of one type become 10 to 15.
// The survivor keeps its own time and type.
void FbrAlgorithm::merge(ObLists& l)
{
    if (l.size() < 2)
        return;
    for (size_t j = 0; j + 1 < l.size(); ++j) {
        for (size_t k = j + 1; k < l.size();) {
            if (l.types[j] == l.types[k] && l.tops[j] >= l.bottoms[k] && l.bottoms[j] <= l.tops[k]) {
                l.tops[j] = std::max(l.tops[j], l.tops[k]);
                l.bottoms[j] = std::min(l.bottoms[j], l.bottoms[k]);
                // k stays put, because the next block has moved into its place.
                l.removeAt(k);
            } else {
                ++k;
            }
        }
    }
}

ObLists FbrAlgorithm::mergedBlocks(const ObLists& swing, const ObLists& internal)
{
    // Swing blocks go first, so one that overlaps an internal block of its type absorbs it and
    // keeps the swing origin time. Working on a copy leaves both source lists unmerged for the
    // following bars.
    ObLists merged = swing;
    merged.tops.insert(merged.tops.end(), internal.tops.begin(), internal.tops.end());
    merged.bottoms.insert(merged.bottoms.end(), internal.bottoms.begin(), internal.bottoms.end());
    merged.times.insert(merged.times.end(), internal.times.begin(), internal.times.end());
    merged.types.insert(merged.types.end(), internal.types.begin(), internal.types.end());
    merge(merged);
    // Cutting from the back gives up the internal blocks before the swing ones.
    while (merged.size() > kMaxMerged)
        merged.removeAt(merged.size() - 1);
    return merged;
}

// For a bearish block from 100 to 110 and a threshold of 30, a high of 114 pierces by 40 per cent
// of the height; a close of 108 is back below the top, so sell becomes 110.
FbrAlgorithm::Signals FbrAlgorithm::falseBreakouts(const ObLists& merged, double high, double low, double close,
                                                   double threshold)
{
    Signals out;
    for (size_t j = 0; j < merged.size(); ++j) {
        const double top = merged.tops[j], bottom = merged.bottoms[j];
        // A block of no height makes any pierce infinite, which reaches every threshold.
        if (merged.types[j] == -1 && !out.sell) {
            const bool pierced = high > top;
            const double size = pierced ? (high - top) / (top - bottom) * 100 : 0;
            // pierced is tested again because a threshold of 0 or less would otherwise accept a
            // bar that never left the block, whose size is 0.
            if (size >= threshold && close < top && pierced)
                out.sell = top;
        } else if (merged.types[j] == 1 && !out.buy) {
            const bool pierced = low < bottom;
            const double size = pierced ? (bottom - low) / (top - bottom) * 100 : 0;
            if (size >= threshold && close > bottom && pierced)
                out.buy = bottom;
        }
    }
    return out;
}

FbrAlgorithm::Result FbrAlgorithm::compute(const BarColumns& b, const FbrConfigMo& cfg)
{
    Result out;
    const qint64 n = qint64(b.size());
    // One record for each bar even when the pass is skipped below, since handle indexes the
    // records by bar.
    out.records.assign(size_t(n), FbrMo{});
    auto& rec = out.records;
    for (const auto& [i, v] : IndicatorFunction::calculateATR(b, kAtrLength))
        rec.at(size_t(i)).atr = v;
    if (n <= kMinBars)
        return out;

    // The swing sides start at 0, not "none": the first top of either length waits for a
    // confirmed bottom.
    std::vector<qint64> side50(size_t(n), 0);
    std::vector<qint64> side5(size_t(n), 0);
    ObLists swing;
    ObLists internal;
    ObLists merged;
    const double threshold = cfg.threshold;
    const auto atrOf = [&rec](qint64 k) { return rec.at(size_t(k)).atr; };
    const auto build = [&](ObLists& lists, qint64 i, bool bearish, qint64 loc) {
        const auto pick = structure::pickBlock(b, i, bearish, loc, atrOf);
        lists.pushFront(pick.top, pick.bottom, b.time.at(size_t(pick.origin)), bearish ? -1 : 1);
    };

    // The first bar with a swing candidate, i - kSwingLength, inside the data. Earlier records
    // keep their defaults apart from the ATR.
    for (qint64 i = kSwingLength; i < n; ++i) {
        const size_t k = size_t(i);
        const FbrMo& p = rec[k - 1];
        FbrMo& r = rec[k];
        // The side held after the previous bar goes in, and what the variable holds after the call
        // is stored for this bar. The two lengths keep separate sides.
        qint64 s50 = side50[k - 1];
        const structure::SwingPoint sw = structure::swings(b, i, kSwingLength, s50);
        side50[k] = s50;
        qint64 s5 = side5[k - 1];
        const structure::SwingPoint in = structure::swings(b, i, kInternalLength, s5);
        side5[k] = s5;

        // Must come before the trailing extremes and the break tests, which read this bar's levels
        // and arms from r.
        carrySide(kTopSide, sw.top, in.top, i, p, r);
        carrySide(kBtmSide, sw.btm, in.btm, i, p, r);

        const double high = b.high[k], low = b.low[k], close = b.close[k], prevClose = b.close[k - 1];
        r.trailUp = std::max(high, r.trailUp);
        // An equal high also moves the index, so it points to the latest bar at the extreme.
        if (r.trailUp == high)
            r.trailUpIndex = i;
        r.trailDn = std::min(low, r.trailDn);
        if (r.trailDn == low)
            r.trailDnIndex = i;

        // The previous close is held against the previous bar's level, not this bar's. With the
        // level at 100 on both bars, closes of 100 and then 101 cross over it; 101 and then 102 do
        // not.
        const auto over = [&](double x, double px) { return close > x && prevClose <= px; };
        const auto under = [&](double x, double px) { return close < x && prevClose >= px; };
        if (over(r.swingTop, p.swingTop) && r.swingTopArmed) {
            build(swing, i, false, r.swingTopIndex);
            // The cleared arm carries forward, so a level yields one block at most until a new
            // swing point arms the side again.
            r.swingTopArmed = false;
        }
        if (under(r.swingBtm, p.swingBtm) && r.swingBtmArmed) {
            build(swing, i, true, r.swingBtmIndex);
            r.swingBtmArmed = false;
        }
        // When the filter refuses the bar, the arm stays set and a later crossing of the same
        // level can still build the block.
        if (over(r.internalTop, p.internalTop) && r.internalTopArmed && structure::bullFilter(b, k)) {
            build(internal, i, false, r.internalTopIndex);
            r.internalTopArmed = false;
        }
        if (under(r.internalBtm, p.internalBtm) && r.internalBtmArmed && structure::bearFilter(b, k)) {
            build(internal, i, true, r.internalBtmIndex);
            r.internalBtmArmed = false;
        }
        // Runs after the builds, so blocks added on this bar are checked against its close too,
        // and before the merge, so signals come only from what is left.
        swing.removeBroken(close);
        internal.removeBroken(close);

        merged = mergedBlocks(swing, internal);
        const Signals signal = falseBreakouts(merged, high, low, close, threshold);
        // A signal right after one is kept only when the bar reaches further.
        if (signal.sell && !(p.downSignalPrice != CandleMo::invalid && high < b.high[k - 1]))
            r.downSignalPrice = *signal.sell;
        if (signal.buy && !(p.upSignalPrice != CandleMo::invalid && low > b.low[k - 1]))
            r.upSignalPrice = *signal.buy;

        if (i == n - 1) {
            const auto boxes = [&](const ObLists& from, const common::ObConfigMo& colours, std::map<qint64, ObBox>& to) {
                for (size_t j = 0; j < from.size() && j < kBoxSlots; ++j) {
                    ObBox box;
                    box.obTime = from.times[j];
                    box.top = from.tops[j];
                    box.bottom = from.bottoms[j];
                    box.endTime = b.time[k];
                    box.color = from.types[j] == 1 ? colours.bullColor : colours.bearColor;
                    // Keyed by origin time, so of two blocks with the same origin the later in the
                    // list replaces the earlier.
                    if (j < kMaxBoxes)
                        to[box.obTime] = box;
                }
            };
            // The swing boxes come from the merged list and may include internal blocks; the
            // internal boxes come from the unmerged list.
            boxes(merged, cfg.swingOb, out.swingBoxes);
            boxes(internal, cfg.internalOb, out.internalBoxes);
        }
    }
    return out;
}

void FbrAlgorithm::handle(Done done)
{
    DataHolder& h = *dataHolder;
    // Drops the newest bar, leaving the completed ones; data must not be empty here.
    data.pop_back();
    h.fbrSwingOrderBlocks.clear();
    h.fbrInternalOrderBlocks.clear();
    Result r = compute(columns(), *config);
    // Fresh records replace the old ones before publish runs, since publish writes the boxes into
    // these same records.
    for (size_t i = 0; i < data.size(); ++i)
        data[i]->setRecord(&CandleRecords::fbr, std::make_shared<FbrMo>(r.records[i]));
    const auto publish = [&h](const std::map<qint64, ObBox>& boxes, CandleMap& to, bool swingBox) {
        for (const auto& [time, box] : boxes) {
            CandlePtr candle = h.candleAt(time);
            if (!candle)
                candle = std::make_shared<CandleMo>();
            FbrMo& record = candle->editRecord(&CandleRecords::fbr);
            (swingBox ? record.swingBox : record.internalBox) = box;
            to[time] = candle;
        }
    };
    publish(r.swingBoxes, h.fbrSwingOrderBlocks, true);
    publish(r.internalBoxes, h.fbrInternalOrderBlocks, false);
    done();
}

} // namespace candlegraph

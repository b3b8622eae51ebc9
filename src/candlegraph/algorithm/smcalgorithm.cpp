/*
 * Works out structure breaks, order blocks, fair value gaps and equal highs and lows from the
 * completed bars' columns, then hangs the results on the bars. compute() depends on its columns
 * and settings alone: it drives one SmcRun, whose passes fill a shared vector of records and the
 * result's index maps. The average true range comes first because block picking and the
 * equal-price test read it. handle() then moves the records onto the bars and turns the indexes
 * into bar pointers for the holder's maps.
 */
#include "candlegraph/algorithm/smcalgorithm.h"

#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include <algorithm>
#include <cmath>

namespace candlegraph {
namespace {

using structure::ObLists;

// Holds references only, so the columns, settings and result must outlive it, and the result needs
// one record per bar before a pass runs.
class SmcRun {
public:
    SmcRun(const BarColumns& bars, const SmcConfigMo& config, SmcAlgorithm::Result& out)
        : b(bars), cfg(config), out(out), rec(out.records), n(qint64(bars.size()))
    {
    }

    void calculateAndAssignATR()
    {
        for (const auto& [i, v] : IndicatorFunction::calculateATR(b, SmcAlgorithm::kAtrLength))
            rec.at(size_t(i)).atr = v;
    }

    void computeObAndSb(qint64 len)
    {
        if (n <= SmcAlgorithm::kMinBars)
            return;
        const bool internal = len == SmcAlgorithm::kInternalLength;
        const StructureConfigMo& s = internal ? cfg.internalSb : cfg.swingSb;
        const bool buildsBlocks = internal ? cfg.internalOb.enable : cfg.swingOb.enable;
        int trend = 0;
        structure::SwingArms arms;
        ObLists lists;
        // The block lists keep only the origin's time; this map leads back to its index.
        std::map<qint64, qint64> originBars; // time -> index
        std::map<qint64, qint64> breaks;     // time -> index, recorded in bar order

        for (qint64 i = len; i < n; ++i) {
            SmcMo& cur = rec.at(size_t(i));
            const SmcMo& prev = rec.at(size_t(i - 1));
            structure::carrySwing(b, i, len, prev, cur, arms);
            const bool bullOk = !internal || structure::bullFilter(b, size_t(i));
            const bool bearOk = !internal || structure::bearFilter(b, size_t(i));
            const double close = b.close[size_t(i)];
            const double prevClose = b.close[size_t(i - 1)];

            // A break is a fresh cross of a swing that is still armed. With the level at 105,
            // closes of 104 then 106 break it; a following 107 does not, since the previous close
            // is already above and the swing is disarmed.
            if (close > cur.topPrice && prevClose <= prev.topPrice && arms.top && bullOk) {
                if (buildsBlocks)
                    obCoord(len, i, false, cur.topIndex, lists, originBars);
                // A break against the running trend is "CH", one along it "BOS"; the first break
                // of a pass, with trend 0, is also "BOS".
                const QString label = trend < 0 ? QStringLiteral("CH") : QStringLiteral("BOS");
                if (shows(s, s.bullOption, label)) {
                    mark(cur, s, cur.topPrice, i - cur.topIndex, label, true, internal);
                    breaks[b.time[size_t(i)]] = i;
                }
                // The trend turns and the swing is used up even when the options hide the mark, so
                // display settings do not alter later labels.
                trend = 1;
                arms.top = false;
            }
            if (close < cur.btmPrice && prevClose >= prev.btmPrice && arms.btm && bearOk) {
                if (buildsBlocks)
                    obCoord(len, i, true, cur.btmIndex, lists, originBars);
                const QString label = trend > 0 ? QStringLiteral("CH") : QStringLiteral("BOS");
                if (shows(s, s.bearOption, label)) {
                    mark(cur, s, cur.btmPrice, i - cur.btmIndex, label, false, internal);
                    breaks[b.time[size_t(i)]] = i;
                }
                trend = -1;
                arms.btm = false;
            }
            // Comes after this bar's breaks, so a block added just now is tested against the same
            // close.
            lists.removeBroken(close);
        }

        auto& target = internal ? out.internalBlocks : out.swingBlocks;
        // The lookup cannot miss: obCoord() enters a block's time in both the lists and this map.
        for (qint64 t : structure::newestOrigins(lists, SmcAlgorithm::kMaxBlocks))
            target.emplace(t, originBars.at(t));
        // The limit of 20 is shared by both passes. The internal pass goes first; if it filled 12
        // places, the swing pass adds at most 8 more, taking its newest breaks first.
        for (auto it = breaks.rbegin(); it != breaks.rend() && out.structureBreaks.size() < SmcAlgorithm::kMaxBreaks;
             ++it)
            out.structureBreaks.emplace(it->first, it->second);
    }

    void computeFvg()
    {
        if (!cfg.fvg.enable)
            return;
        double sum = 0;
        std::map<qint64, qint64> bullOpen; // time -> index
        std::map<qint64, qint64> bearOpen;
        for (qint64 i = 2; i < n; ++i) {
            const size_t k = size_t(i);
            const double delta = (b.close[k - 1] - b.open[k - 1]) / b.open[k - 1] * 100;
            // Without the automatic threshold the middle bar need only move in the gap's
            // direction. With it, middle-bar moves of 1% and then 2% give 3 / 4 * 2 = 1.5 at index
            // 3, so the 2% move qualifies.
            double threshold = 0;
            if (cfg.fvg.isAuto) {
                sum += std::abs(delta);
                threshold = sum / double(i + 1) * 2;
            }
            SmcMo& r = rec[k];
            // The gap lies between the first and third bar and is kept on the third: a high of 100
            // and then a low of 102 leave 100 to 102, provided the middle bar closed above 100.
            if (b.low[k] > b.high[k - 2] && b.close[k - 1] > b.high[k - 2] && delta > threshold) {
                r.bullFvgTop = b.low[k];
                r.bullFvgBottom = b.high[k - 2];
                bullOpen[b.time[k]] = i;
            }
            if (b.high[k] < b.low[k - 2] && b.close[k - 1] < b.low[k - 2] && -delta > threshold) {
                r.bearFvgTop = b.low[k - 2];
                r.bearFvgBottom = b.high[k];
                bearOpen[b.time[k]] = i;
            }
            // A gap goes once a low passes strictly below its bottom: with a bottom of 100, a low
            // of 100 keeps it and 99.9 clears it. The bar's own new gap survives this check,
            // because its low is above that bottom.
            for (auto it = bullOpen.begin(); it != bullOpen.end();) {
                SmcMo& g = rec[size_t(it->second)];
                if (g.bullFvgBottom > b.low[k]) {
                    g.bullFvgTop = g.bullFvgBottom = CandleMo::invalid;
                    it = bullOpen.erase(it);
                } else {
                    ++it;
                }
            }
            for (auto it = bearOpen.begin(); it != bearOpen.end();) {
                SmcMo& g = rec[size_t(it->second)];
                if (g.bearFvgTop < b.high[k]) {
                    g.bearFvgTop = g.bearFvgBottom = CandleMo::invalid;
                    it = bearOpen.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    // The bar's high (low) when it is strictly beyond every other bar within l on both sides.
    double pivot(qint64 i, qint64 l, bool high) const
    {
        // Zero means no pivot. The newest l bars lack neighbours on the right, so one of them can
        // still become a pivot as bars arrive.
        if (i < l || i >= n - l)
            return 0;
        const auto& v = high ? b.high : b.low;
        const double x = v.at(size_t(i));
        for (qint64 j = i - l; j <= i + l; ++j) {
            if (j == i)
                continue;
            const double y = v.at(size_t(j));
            if (high ? !(x > y) : !(x < y))
                return 0;
        }
        return x;
    }

    void computeEq()
    {
        if (!cfg.eq.enable)
            return;
        // A length of 0 would start the loop below at index -1.
        const qint64 l = std::clamp<qint64>(cfg.eq.len, 1, 999);
        double prevHigh = 0, prevLow = 0;
        qint64 prevHighIndex = 0, prevLowIndex = 0;
        for (qint64 i = l - 1; i < n; ++i) {
            SmcMo& r = rec[size_t(i)];
            const double ph = pivot(i, l, true);
            const double pl = pivot(i, l, false);
            if (ph != 0) {
                // Two successive pivots count as equal when they differ by less than a tenth of
                // the average true range: with a range of 10, 100 and 100.5 match, 100 and 101 do
                // not. The first pivot is compared with 0, so an ordinary price does not match
                // there.
                if (std::max(ph, prevHigh) < std::min(ph, prevHigh) + 0.1 * r.atr) {
                    r.eqHighPrice = ph;
                    r.eqSpan = i - prevHighIndex;
                }
                prevHigh = ph;
                prevHighIndex = i;
            }
            if (pl != 0) {
                if (std::min(pl, prevLow) > std::max(pl, prevLow) - 0.1 * r.atr) {
                    r.eqLowPrice = pl;
                    r.eqSpan = i - prevLowIndex;
                }
                prevLow = pl;
                prevLowIndex = i;
            }
        }
    }

private:
    // An option outside 0 to 2 shows nothing.
    static bool shows(const StructureConfigMo& s, qint64 option, const QString& label)
    {
        return s.enable
            && (option == 0 || (option == 1 && label == QLatin1String("BOS"))
                || (option == 2 && label == QLatin1String("CH")));
    }

    // A record has room for one structure mark, so a swing break replaces an internal one on the
    // same bar.
    static void mark(SmcMo& r, const StructureConfigMo& s, double price, qint64 span, const QString& label,
                     bool bullish, bool internal)
    {
        r.structurePrice = price;
        r.structureSpan = span;
        r.structureLabel = label;
        r.structureBullish = bullish;
        r.structureInternal = internal;
        r.bullColor = s.bullColor;
        r.bearColor = s.bearColor;
    }

    // Records the block on its origin bar, not on the breaking bar i. Swing and internal blocks
    // have separate fields, so one bar can carry both; a later block of the same kind on that bar
    // replaces the earlier. A broken block keeps its fields here and merely goes unpublished.
    void obCoord(qint64 len, qint64 i, bool bearish, qint64 loc, ObLists& lists, std::map<qint64, qint64>& origins)
    {
        const auto pick = structure::pickBlock(b, i, bearish, loc, [this](qint64 k) { return rec.at(size_t(k)).atr; });
        const qint64 time = b.time.at(size_t(pick.origin));
        const qint64 type = bearish ? -1 : 1;
        lists.pushFront(pick.top, pick.bottom, time, type);
        SmcMo& o = rec.at(size_t(pick.origin));
        if (len == SmcAlgorithm::kSwingLength) {
            o.swingObTop = pick.top;
            o.swingObBottom = pick.bottom;
            o.swingObType = type;
            o.bullColor = cfg.swingOb.bullColor;
            o.bearColor = cfg.swingOb.bearColor;
        } else {
            o.internalObTop = pick.top;
            o.internalObBottom = pick.bottom;
            o.internalObType = type;
            o.internalBullColor = cfg.internalOb.bullColor;
            o.internalBearColor = cfg.internalOb.bearColor;
        }
        origins[time] = pick.origin;
    }

    const BarColumns& b;
    const SmcConfigMo& cfg;
    SmcAlgorithm::Result& out;
    std::vector<SmcMo>& rec;
    const qint64 n;
};

} // namespace

SmcAlgorithm::SmcAlgorithm(KLineChartController* c, DataHolder* holder)
    : AbsAlgorithm(c, holder), config(configHolder->smcConfig)
{
}

SmcAlgorithm::Result SmcAlgorithm::compute(const BarColumns& bars, const SmcConfigMo& cfg)
{
    Result out;
    out.records.assign(bars.size(), SmcMo{});
    SmcRun run(bars, cfg, out);
    run.calculateAndAssignATR();
    // Both structure passes write the same swing fields; the swing pass runs second, so its levels
    // remain from index 50 on.
    run.computeObAndSb(kInternalLength);
    run.computeObAndSb(kSwingLength);
    run.computeFvg();
    run.computeEq();
    return out;
}

// Needs at least the forming bar in data, since it is popped unconditionally.
void SmcAlgorithm::handle(Done done)
{
    DataHolder& h = *dataHolder;
    // The forming bar takes no part and keeps its record.
    data.pop_back();
    h.smcSwingOrderBlocks.clear();
    h.smcInternalOrderBlocks.clear();
    h.smcStructureBreaks.clear();
    Result r = compute(columns(), *config);
    // Record i belongs to data[i], so the columns must cover exactly the bars left after the pop,
    // oldest first.
    for (size_t i = 0; i < data.size(); ++i)
        data[i]->setRecord(&CandleRecords::smc, std::make_shared<SmcMo>(std::move(r.records[i])));
    const auto publish = [this](const std::map<qint64, qint64>& from, CandleMap& to) {
        for (const auto& [time, index] : from)
            to[time] = data.at(size_t(index));
    };
    publish(r.swingBlocks, h.smcSwingOrderBlocks);
    publish(r.internalBlocks, h.smcInternalOrderBlocks);
    publish(r.structureBreaks, h.smcStructureBreaks);
    done();
}

} // namespace candlegraph

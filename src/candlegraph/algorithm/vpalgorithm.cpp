/*
 * Builds a volume-by-price histogram from candles. `compute` works on bar columns alone: it finds
 * the span's high and low, cuts it into equal rows, shares each bar's volume among them through
 * `getVol`, then picks the row with the largest total and grows a value area around it. `handle`
 * and `handleTick` differ in where they take their bars from; both leave out the newest one and
 * replace the holder's vpData as a whole.
 */
#include "candlegraph/algorithm/vpalgorithm.h"

#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace candlegraph {

VpAlgorithm::VpAlgorithm(KLineChartController* c, DataHolder* holder)
    : AbsAlgorithm(c, holder), config(configHolder->vpConfig)
{
}

double VpAlgorithm::getVol(double a, double b, double c, double d, double e, double f)
{
    // A flat segment has no length to divide by. On a bar whose high equals its low, f is 0 / 0 as
    // well, so this return must come before f is used.
    if (e == 0)
        return 0;
    // The ends of both intervals may come in either order, as the lower wick's do. Row 10..12
    // against a segment 11..15 with e = 4 and f = 8 overlaps by 1 and gets 1 * 8 / 4 = 2.
    const double overlap = std::min(std::max(a, b), std::max(c, d)) - std::max(std::min(a, b), std::min(c, d));
    return std::max(overlap, 0.0) * f / e;
}

VpMo VpAlgorithm::compute(const BarColumns& bars, const VpConfigMo& config)
{
    if (config.num < 1)
        throw std::invalid_argument("volume profile needs at least one row");
    const qint64 num = config.num;
    const qint64 n = qint64(bars.size());
    // A range below 1 covers no bar (n - range would only grow past the end).
    const qint64 start = config.range < 1 ? n : std::max<qint64>(n - config.range, 0);

    double hi = 0.0;
    double lo = std::numeric_limits<double>::infinity();
    for (qint64 i = start; i < n; ++i) {
        hi = std::max(hi, bars.high[size_t(i)]);
        lo = std::min(lo, bars.low[size_t(i)]);
    }
    VpMo out;
    // No bar in the span: the rows would be built on an infinite low.
    if (start >= n || lo == std::numeric_limits<double>::infinity())
        return out;

    std::vector<double> rising(size_t(num), 0.0);
    std::vector<double> falling(size_t(num), 0.0);
    out.rowHeight = (hi - lo) / double(num);
    out.prices.resize(size_t(num) + 1);
    for (qint64 k = 0; k <= num; ++k)
        out.prices[size_t(k)] = lo + out.rowHeight * double(k);

    for (qint64 i = start; i < n; ++i) {
        const size_t b = size_t(i);
        const double open = bars.open[b], close = bars.close[b], high = bars.high[b], low = bars.low[b];
        const double top = std::max(close, open);
        const double bottom = std::min(close, open);
        const double body = top - bottom;
        const double upperWick = high - top;
        const double lowerWick = bottom - low;
        const double v = double(bars.volume[b]);
        // Open 10, close 12, high 13, low 9 and volume 60 give w = 2 + 2 + 2 = 6, so the body and
        // each wick receive 20.
        const double w = 2 * upperWick + 2 * lowerWick + body;
        const double bodyVolume = body * v / w;
        const double upperVolume = 2 * upperWick * v / w;
        const double lowerVolume = 2 * lowerWick * v / w;
        const bool rises = close > open;
        for (qint64 k = 0; k < num; ++k) {
            const double a = out.prices[size_t(k)];
            const double bb = out.prices[size_t(k) + 1];
            const double bodyShare = getVol(a, bb, bottom, top, body, bodyVolume);
            const double wicks = getVol(a, bb, top, high, upperWick, upperVolume) / 2
                + getVol(a, bb, bottom, low, lowerWick, lowerVolume) / 2;
            rising[size_t(k)] += (rises ? bodyShare : 0) + wicks;
            falling[size_t(k)] += (rises ? 0 : bodyShare) + wicks;
        }
    }

    // Point of control: the largest total, the higher row on a tie.
    double m = 0.0;
    for (qint64 k = 0; k < num; ++k) {
        const double t = rising[size_t(k)] + falling[size_t(k)];
        m = std::max(m, t);
        if (m == t)
            out.pocIndex = k;
    }
    if (m == 0)
        m = 1;

    // Value area over the rising volumes, towards the larger neighbour, the lower on a tie.
    out.valueAreaFlags.assign(size_t(2 * num), false);
    double total = 0;
    for (double r : rising)
        total += r;
    const double target = total * double(config.worth) / 100;
    double covered = rising[size_t(out.pocIndex)];
    out.valueAreaFlags[size_t(out.pocIndex)] = true;
    qint64 below = out.pocIndex - 1;
    qint64 above = out.pocIndex + 1;
    const auto risingAt = [&](qint64 k) { return k >= 0 && k < num ? rising[size_t(k)] : 0.0; };
    // A side that has run out reads as 0, so the other side is used up before the break is
    // reached. Rising rows 1, 4, 2 around row 1 with worth 70 need 4.9: the upper 2 beats the
    // lower 1, and 6 is enough.
    while (covered < target) {
        const double vb = risingAt(below);
        const double va = risingAt(above);
        if (vb >= va && below >= 0) {
            out.valueAreaFlags[size_t(below)] = true;
            covered += vb;
            --below;
        } else if (above >= num) {
            break;
        } else {
            out.valueAreaFlags[size_t(above)] = true;
            covered += va;
            ++above;
        }
    }

    out.volumes.resize(size_t(2 * num));
    // The largest row total becomes kScale: with m = 40, a row of 30 rising and 10 falling is
    // stored as 37.5 and 12.5.
    const double scale = kScale / m;
    for (qint64 k = 0; k < num; ++k) {
        out.volumes[size_t(k)] = rising[size_t(k)] * scale;
        out.volumes[size_t(num + k)] = falling[size_t(k)] * scale;
    }
    return out;
}

bool VpAlgorithm::handleTick(bool)
{
    // The profile spans the last `range` completed bars: copy only those, oldest first.
    const CandleList& shown = dataHolder->candles; // newest first
    const size_t completed = shown.size() - 1;
    const size_t span = config->range < 1 ? 0 : std::min(completed, size_t(config->range));
    // Reverse iteration turns the list oldest first, and rend() - 1 stands on the newest bar,
    // which the range excludes. Five candles with a range of 3 give indices 3, 2, 1.
    const CandleList window(shown.rend() - 1 - qsizetype(span), shown.rend() - 1);
    // `compute` throws when num is below 1; the empty profile then stays instead of the previous
    // one.
    dataHolder->vpData = std::make_shared<VpMo>();
    dataHolder->vpData = std::make_shared<VpMo>(compute(BarColumns::of(window), *config));
    return true;
}

void VpAlgorithm::handle(Done done)
{
    // Stored first, so a failure further on leaves an empty profile.
    dataHolder->vpData = std::make_shared<VpMo>();
    const size_t completed = data.empty() ? 0 : data.size() - 1;
    dataHolder->vpData = std::make_shared<VpMo>(compute(columns(completed), *config));
    done();
}

} // namespace candlegraph

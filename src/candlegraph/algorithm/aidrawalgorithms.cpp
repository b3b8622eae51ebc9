/*
 * Derives three kinds of chart drawings from the highs and lows of the bars and stores them in the
 * data holder: pivot indexes, zigzag turning points and price levels. Each handle passes columns
 * and config numbers to a static compute, stores the answer and calls done before it returns. The
 * trend and Fibonacci runs read the holder's list, newest first, so their indexes fit that list;
 * the channel run reads the snapshot, oldest first. When a compute throws, the old result stays,
 * because the store comes after it.
 */
#include "candlegraph/algorithm/aidrawalgorithms.h"

#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace candlegraph {
namespace {

BarColumns newestFirstColumns(const DataHolder& h) { return BarColumns::of(h.candles); }

double highest(const std::vector<double>& v, qint64 from, qint64 count)
{
    double m = v.at(size_t(from));
    for (qint64 k = from + 1; k < from + count; ++k)
        m = std::max(m, v.at(size_t(k)));
    return m;
}

double lowest(const std::vector<double>& v, qint64 from, qint64 count)
{
    double m = v.at(size_t(from));
    for (qint64 k = from + 1; k < from + count; ++k)
        m = std::min(m, v.at(size_t(k)));
    return m;
}

} // namespace

AiTrendAlgorithm::AiTrendAlgorithm(KLineChartController* c, DataHolder* holder)
    : AbsAlgorithm(c, holder), config(configHolder->aiTrendConfig)
{
}

AiTrendAlgorithm::Pivots AiTrendAlgorithm::compute(const BarColumns& b, qint64 n)
{
    if (n < 1)
        throw std::invalid_argument("AI trend period must be at least 1");
    const qint64 len = qint64(b.size());
    const qint64 c = (n - 1) / 2;
    // The oldest window that still fits, at most 350 back. With 10 bars and n = 5 it is 5: the
    // window covers bars 5 to 9 and its middle bar 7 is tested. With no more bars than n the start
    // is below 1 and no window runs.
    const qint64 start = len < n + kMaxWindows ? len - n : kMaxWindows;
    Pivots out;
    // The newest bar never starts a window.
    for (qint64 j = start; j >= 1; --j) {
        const qint64 p = j + c;
        // Equal prices pass as well, so a flat top can give several pivots.
        if (b.high.at(size_t(p)) == highest(b.high, j, n))
            out.highs.push_back(int(p));
        if (b.low.at(size_t(p)) == lowest(b.low, j, n))
            out.lows.push_back(int(p));
    }
    const auto keepNewest = [](std::vector<int>& v) {
        if (v.size() > kMaxPivots)
            v.erase(v.begin(), v.end() - qsizetype(kMaxPivots));
    };
    keepNewest(out.highs);
    keepNewest(out.lows);
    return out;
}

void AiTrendAlgorithm::handle(Done done)
{
    Pivots p = compute(newestFirstColumns(*dataHolder), qint64(config->period.value));
    dataHolder->aiTrendHighIndexes = std::move(p.highs);
    dataHolder->aiTrendLowIndexes = std::move(p.lows);
    done();
}

AiFibonacciAlgorithm::AiFibonacciAlgorithm(KLineChartController* c, DataHolder* holder)
    : AbsAlgorithm(c, holder), config(configHolder->aiFibonacciConfig)
{
}

// Shifts the price by tens until it is whole: 1.25 becomes 12.5, then 125, so d = 2 and the point
// is 0.01. The cap of 6 ends the loop for prices that do not come out whole in binary.
double AiFibonacciAlgorithm::pointOf(double price)
{
    int d = 0;
    double x = price;
    while (d < 6 && x != std::trunc(x)) {
        x *= 10;
        ++d;
    }
    return std::pow(10.0, -d);
}

// Two passes run from the oldest full window to the newest bar. The first marks candidate lows and
// highs in lowMap and highMap, the second links them into a zigzag that alternates between the
// two. In all three columns 0 means no mark.
std::optional<std::map<int, double>> AiFibonacciAlgorithm::compute(const BarColumns& b, qint64 n)
{
    const qint64 len = qint64(b.size());
    // With n above 3 the first pass starts at len - 4 or lower, which keeps i + kBackstep inside
    // the columns.
    if (len < n || n <= kBackstep)
        return std::nullopt;
    const std::vector<double>& highs = b.high;
    const std::vector<double>& lows = b.low;
    const double deviation = 5 * pointOf(lows.at(0));
    std::vector<double> lowMap(size_t(len), 0.0), highMap(size_t(len), 0.0), zigzag(size_t(len), 0.0);
    double lastLow = 0, lastHigh = 0;
    for (qint64 k = len - n; k >= 0; --k) {
        const size_t i = size_t(k);
        double v = 0;
        const double m = lowest(lows, k, n);
        // A low is judged only when the window's minimum changes, so an equal low gives no second
        // mark while that minimum stays. With a deviation of 0.05, a bar at 10.10 in a window with
        // minimum 10.00 is too far off, and v stays 0.
        if (m != lastLow) {
            lastLow = m;
            if (!(lows[i] - m > deviation)) {
                v = m;
                for (int s = 1; s <= kBackstep; ++s) {
                    // i + s is an older bar; a higher low marked there gives way to the new
                    // minimum.
                    double& back = lowMap.at(i + size_t(s));
                    if (back != 0 && back > v)
                        back = 0;
                }
            }
        }
        lowMap[i] = lows[i] == v ? v : 0;

        v = 0;
        const double mx = highest(highs, k, n);
        if (mx != lastHigh) {
            lastHigh = mx;
            if (!(mx - highs[i] > deviation)) {
                v = mx;
                for (int s = 1; s <= kBackstep; ++s) {
                    double& back = highMap.at(i + size_t(s));
                    if (back != 0 && back < v)
                        back = 0;
                }
            }
        }
        highMap[i] = highs[i] == v ? v : 0;
    }

    int state = 0;
    lastLow = lastHigh = 0;
    size_t lastLowPos = 0, lastHighPos = 0;
    for (qint64 k = len - n; k >= 0; --k) {
        const size_t j = size_t(k);
        if (state == 0) {
            if (lastLow == 0 && lastHigh == 0) {
                if (highMap[j] != 0) {
                    lastHigh = highs[j];
                    lastHighPos = j;
                    zigzag[j] = lastHigh;
                    state = -1;
                }
                // When the first marked bar is both a high and a low, the low wins, because this
                // block overwrites the slot and the state. Once a state is set, a bar marked both
                // ways is passed over.
                if (lowMap[j] != 0) {
                    lastLow = lows[j];
                    lastLowPos = j;
                    zigzag[j] = lastLow;
                    state = 1;
                }
            }
        } else if (state == 1) {
            // A lower low before the next high moves the turning point and clears the old slot, so
            // a leg keeps one end. After a low of 10, a marked 9 replaces it, while a marked 11
            // changes nothing.
            if (lowMap[j] != 0 && lowMap[j] < lastLow && highMap[j] == 0) {
                zigzag[lastLowPos] = 0;
                lastLowPos = j;
                lastLow = lowMap[j];
                zigzag[j] = lastLow;
            }
            if (highMap[j] != 0 && lowMap[j] == 0) {
                lastHigh = highMap[j];
                lastHighPos = j;
                zigzag[j] = lastHigh;
                state = -1;
            }
        } else {
            if (highMap[j] != 0 && highMap[j] > lastHigh && lowMap[j] == 0) {
                zigzag[lastHighPos] = 0;
                lastHighPos = j;
                lastHigh = highMap[j];
                zigzag[j] = lastHigh;
            }
            if (lowMap[j] != 0 && highMap[j] == 0) {
                lastLow = lowMap[j];
                lastLowPos = j;
                zigzag[j] = lastLow;
                state = 1;
            }
        }
    }

    std::map<int, double> points;
    for (qint64 m = 0; m < len && points.size() < 2; ++m)
        if (zigzag[size_t(m)] > 0)
            points.emplace(int(m), zigzag[size_t(m)]);
    return points;
}

void AiFibonacciAlgorithm::handle(Done done)
{
    // An empty optional keeps the old levels, but an empty map replaces them.
    if (auto points = compute(newestFirstColumns(*dataHolder), qint64(config->depth.value)))
        dataHolder->aiFibonacciLevels = std::move(*points);
    done();
}

AiVpcAlgorithm::AiVpcAlgorithm(KLineChartController* c, DataHolder* holder)
    : AbsAlgorithm(c, holder), config(configHolder->aiVpcConfig)
{
}

// A pivot at or below lo is measured from hi, any other from lo, against the channel as it stands,
// so the order of the pivots matters. From 100 with width 5, the order 100, 103, 97 gives 100 to
// 103, as 97 would make it 6 wide; the order 100, 97, 103 gives 97 to 100. Both have strength 2.
AiVpcAlgorithm::Channel AiVpcAlgorithm::_getRSVal(size_t index, double width, const std::vector<double>& pivots)
{
    Channel c;
    c.lo = c.hi = pivots.at(index);
    for (double p : pivots) {
        const double w = p <= c.lo ? c.hi - p : p - c.lo;
        if (w <= width) {
            if (p <= c.lo)
                c.lo = p;
            if (p > c.lo)
                c.hi = p;
            ++c.strength;
        }
    }
    return c;
}

// The first overlapping channel found decides, and at equal strength the channel tried now
// replaces it.
bool AiVpcAlgorithm::_checkRS(const Channel& c, Kept& kept)
{
    for (size_t i = 0; i < kept.his.size(); ++i) {
        const bool overlaps = (kept.his[i] >= c.lo && kept.his[i] <= c.hi) || (kept.los[i] >= c.lo && kept.los[i] <= c.hi);
        if (!overlaps)
            continue;
        if (c.strength < kept.strengths[i])
            return false;
        kept.his.erase(kept.his.begin() + qsizetype(i));
        kept.los.erase(kept.los.begin() + qsizetype(i));
        kept.strengths.erase(kept.strengths.begin() + qsizetype(i));
        return true;
    }
    return true;
}

std::vector<double> AiVpcAlgorithm::compute(const BarColumns& b, qint64 n, qint64 count)
{
    const qint64 len = qint64(b.size());
    std::vector<double> pivots;
    // Needs n bars on each side, so a bar nearer to either end is no pivot; an equal neighbour
    // does not rule one out.
    const auto isPivot = [&](qint64 j, const std::vector<double>& v, bool high) {
        for (qint64 k = 0; k < n; ++k) {
            const qint64 before = j - k - 1, after = j + k + 1;
            if (before < 0 || after >= len)
                return false;
            const double x = v[size_t(j)], l = v[size_t(before)], r = v[size_t(after)];
            if (high ? (l > x || r > x) : (l < x || r < x))
                return false;
        }
        return true;
    };
    for (qint64 j = 0; j < len; ++j) {
        if (isPivot(j, b.high, true))
            pivots.push_back(b.high[size_t(j)]);
        if (isPivot(j, b.low, false))
            pivots.push_back(b.low[size_t(j)]);
    }
    // Kept as the chart has always ranged it: from 0 up and from 10 000 000 down.
    double top = 0, bottom = 10000000;
    for (qint64 j = std::max<qint64>(0, len - kRangeBars); j < len; ++j) {
        top = std::max(top, b.high[size_t(j)]);
        bottom = std::min(bottom, b.low[size_t(j)]);
    }
    const double width = (top - bottom) * 0.1;
    std::vector<double> newest;
    for (auto it = pivots.rbegin(); it != pivots.rend() && newest.size() < kMaxPivots; ++it)
        newest.push_back(*it);

    Kept kept;
    for (size_t k = 0; k < newest.size(); ++k) {
        const Channel c = _getRSVal(k, width, newest);
        if (!_checkRS(c, kept))
            continue;
        // The strengths run from high to low, and a new channel goes behind its equals. With count
        // 3 and kept strengths 5, 3, 3, a 4 gets place 1 and pushes out the last 3, while another
        // 3 gets place 3 and is refused.
        qint64 l = 0;
        for (size_t pos = 0; pos < kept.strengths.size(); ++pos)
            if (kept.strengths[pos] >= c.strength)
                l = qint64(pos) + 1;
        // Holds whenever _checkRS has just removed a channel: the new one is at least as strong,
        // and the list is then shorter than count.
        if (l < count && c.strength >= kMinStrength) {
            kept.his.insert(kept.his.begin() + l, c.hi);
            kept.los.insert(kept.los.begin() + l, c.lo);
            kept.strengths.insert(kept.strengths.begin() + l, c.strength);
            if (qint64(kept.his.size()) > count) {
                kept.his.pop_back();
                kept.los.pop_back();
                kept.strengths.pop_back();
            }
        }
    }
    std::vector<double> levels;
    for (size_t i = 0; i < kept.his.size(); ++i)
        levels.push_back((kept.his[i] + kept.los[i]) / 2);
    return levels;
}

void AiVpcAlgorithm::handle(Done done)
{
    dataHolder->aiVpcLevels = compute(columns(), qint64(config->period.value), qint64(config->count.value));
    done();
}

} // namespace candlegraph

// The percentage zigzag and its peaks and troughs, the depth/deviation/backstep zigzag on
// the bars' highs and lows, and the parabolic SAR.
#include "formulaalgorithm.h"

#include "formulasymboldata.h"
#include "seriesmath.h"

#include <cmath>

namespace formulakit {

using namespace seriesmath;

namespace {

// Missing symbol data counts as zero bars. The empty vector is static because a reference to it is
// returned.
const std::vector<HistoryData>& barsOf(const FormulaSymbolData* symbols)
{
    static const std::vector<HistoryData> none;
    return symbols ? symbols->chart().data() : none;
}

template <typename Field>
std::vector<double> column(const FormulaSymbolData* symbols, Field field)
{
    const auto& bars = barsOf(symbols);
    std::vector<double> out(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) out[i] = field(bars[i]);
    return out;
}

// The values of a zigzag input series: empty items as 0; any other item that is not a
// number fails.
std::vector<double> zigValues(const Value& x)
{
    if (const Series* s = x.series()) {
        std::vector<double> v(s->size(), 0.0);
        for (size_t i = 0; i < s->size(); ++i)
            if (s->present(i)) v[i] = s->number(i);
        return v;
    }
    const List& items = x.items();
    std::vector<double> v(items.size(), 0.0);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].isNumber()) v[i] = items[i].toReal();
        else if (!items[i].isAbsent()) fail(QStringLiteral("ZIG: an item that is not a number"));
    }
    return v;
}

Value realSeries(const std::vector<double>& v)
{
    SeriesPtr out = Series::make(v.size());
    for (size_t i = 0; i < v.size(); ++i) out->setReal(i, v[i]);
    return Value(std::move(out));
}

} // namespace

// Draws straight lines between turning points. `a` is the last confirmed point and `c` the
// candidate after it, which moves to better extremes until an opposite move reaches the threshold;
// then a to c is drawn and c becomes the new a. With rate 10, {10, 11.5, 11, 12, 9, 9.5} gives
// about {10, 10.67, 11.33, 12, 9, 9.5}: the dip to 11 is skipped, since 0.5 * 100 is below 10 *
// 11.5.
std::vector<double> FormulaAlgorithm::ZIG_Calculate(const std::vector<double>& v, double rate)
{
    const qint64 n = qint64(v.size());
    std::vector<double> z(v.size(), 0.0);
    if (n == 0) return z;
    // A move of d from the base b reaches the threshold when d * 100 >= rate * b; while
    // scanning, a comparison with NaN counts as reached.
    auto reaches = [rate](double base, double d) { return d * 100 >= rate * base; };
    auto reachesOrNaN = [rate](double base, double d) { return !(d * 100 < rate * base); };
    // This helper and the next fill z over the whole leg, both ends included, measuring from its
    // lower end. A leg of zero length writes one item and skips the loop, so nothing is divided by
    // zero.
    auto rising = [&](qint64 a, qint64 p) {
        z[size_t(a)] = v[size_t(a)];
        for (qint64 k = a + 1; k <= p; ++k)
            z[size_t(k)] = v[size_t(a)] + (v[size_t(p)] - v[size_t(a)]) / double(p - a) * double(k - a);
    };
    auto falling = [&](qint64 a, qint64 t) {
        z[size_t(t)] = v[size_t(t)];
        for (qint64 k = t - 1; k >= a; --k)
            z[size_t(k)] = v[size_t(t)] + (v[size_t(a)] - v[size_t(t)]) / double(t - a) * double(t - k);
    };

    qint64 a = 0; // the values hold no gaps: the first number is at index 0
    // The sign holds the kind: c > 0 is a peak at index c, c < 0 a trough at -c, and 0 means that
    // no move has reached the threshold.
    qint64 c = 0;
    qint64 found = -1;
    for (qint64 i = a + 1; i <= n - 2; ++i) {
        if (reaches(v[size_t(a)], std::fabs(v[size_t(i)] - v[size_t(a)]))) {
            c = v[size_t(i)] > v[size_t(a)] ? i : -i;
            found = i;
            break;
        }
    }
    if (found >= 0) {
        for (qint64 i = found + 1; i <= n - 2; ++i) {
            const double x = v[size_t(i)], before = v[size_t(i - 1)], after = v[size_t(i + 1)];
            // A value equal to both neighbours counts as a top, not as a bottom. The loop ends at
            // n - 2 because it reads the next value.
            const bool top = x >= before && x >= after;
            const bool bottom = !top && x <= before && x <= after;
            if (top) {
                if (c < 0) {
                    const qint64 t = -c;
                    if (reachesOrNaN(v[size_t(t)], x - v[size_t(t)])) {
                        falling(a, t);
                        a = t;
                        c = i;
                    }
                } else if (x > v[size_t(c)]) {
                    c = i;
                }
            } else if (bottom) {
                if (c > 0) {
                    const qint64 p = c;
                    if (reachesOrNaN(v[size_t(p)], v[size_t(p)] - x)) {
                        rising(a, p);
                        a = p;
                        c = -i;
                    }
                } else if (x < v[size_t(-c)]) {
                    c = -i;
                }
            }
        }
    }
    // The scan never takes the newest value as an extreme, so a candidate at n - 2 is moved to n -
    // 1 here if the newest value goes at least as far.
    if (std::llabs(c) >= n - 2) {
        if (c > 0 && v[size_t(n - 1)] >= v[size_t(c)]) c = n - 1;
        else if (c < 0 && v[size_t(n - 1)] <= v[size_t(-c)]) c = -(n - 1);
    }
    // With no threshold move c is 0: falling(0, 0) sets only the first item, and the tail below
    // draws one line from the first to the newest value.
    if (c > 0) rising(a, c);
    else falling(a, -c);
    const qint64 p = std::llabs(c);
    if (p < n - 1) {
        const double vp = v[size_t(p)], vl = v[size_t(n - 1)];
        const double span = double(n - 1 - p);
        // The tail joins the last candidate to the newest value even if the move is below the
        // threshold, so this leg can change as bars are added.
        if (vl >= vp) {
            z[size_t(p)] = vp;
            for (qint64 k = p + 1; k <= n - 1; ++k) z[size_t(k)] = vp + (vl - vp) / span * double(k - p);
        } else {
            z[size_t(n - 1)] = vl;
            for (qint64 k = p; k < n - 1; ++k) z[size_t(k)] = vl + (vp - vl) / span * double(n - 1 - k);
        }
    }
    return z;
}

// k is either a list of values or a code: 0 open, 1 high, 2 low, 3 close. Another code, or a k
// that is neither number nor list, gives an empty series.
Value FormulaAlgorithm::ZIG(const Value& k, const Value& n) const
{
    const double rate = double(n.toInt());
    std::vector<double> values;
    if (k.isNumber()) {
        const double code = k.toReal();
        if (code == 0) values = column(m_symbolData, [](const HistoryData& b) { return b.Open; });
        else if (code == 1) values = column(m_symbolData, [](const HistoryData& b) { return b.High; });
        else if (code == 2) values = column(m_symbolData, [](const HistoryData& b) { return b.Low; });
        else if (code == 3) values = column(m_symbolData, [](const HistoryData& b) { return b.Close; });
        else return Value(Series::make(0));
    } else if (k.isList()) {
        values = zigValues(k);
    }
    return realSeries(ZIG_Calculate(values, rate));
}

// Computes the zigzag line, collects its peaks or troughs while walking forward, and gives each
// bar the M-th latest one so far, as its line value or as its distance in bars. Bars before the
// first such point stay empty.
Value FormulaAlgorithm::peakTrough(const Value& x, const Value& n, const Value& m, bool peak, bool bars) const
{
    const std::vector<double> z = ZIG_Calculate(zigValues(x), double(n.toInt()));
    const size_t len = z.size();
    SeriesPtr out = Series::make(len);
    const qint64 which = m.toInt();
    // The M-th most recent turning point; there are fewer than len of them.
    if (which < 1 || which > qint64(len) || len == 0) return Value(std::move(out));
    // The line turns down after a peak (z[i] > z[i+1]) and up after a trough.
    auto turns = [&](size_t i) { return peak ? z[i] > z[i + 1] : z[i] < z[i + 1]; };
    // For peaks the first loop skips an opening fall and the second climbs to the top; for troughs
    // the directions are swapped. {10, 12, 9} gives k = 2 and a first peak at 1.
    size_t k = 1;
    while (k < len && (peak ? z[k] < z[k - 1] : z[k] > z[k - 1])) ++k;
    while (k < len && (peak ? z[k] > z[k - 1] : z[k] < z[k - 1])) ++k;
    const size_t first = k - 1;
    // Turning points in order; index 0 stands for "not found yet", as in a list of M slots
    // that starts as zeros.
    std::vector<size_t> points{first};
    // Every bar of a falling leg passes the turn test for peaks, so only the first one after a bar
    // that fails it may be added.
    bool moved = false;
    auto write = [&](size_t i) {
        if (points.size() < size_t(which)) return;
        // With points {2, 6, 9} and M = 2 this picks 6.
        const size_t at = points[points.size() - size_t(which)];
        if (at == 0) return;
        if (!bars) out->setReal(i, z[at]);
        else if (peak) out->setReal(i, double(i - at));
        else out->setInt(i, qint64(i - at));
    };
    for (size_t i = first; i + 1 < len; ++i) {
        if (!turns(i)) {
            moved = true;
        } else if (moved) {
            points.push_back(i);
            moved = false;
        }
        write(i);
    }
    // The loop ends one bar early because the turn test reads i + 1. The newest bar cannot become
    // a turning point but still gets its result here.
    write(len - 1);
    return Value(std::move(out));
}

Value FormulaAlgorithm::PEAK(const Value& x, const Value& n, const Value& m) const { return peakTrough(x, n, m, true, false); }
Value FormulaAlgorithm::PEAKBARS(const Value& x, const Value& n, const Value& m) const
{
    return peakTrough(x, n, m, true, true);
}
Value FormulaAlgorithm::TROUGH(const Value& x, const Value& n, const Value& m) const
{
    return peakTrough(x, n, m, false, false);
}
Value FormulaAlgorithm::TROUGHBARS(const Value& x, const Value& n, const Value& m) const
{
    return peakTrough(x, n, m, false, true);
}

Value FormulaAlgorithm::ZigZagWithHighLow2(qint64 depth, qint64 deviation, qint64 backstep) const
{
    return ZigZagWithHighLow(depth, deviation, backstep, column(m_symbolData, [](const HistoryData& b) { return b.High; }),
                             column(m_symbolData, [](const HistoryData& b) { return b.Low; }));
}

// Works in two passes, both from the high index down. The first marks bars that set a new low or
// high for their window; the second thins the marks to alternating highs and lows. Bars that are
// not turning points hold 0.
Value FormulaAlgorithm::ZigZagWithHighLow(qint64 depth, qint64 deviation, qint64 backstep,
                                          const std::vector<double>& h, const std::vector<double>& l)
{
    const qint64 n = qint64(h.size());
    std::vector<double> result(h.size(), 0.0);
    if (n < depth || backstep >= depth) return realSeries(result);
    // The first window would start past the newest bar.
    if (depth < 1) fail(QStringLiteral("ZIG2: a depth below 1"));
    const double dev = double(deviation) * 0.00001;
    std::vector<double> lowMarks(h.size(), 0.0), highMarks(h.size(), 0.0);
    // Clears the marks of the next `backstep` bars that the new extreme beats.
    auto clearAfter = [&](std::vector<double>& marks, qint64 j, double extreme, bool low) {
        // These bars were visited earlier, since j runs downward. A 0 means no mark.
        for (qint64 b = j + 1; b <= j + backstep && b < n; ++b) {
            double& mark = marks[size_t(b)];
            if (mark != 0 && (low ? mark > extreme : mark < extreme)) mark = 0;
        }
    };
    double lastLow = 0, lastHigh = 0;
    for (qint64 j = n - depth; j >= 0; --j) {
        const double lowest = getLowest(depth, j, l);
        double mark = 0;
        // An extreme equal to the previous window's is not marked again. A bar within `dev` of a
        // new extreme clears weaker marks nearby, but the mark itself is stored only if the bar
        // sits exactly at the extreme.
        if (lowest != lastLow && !(l[size_t(j)] - lowest > dev)) {
            clearAfter(lowMarks, j, lowest, true);
            mark = lowest;
        }
        lastLow = lowest;
        lowMarks[size_t(j)] = l[size_t(j)] == mark ? mark : 0;

        const double highest = getHighst(depth, j, h);
        mark = 0;
        if (highest != lastHigh && !(highest - h[size_t(j)] > dev)) {
            clearAfter(highMarks, j, highest, false);
            mark = highest;
        }
        lastHigh = highest;
        highMarks[size_t(j)] = h[size_t(j)] == mark ? mark : 0;
    }
    enum class State { None, Low, High } state = State::None;
    double lowValue = 0, highValue = 0;
    qint64 lowIndex = 0, highIndex = 0;
    for (qint64 i = n - depth; i >= 0; --i) {
        const double lm = lowMarks[size_t(i)], hm = highMarks[size_t(i)];
        switch (state) {
        case State::None:
            if (lowValue != 0 || highValue != 0) break;
            if (hm != 0) {
                result[size_t(i)] = h[size_t(i)];
                highValue = h[size_t(i)];
                highIndex = i;
                state = State::High;
            }
            // A first bar marked on both sides counts as a low: the low overwrites the high's
            // output and state.
            if (lm != 0) {
                result[size_t(i)] = l[size_t(i)];
                lowValue = l[size_t(i)];
                lowIndex = i;
                state = State::Low;
            }
            break;
        // A lower low replaces the pending one, whose output is reset to 0: low 10 at bar 8 and
        // then low 9 at bar 5 leave only bar 5. A high ends the wait for lower lows. A bar with
        // both marks is ignored here; the High case mirrors this.
        case State::Low:
            if (lm != 0 && lm < lowValue && hm == 0) {
                result[size_t(lowIndex)] = 0;
                result[size_t(i)] = lm;
                lowValue = lm;
                lowIndex = i;
            }
            if (hm != 0 && lm == 0) {
                result[size_t(i)] = hm;
                highValue = hm;
                highIndex = i;
                state = State::High;
            }
            break;
        case State::High:
            if (hm != 0 && hm > highValue && lm == 0) {
                result[size_t(highIndex)] = 0;
                result[size_t(i)] = hm;
                highValue = hm;
                highIndex = i;
            }
            if (lm != 0 && hm == 0) {
                result[size_t(i)] = lm;
                lowValue = lm;
                lowIndex = i;
                state = State::Low;
            }
            break;
        }
    }
    return realSeries(result);
}

// ---- parabolic SAR ------------------------------------------------------------------

namespace {

// Smallest and largest of three, NaN taking over.
double min3(double a, double b, double c)
{
    // std::min and std::max give an order-dependent answer with NaN, so it is tested first.
    if (std::isnan(a) || std::isnan(b) || std::isnan(c)) return std::nan("");
    return std::min({a, b, c});
}
double max3(double a, double b, double c)
{
    if (std::isnan(a) || std::isnan(b) || std::isnan(c)) return std::nan("");
    return std::max({a, b, c});
}

// SAR levels of the run's bars; empty before the first level.
std::vector<std::optional<double>> sarLevels(const std::vector<HistoryData>& bars, const Value& n, const Value& s,
                                             const Value& m)
{
    const size_t count = bars.size();
    std::vector<std::optional<double>> level(count);
    if (!n.isNumber()) fail(QStringLiteral("SAR: the start window must be a number"));
    const double start = n.toReal();
    if (std::isnan(start)) fail(QStringLiteral("SAR: the start window is NaN"));
    if (start >= double(count)) return level;
    if (start < 1) fail(QStringLiteral("SAR: a start window below one bar"));
    // The step and the cap in `raise` are percentages: 2 gives a step of 0.02 and 20 a cap of 0.2.
    const double step = s.toReal() / 100;
    // The bars below N form the start window; the first level sits at N - 1 cut to a
    // whole bar and the pass starts at N cut to a whole bar.
    const size_t firstLevel = size_t(std::trunc(start - 1));
    // N = 4 puts the first level at bar 3 and starts the pass at bar 4, so level[i - 1] is always
    // set when the pass reads it.
    const size_t pass = size_t(std::trunc(start));
    double lowest = bars[0].Low, highest = bars[0].High;
    for (size_t i = 1; double(i) < start; ++i) {
        lowest = std::min(lowest, bars[i].Low);
        highest = std::max(highest, bars[i].High);
    }
    level[firstLevel] = lowest;
    double ep = highest, af = step;
    bool up = true;
    auto raise = [&] { af = std::min(af + step, m.toReal() / 100); };
    for (size_t i = pass; i < count; ++i) {
        const double prev = *level[i - 1];
        const HistoryData& b = bars[i];
        const HistoryData& a = bars[i - 1];
        if (up && b.Low < prev) {
            af = step;
            // The fall starts from the old extreme, so ep is replaced only afterwards: ep 20, low
            // 15 and af 0.02 give 19.9, lifted to the highs of this and the previous bar if those
            // are higher.
            level[i] = max3(b.High, a.High, ep + af * (b.Low - ep));
            ep = b.Low;
            up = false;
        } else if (up) {
            // af grows only on a new high, and before the level uses it. prev 10, ep 12 and af
            // 0.02 give 10.04, held at or below the lows of this and the previous bar.
            if (b.High > ep) {
                raise();
                ep = b.High;
            }
            level[i] = min3(b.Low, a.Low, prev + af * (ep - prev));
        } else if (b.High > prev) {
            af = step;
            level[i] = min3(b.Low, a.Low, prev + af * (b.High - ep));
            ep = b.High;
            up = true;
        } else {
            if (b.Low < ep) {
                raise();
                ep = b.Low;
            }
            level[i] = max3(b.High, a.High, prev + af * (ep - prev));
        }
    }
    return level;
}

} // namespace

Value FormulaAlgorithm::SAR(const Value& n, const Value& s, const Value& m) const
{
    const auto level = sarLevels(barsOf(m_symbolData), n, s, m);
    SeriesPtr out = Series::make(level.size());
    for (size_t i = 0; i < level.size(); ++i)
        if (level[i]) out->setReal(i, *level[i]);
    return Value(std::move(out));
}

// Gives 1 where the close crosses above the SAR level, -1 where it crosses below and 0 otherwise.
// Bars up to and including the first level stay empty, as that level only sets the starting side.
Value FormulaAlgorithm::SARTURN(const Value& n, const Value& s, const Value& m) const
{
    const auto& bars = barsOf(m_symbolData);
    const auto level = sarLevels(bars, n, s, m);
    const size_t count = level.size();
    SeriesPtr out = Series::make(count);
    size_t j = 0;
    while (j < count && !level[j]) ++j;
    bool above = j < count && bars[j].Close > *level[j];
    for (size_t i = j + 1; i < count; ++i) {
        const double c = bars[i].Close, sar = *level[i];
        qint64 turn = 0;
        if (c < sar && above) turn = -1;
        else if (c > sar && !above) turn = 1;
        out->setInt(i, turn);
        // A close equal to the level counts as not above, so a fall that first touches the level
        // gives 0 there and 0 again on the next lower close.
        above = c > sar;
    }
    return Value(std::move(out));
}

} // namespace formulakit

// The windowed routines slide in one pass; here each is held against a straightforward
// computation that sums every window again, over 1,000 generated bars and several window
// lengths, to 1e-9 (exactly for the extremes, their positions and the counts).
#include "fixture.h"

#include "formulakit/customerror.h"
#include "formulakit/formulaalgorithm.h"
#include "formulakit/formulasymboldata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

using namespace formulakit;

namespace {

using Column = std::vector<std::optional<double>>;

constexpr size_t kBars = 1000;

// A random walk from 1000 with a slight upward drift, repeatable through its seed. A step loses at
// most 1, so 1,000 bars cannot take it below zero, which the reciprocals in the HARMEAN check
// need.
std::vector<double> walk(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> step(-1, 1.05);
    std::vector<double> v(kBars);
    double p = 1000;
    for (double& x : v) {
        p += step(rng);
        x = p;
    }
    return v;
}

Value seriesOf(const std::vector<double>& v)
{
    SeriesPtr s = Series::make(v.size());
    for (size_t i = 0; i < v.size(); ++i) s->setReal(i, v[i]);
    return Value(s);
}

// An empty cell in want means the result must be absent at that bar, which is not the same as NaN:
// NaN is a value that is present and is compared as such. A fatal failure leaves only this helper,
// so the caller goes on to its next routine.
void expectNear(const Value& got, const Column& want, const char* what, qint64 period)
{
    SCOPED_TRACE(std::string(what) + " period " + std::to_string(period));
    ASSERT_EQ(got.length(), qsizetype(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        const Value g = got.at(qsizetype(i));
        ASSERT_EQ(g.isAbsent(), !want[i].has_value()) << "bar " << i;
        if (!want[i]) continue;
        const double w = *want[i];
        if (std::isnan(w)) {
            EXPECT_TRUE(std::isnan(g.toReal())) << "bar " << i;
            continue;
        }
        // The tolerance is relative above 1 and absolute below it: a price of 1000 may be off by
        // 1e-6, a value of 0.01 by 1e-9. Whole numbers such as positions and counts thus have to
        // match exactly.
        ASSERT_NEAR(g.toReal(), w, 1e-9 * std::max(1.0, std::fabs(w))) << "bar " << i;
    }
}

// Straightforward window statistics over the window of p values ending at i.
double windowMean(const std::vector<double>& v, size_t i, size_t p)
{
    // Needs i + 1 >= p, since the start index is unsigned and would wrap. With i = 4 and p = 5 it
    // covers bars 0 to 4.
    double s = 0;
    for (size_t k = i + 1 - p; k <= i; ++k) s += v[k];
    return s / double(p);
}
// Squared deviations from the window's own mean, not yet divided; the tests divide by p, by p - 1
// or not at all, depending on the routine.
double windowSquares(const std::vector<double>& v, size_t i, size_t p)
{
    const double m = windowMean(v, i, p);
    double s = 0;
    for (size_t k = i + 1 - p; k <= i; ++k) s += (v[k] - m) * (v[k] - m);
    return s;
}

template <typename Fn>
Column fromBar(size_t first, Fn fn)
{
    // Every cell starts out empty, so the bars before `first` are expected to be absent.
    Column c(kBars);
    for (size_t i = first; i < kBars; ++i) c[i] = fn(i);
    return c;
}

class CrossCheck : public ::testing::Test {
protected:
    // These members take pointers to the ones above them, so the order of declaration is also the
    // order they must be built in. The six bars only serve to set up the library; the series under
    // test are passed in as arguments.
    FormulaOption option = FormulaOption::fromHistoryData(test::sixBars(), 2, 5, "X", ordered_json::array());
    FormulaSymbolData symbols{&option, {}};
    ErrorHandler errors;
    FormulaAlgorithm lib{&symbols, &errors};
    const std::vector<double> v = walk(42);
    const Value x = seriesOf(v);
};

TEST_F(CrossCheck, MaEmaStdSum)
{
    // Period 1 makes STD divide zero by zero, so the model gives NaN there and the routine has to
    // give NaN too, not an absent value.
    for (qint64 p : {1, 2, 5, 20, 250}) {
        const size_t n = size_t(p);
        expectNear(lib.MA(x, Value(p)), fromBar(n - 1, [&](size_t i) { return windowMean(v, i, n); }), "MA", p);
        Column ema(kBars);
        double y = v[0];
        ema[0] = y;
        // Weights the new value by 2 / (p + 1), so p = 5 gives (2v + 4y) / 6 and p = 1 gives the
        // value itself. It starts from the first value, so no bar is absent.
        for (size_t i = 1; i < kBars; ++i) ema[i] = y = (2 * v[i] + double(p - 1) * y) / double(p + 1);
        expectNear(lib.EMA(x, Value(p)), ema, "EMA", p);
        expectNear(lib.STD(x, Value(p)),
                   fromBar(n - 1, [&](size_t i) { return std::sqrt(windowSquares(v, i, n) / double(p - 1)); }), "STD", p);
        Column sum = fromBar(n - 1, [&](size_t i) { return windowMean(v, i, n) * double(p); });
        // SUM has no warm-up gap: until the window is full it adds what there is, so for p = 5 bar
        // 2 holds the sum of bars 0 to 2.
        for (size_t i = 0; i + 1 < n; ++i) sum[i] = windowMean(v, i, i + 1) * double(i + 1); // partial sums
        expectNear(lib.SUM(x, Value(p)), sum, "SUM", p);
    }
}

TEST_F(CrossCheck, DispersionAndRegression)
{
    // Starts at 2 because p - 1 and the regression's sxx are both zero for a window of one bar.
    for (qint64 p : {2, 3, 20, 250}) {
        const size_t n = size_t(p);
        const double pd = double(p);
        // STDDEV is the sample deviation divided once more by the root of p, unlike STD in the
        // test above.
        expectNear(lib.STDDEV(x, Value(p)),
                   fromBar(n - 1, [&](size_t i) { return std::sqrt(windowSquares(v, i, n) / (pd - 1)) / std::sqrt(pd); }),
                   "STDDEV", p);
        expectNear(lib.STDP(x, Value(p)), fromBar(n - 1, [&](size_t i) { return std::sqrt(windowSquares(v, i, n) / pd); }),
                   "STDP", p);
        expectNear(lib.VAR(x, Value(p)), fromBar(n - 1, [&](size_t i) { return windowSquares(v, i, n) / (pd - 1); }), "VAR", p);
        expectNear(lib.VARP(x, Value(p)), fromBar(n - 1, [&](size_t i) { return windowSquares(v, i, n) / pd; }), "VARP", p);
        expectNear(lib.DEVSQ(x, Value(p)), fromBar(n - 1, [&](size_t i) { return windowSquares(v, i, n); }), "DEVSQ", p);
        expectNear(lib.AVEDEV(x, Value(p)), fromBar(n - 1, [&](size_t i) {
                       const double m = windowMean(v, i, n);
                       double s = 0;
                       for (size_t k = i + 1 - n; k <= i; ++k) s += std::fabs(v[k] - m);
                       return s / pd;
                   }), "AVEDEV", p);
        // Least squares through the window, x = 1 … p.
        auto line = [&](size_t i, double& slope, double& my) {
            // The mean of 1 to p, 10.5 for p = 20. It is returned as well, since the fitted line's
            // intercept is my - mx * slope.
            const double mx = (pd + 1) / 2;
            my = windowMean(v, i, n);
            double sxy = 0, sxx = 0;
            for (size_t k = 1; k <= n; ++k) {
                // k = n falls on bar i and k = 1 on the oldest bar of the window, so x grows with
                // time.
                sxy += (double(k) - mx) * (v[i + k - n] - my);
                sxx += (double(k) - mx) * (double(k) - mx);
            }
            slope = sxy / sxx;
            return mx;
        };
        expectNear(lib.SLOPE(x, Value(p)), fromBar(n - 1, [&](size_t i) {
                       double b = 0, my = 0;
                       line(i, b, my);
                       return b;
                   }), "SLOPE", p);
        // The fitted line's value at the window's last bar, x = p.
        expectNear(lib.FORCAST(x, Value(p)), fromBar(n - 1, [&](size_t i) {
                       double b = 0, my = 0;
                       const double mx = line(i, b, my);
                       return b * pd + (my - mx * b);
                   }), "FORCAST", p);
        // The same line one bar further on, at x = p + 1, hence the extra slope.
        expectNear(lib.TSMA(x, Value(p)), fromBar(n - 1, [&](size_t i) {
                       double b = 0, my = 0;
                       const double mx = line(i, b, my);
                       return b * pd + (my - mx * b) + b;
                   }), "TSMA", p);
        // The newest bar weighs p and the oldest 1; for p = 3 the weights 1, 2, 3 are divided by
        // their sum, 6.
        expectNear(lib.WMA(x, Value(p)), fromBar(n - 1, [&](size_t i) {
                       double s = 0;
                       for (size_t w = 1; w <= n; ++w) s += double(w) * v[i + w - n];
                       return s / (pd * (pd + 1) / 2);
                   }), "WMA", p);
        expectNear(lib.HARMEAN(x, Value(p)), fromBar(n - 1, [&](size_t i) {
                       double s = 0;
                       for (size_t k = i + 1 - n; k <= i; ++k) s += 1 / v[k];
                       return 1 / (s / pd);
                   }), "HARMEAN", p);
        // XMA's window lies around the bar and so reads later bars. For p = 20, s is 9 and the
        // window runs from b - 10 to b + 9; for p = 3, s is 0 and it runs from b - 1 to b + 1.
        const qint64 s = (p - 2) / 2;
        expectNear(lib.XMA(x, Value(p)), fromBar(0, [&](size_t b) {
                       double sum = 0;
                       int count = 0;
                       for (qint64 k = qint64(b) - s - 1; k < qint64(b) + p - s - 1; ++k)
                           if (k >= 0 && k < qint64(kBars)) {
                               sum += v[size_t(k)];
                               ++count;
                           }
                       // Near both ends the window is cut off, and the mean is taken over the bars
                       // that remain, not over p.
                       return sum / count;
                   }), "XMA", p);
    }
}

// The sliding deviation sums must not carry a wild stretch's rounding into a calm one at the
// same level that follows (a billionth of the swing), and a flat stretch after it is
// exactly 0. The swings alternate about the calm level, so even windows centre on it.
TEST_F(CrossCheck, DispersionOfACalmStretchAfterAWildOneAndOfAFlatOne)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> calm(-1e-3, 1e-3);
    std::vector<double> y(kBars);
    // Bars 0 to 399 jump between a million above and a million below 3, bars 400 to 849 stay
    // within a thousandth of 3, and the rest are exactly 7.25.
    for (size_t i = 0; i < kBars; ++i) y[i] = i < 400 ? 3.0 + (i % 2 ? 1e6 : -1e6) : i < 850 ? 3.0 + calm(rng) : 7.25;
    const Value ys = seriesOf(y);
    for (qint64 p : {4, 5, 20, 250}) {
        SCOPED_TRACE("period " + std::to_string(p));
        const size_t n = size_t(p);
        const Value devsq = lib.DEVSQ(ys, Value(p)), var = lib.VAR(ys, Value(p));
        for (size_t i = n - 1; i < kBars; ++i) {
            const double want = windowSquares(y, i, n);
            // From here on the window holds flat bars alone: for p = 5 that begins at bar 854.
            // Exact zero is asked for, as any leftover from earlier bars would show.
            if (i >= 850 + n - 1) {
                ASSERT_EQ(devsq.at(qsizetype(i)).toReal(), 0.0) << "bar " << i;
                ASSERT_EQ(var.at(qsizetype(i)).toReal(), 0.0) << "bar " << i;
                continue;
            }
            // The tolerance scales with the expected value and has no floor. Four calm bars sum to
            // roughly a millionth, so the absolute 1e-9 of expectNear() would let relative errors
            // near a thousandth pass.
            ASSERT_NEAR(devsq.at(qsizetype(i)).toReal(), want, 1e-9 * want) << "bar " << i;
            ASSERT_NEAR(var.at(qsizetype(i)).toReal(), want / double(p - 1), 1e-9 * want / double(p - 1)) << "bar " << i;
        }
    }
}

TEST_F(CrossCheck, ExtremesPositionsCountsRanks)
{
    // Rounded prices repeat, so ties between equal values are exercised too.
    std::vector<double> r(kBars);
    for (size_t i = 0; i < kBars; ++i) r[i] = std::round(v[i] / 4);
    const Value xr = seriesOf(r);
    // The last two periods are one short of the series and its full length, where the rules for a
    // window that is never or only just filled apply.
    for (qint64 p : {1, 2, 7, 50, 999, 1000}) {
        const size_t n = size_t(p);
        // Until n bars exist the window begins at bar 0: for p = 7 bar 3 looks at bars 0 to 3, and
        // bar 9 at bars 3 to 9.
        auto window = [&](size_t i) { return i + 1 >= n ? i + 1 - n : 0; };
        // The latest bar holding the extreme of the window.
        auto argExtreme = [&](size_t i, bool high) {
            size_t m = window(i);
            for (size_t k = window(i); k <= i; ++k)
                if (high ? r[k] >= r[m] : r[k] <= r[m]) m = k;
            return m;
        };
        expectNear(lib.HHV(xr, Value(p)), fromBar(0, [&](size_t i) { return r[argExtreme(i, true)]; }), "HHV", p);
        expectNear(lib.LLV(xr, Value(p)), fromBar(0, [&](size_t i) { return r[argExtreme(i, false)]; }), "LLV", p);
        expectNear(lib.LLVBARS(xr, Value(p)), fromBar(0, [&](size_t i) { return double(i - argExtreme(i, false)); }),
                   "LLVBARS", p);
        // HHVBARS, unlike LLVBARS, has absent bars at the start. Its first value comes at bar p +
        // 1, so bar 8 for p = 7, and for p = 999 that is bar 1000, past the end, so the whole
        // column must be absent. A period as long as the series instead begins at bar 1.
        const size_t firstHigh = n == kBars ? 1 : n + 1;
        expectNear(lib.HHVBARS(xr, Value(p)), fromBar(firstHigh, [&](size_t i) { return double(i - argExtreme(i, true)); }),
                   "HHVBARS", p);
        const SeriesPtr ups = Series::make(kBars);
        // One where the price rose from the bar before, else zero; bar 0 has nothing before it and
        // counts as no rise.
        for (size_t i = 0; i < kBars; ++i) ups->setInt(i, i > 0 && r[i] > r[i - 1] ? 1 : 0);
        expectNear(lib.COUNT(Value(ups), Value(p)), fromBar(0, [&](size_t i) {
                       double c = 0;
                       for (size_t k = window(i); k <= i; ++k) c += ups->integer(k) != 0 ? 1 : 0;
                       return c;
                   }), "COUNT", p);
        // The rank is one more than the number of strictly higher values before it in the window,
        // so equal values do not push it down: after 5, 7, 7 a 6 ranks third.
        expectNear(lib.HOD(xr, Value(p)), fromBar(0, [&](size_t i) {
                       double rank = 1;
                       for (size_t k = window(i); k < i; ++k) rank += r[k] > r[i] ? 1 : 0;
                       return rank;
                   }), "HOD", p);
        expectNear(lib.LOD(xr, Value(p)), fromBar(0, [&](size_t i) {
                       double rank = 1;
                       for (size_t k = window(i); k < i; ++k) rank += r[k] < r[i] ? 1 : 0;
                       return rank;
                   }), "LOD", p);
    }
    // Counts back over the bars until one is strictly higher, passing equal ones: in 5, 9, 4, 6, 6
    // the last bar passes 6 and 4, stops at 9 and gives 2. Bar 0 gives 0. The period of 0 is only
    // a label for the trace, as TOPRANGE takes none.
    expectNear(lib.TOPRANGE(xr), fromBar(0, [&](size_t i) {
                   size_t c = 0;
                   while (c < i && !(r[i - 1 - c] > r[i])) ++c;
                   return double(c);
               }), "TOPRANGE", 0);
}

} // namespace

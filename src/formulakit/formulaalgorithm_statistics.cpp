// Dispersion over windows (STD, STDDEV, STDP, VAR, VARP, AVEDEV, DEVSQ), regression
// (SLOPE, FORCAST) and two series compared over windows (RELATE, COVAR, BETA2).
#include "formulaalgorithm.h"

#include "seriesmath.h"

#include <cmath>

namespace formulakit {

using namespace seriesmath;

namespace {

// Travels as a plain int through dispersion and is cast back there, so callers have to pass one of
// these values.
enum Dispersion { Std, StdDev, StdP, Var, VarP };

// The items as doubles, an empty item as 0.
std::vector<double> orZero(const SeriesView& xs)
{
    std::vector<double> y(xs.size(), 0.0);
    for (size_t i = 0; i < xs.size(); ++i)
        if (xs.has(i)) y[i] = xs.d(i);
    return y;
}

// The value of one dispersion from the sum of squared deviations s over w values.
double dispersionValue(Dispersion kind, double s, double w)
{
    // For the values 2, 4, 6, s is 8 and w is 3: Var gives 4, Std 2, VarP 8 / 3, and StdDev
    // divides 2 by the root of 3. With w = 1 and s = 0, the kinds that divide by w - 1 compute 0 /
    // 0, which is NaN.
    switch (kind) {
    case Std: return std::sqrt(s / (w - 1));
    case StdDev: return std::sqrt(s / (w - 1)) / std::sqrt(w);
    case StdP: return std::sqrt(s / w);
    case Var: return s / (w - 1);
    default: return s / w;
    }
}

// Sum of squared deviations from the mean of the w values ending at i, computed outright.
double squaresAt(const std::vector<double>& y, size_t i, size_t w)
{
    // Needs 1 <= w <= i + 1, or the start index would wrap. Two passes cost O(w) per call, which
    // suits windows whose length changes from bar to bar.
    double sum = 0;
    for (size_t k = i + 1 - w; k <= i; ++k) sum += y[k];
    const double m = sum / double(w);
    double s = 0;
    for (size_t k = i + 1 - w; k <= i; ++k) s += (y[k] - m) * (y[k] - m);
    return s;
}

// Writes the dispersion of every window of w values ending at bars first … len - 1.
template <typename Read>
void slideDispersion(Read y, size_t len, size_t w, size_t first, Dispersion kind, Series& out)
{
    // Moves the start to the first bar with a full window. For w = 0, w - 1 wraps to the largest
    // size_t, so the loop does not run at all.
    if (w == 0 || first < w - 1) first = w - 1;
    DeviationWindow<Read> win(y, w);
    for (size_t i = first; i < len; ++i) {
        win.moveTo(i);
        out.setReal(i, dispersionValue(kind, win.squares(), double(w)));
    }
}

// Runs f with a reader of the items as doubles, an empty item as 0: the words in place
// when every item is a real (a bar column), else a copy.
template <typename F>
void withReals(const SeriesView& xs, F f)
{
    // The two branches pass different reader types, so f has to be generic. In the copying branch
    // the reader points into a local vector and must not be kept after f returns.
    if (xs.allReal()) {
        f(WordsAsReals{xs.series().words()});
        return;
    }
    const std::vector<double> y = orZero(xs);
    f(PlainReals{y.data()});
}

} // namespace

// A fractional period counts its whole bars, for the window and for the divisors alike.
Value FormulaAlgorithm::dispersion(const Value& x, const Value& n, int which) const
{
    const Dispersion kind = Dispersion(which);
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    // Only Std and Var take a period per bar. Because the window length can change at each bar,
    // nothing slides and each window is computed outright.
    if (n.isList() && (kind == Std || kind == Var)) {
        const std::vector<double> y = orZero(xs);
        const SeriesView ns(n);
        const size_t f0 = xs.firstNumber();
        // Std starts at bar 0 and stops where the periods end; Var starts at the first number. A
        // Var window may still reach back before that number, where the empty items count as 0.
        const size_t from = kind == Std ? 0 : f0;
        const size_t to = kind == Std ? std::min(len, ns.size()) : len;
        for (size_t i = from; i < to; ++i) {
            const Num d = kind == Std ? ns.num(i) : ns.at(qint64(i));
            if (!d.present() || !(d.d() >= 1)) continue;
            const qint64 w = countOf(d.value(), len);
            // Too few bars for the window: the bar stays empty rather than using a shorter window.
            if (qint64(i) + 1 < w) continue;
            out->setReal(i, dispersionValue(kind, squaresAt(y, i, size_t(w)), double(w)));
        }
        return Value(std::move(out));
    }
    if (!n.isNumber()) {
        if (kind == Std || kind == StdDev) return Value(std::move(out));
        (void)truncToCount(n); // fails: the period cannot be cut to a count
    }
    // The negated test also sends a NaN period to the all-empty result.
    if ((kind == Std || kind == StdDev) && !(n.toReal() >= 1)) return Value(std::move(out));
    const qint64 w = countOf(n, len);
    if (w < 1 || len == 0) return Value(std::move(out));
    const size_t f = xs.firstNumber();
    const size_t p = size_t(w);
    // From bar N - 1, leading empty items counting as 0 (STD, VARP), or from the first value on.
    size_t first = len;
    // Chooses the first bar to write; first == len means none. With 2 leading empty items and w =
    // 3 in a long enough series, Std and VarP start at bar 2, the others at bar 4. Var and VarP
    // also require w < len, so with w == len they write nothing, while Std still fills the last
    // bar.
    switch (kind) {
    case Std:
        if (w <= qint64(len)) first = p - 1;
        break;
    case StdDev:
    case StdP:
        if (qint64(f) + w <= qint64(len)) first = f + p - 1;
        break;
    case Var:
        if (w < qint64(len) && qint64(f) + w <= qint64(len)) first = f + p - 1;
        break;
    case VarP:
        if (w < qint64(len)) first = p - 1;
        break;
    }
    if (first < len)
        withReals(xs, [&](auto y) { slideDispersion(y, len, p, first, kind, *out); });
    return Value(std::move(out));
}

Value FormulaAlgorithm::STD(const Value& x, const Value& n) const { return dispersion(x, n, Std); }
Value FormulaAlgorithm::STDDEV(const Value& x, const Value& n) const { return dispersion(x, n, StdDev); }
Value FormulaAlgorithm::STDP(const Value& x, const Value& n) const { return dispersion(x, n, StdP); }
Value FormulaAlgorithm::VAR(const Value& x, const Value& n) const { return dispersion(x, n, Var); }
Value FormulaAlgorithm::VARP(const Value& x, const Value& n) const { return dispersion(x, n, VarP); }

Value FormulaAlgorithm::AVEDEV(const Value& x, const Value& n) const
{
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    const qint64 w = n.toInt();
    // This comes before the check for a period below 1, so too long a period gives empty items and
    // too short a one fails.
    if (w > qint64(len)) return Value(std::move(out));
    if (w < 1) fail(QStringLiteral("AVEDEV: a period below 1"));
    const std::vector<double> y = orZero(xs);
    const size_t p = size_t(w);
    // The mean slides; the absolute deviations from it are summed again for every window.
    WindowSum sum;
    for (size_t i = 0; i < len; ++i) {
        sum.add(y[i]);
        if (i + 1 < p) continue;
        std::optional<double> total = sum.value();
        if (!total) {
            double plain = 0;
            for (size_t k = i + 1 - p; k <= i; ++k) plain += y[k];
            total = plain;
        }
        // For 1, 2, 6 and a period of 3 the mean is 3, the deviations are 2, 1 and 3, and the
        // result is 6 / 3 = 2. Each bar costs O(p), since a new mean changes every deviation.
        const double m = *total / double(p);
        double dev = 0;
        for (size_t k = i + 1 - p; k <= i; ++k) dev += std::fabs(y[k] - m);
        out->setReal(i, dev / double(p));
        // The oldest item leaves only after the result is written, so the next bar again sums p
        // values.
        sum.remove(y[i + 1 - p]);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::DEVSQ(const Value& x, const Value& n) const
{
    // Two plain numbers give a series of one item, 0.0, not a number.
    if (x.isNumber() && n.isNumber()) return Value(Series::filled(1, Value(0.0)));
    const qsizetype length = x.length();
    if (length < 0) fail(QStringLiteral("DEVSQ: the first argument has no length"));
    SeriesPtr out = Series::make(size_t(length));
    if (!x.isList()) return Value(std::move(out));
    const SeriesView xs(x);
    const size_t len = xs.size();
    qint64 c = 0;
    if (n.isList()) {
        const SeriesView ns(n);
        // From a list of periods only the last one present is used, and it applies to the whole
        // series.
        size_t j = ns.size();
        while (j > 0 && !ns.has(j - 1)) --j;
        if (j == 0) return Value(std::move(out));
        c = countOf(ns.num(j - 1).value(), len);
    } else {
        c = countOf(n, len);
    }
    if (c < 1 || qint64(len) < c) return Value(std::move(out));
    // Empty items are an error here, not 0 as in the other dispersions. The check follows the
    // period test, so a period that fits no window returns empty items without failing.
    for (size_t i = 0; i < len; ++i)
        if (!xs.has(i)) fail(QStringLiteral("DEVSQ: an empty item"));
    withReals(xs, [&](auto y) {
        DeviationWindow<decltype(y)> win(y, size_t(c));
        for (size_t i = size_t(c) - 1; i < len; ++i) {
            win.moveTo(i);
            out->setReal(i, win.squares());
        }
    });
    return Value(std::move(out));
}

// Fits a least-squares line to each window of c bars. The window has to be shorter than the
// series, and the first one starts at the first number, so leading empty items are never read;
// later ones count as 0.
Value FormulaAlgorithm::regression(const Value& x, const Value& n, bool forecast) const
{
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    const qint64 cc = countOf(n, len);
    if (cc < 1 || len == 0 || cc >= qint64(len)) return Value(std::move(out));
    const size_t c = size_t(cc);
    const size_t f0 = xs.firstNumber();
    if (f0 >= len || len - f0 < c) return Value(std::move(out));
    // A window of one bar has no slope (SLOPE repeats the bar before, which has none either).
    if (c == 1 && !forecast) return Value(std::move(out));
    // x runs 1 … c over the window: the slope does not depend on where x starts, and the
    // forecast reads the fitted line at x = c, the window's newest bar.
    const double cd = double(c);
    const double mx = (cd * (cd + 1) / 2) / cd;
    double sxx = 0;
    for (size_t k = 1; k <= c; ++k) sxx += (double(k) - mx) * (double(k) - mx);
    auto write = [&](size_t j, double sy, double sxy) {
        const double my = sy / cd;
        const double b = sxy / sxx;
        // The second term is the intercept. For the values 1, 3, 5, mx is 2, sxx is 2 and sxy is
        // 4, so b is 2; the mean is 3 and the forecast is 2 * 3 + (3 - 4) = 5.
        out->setReal(j, forecast ? b * cd + (my - mx * b) : b);
    };
    withReals(xs, [&](auto y) {
        // The reader is shifted by f0, so window k of the sliding pass belongs to bar f0 + c - 1 +
        // k. The sliding sxy is the raw sum of x * y; taking off mx * sy centres it, as in 22 - 2
        // * 9 = 4 for 1, 3, 5.
        if (fitsLinearWindow(y, f0, len, c)) {
            slideLinear([y, f0](size_t j) { return y(f0 + j); }, c, len - (f0 + c - 1),
                        [&](size_t k, double sy, double sxy) { write(f0 + c - 1 + k, sy, sxy - mx * sy); });
            return;
        }
        // When the values do not suit the sliding pass, each window is summed afresh. write
        // expects sxy already centred, as it is here.
        for (size_t j = f0 + c - 1; j < len; ++j) {
            double sy = 0;
            for (size_t k = j + 1 - c; k <= j; ++k) sy += y(k);
            const double my = sy / cd;
            double sxy = 0;
            for (size_t k = 1; k <= c; ++k) sxy += (double(k) - mx) * (y(j + k - c) - my);
            write(j, sy, sxy);
        }
    });
    return Value(std::move(out));
}

Value FormulaAlgorithm::SLOPE(const Value& x, const Value& n) const { return regression(x, n, false); }
Value FormulaAlgorithm::FORCAST(const Value& x, const Value& n) const { return regression(x, n, true); }

// Shared by RELATE and COVAR. The result is as long as the longer input, but bars past the end of
// the shorter one stay empty.
Value FormulaAlgorithm::pairStatistic(const Value& x, const Value& y, const Value& n, bool relate) const
{
    if (!relate && (x.isNumber() || y.isNumber())) return Value(qint64(0));
    const qsizetype lx = x.length(), ly = y.length();
    if (lx < 0 || ly < 0) fail(QStringLiteral("RELATE/COVAR: an argument without a length"));
    const size_t len = size_t(std::max(lx, ly));
    SeriesPtr out = Series::make(len);
    if (!x.isList() || !y.isList()) return Value(std::move(out));
    const qint64 w = std::max<qint64>(n.toInt(), 1);
    const SeriesView xs(x), ys(y);
    const Value mxv = CalculateAverage(x, w), myv = CalculateAverage(y, w);
    const Series& mx = *mxv.series();
    const Series& my = *myv.series();
    const size_t inside = std::min(xs.size(), ys.size());
    for (size_t i = 0; i < inside; ++i) {
        double sxy = 0, sxx = 0, syy = 0;
        if (mx.present(i) && my.present(i)) {
            // Where averages exist before w bars are available, the window is cut at bar 0, yet
            // the sums are still divided by the full w.
            const size_t first = qint64(i) + 1 >= w ? i + 1 - size_t(w) : 0;
            for (size_t j = first; j <= i; ++j) {
                // Checked only for bars that have both averages, so an empty item elsewhere does
                // not fail.
                if (!xs.has(j) || !ys.has(j)) fail(QStringLiteral("RELATE/COVAR: an empty item inside a window"));
                const double dx = xs.d(j) - mx.real(i), dy = ys.d(j) - my.real(i);
                sxy += dx * dy;
                sxx += dx * dx;
                syy += dy * dy;
            }
        }
        const double nd = double(w);
        // RELATE writes a value even when the sums are 0, and 0 / 0 then gives NaN, as for a bar
        // without averages. COVAR leaves a bar empty when sxy is exactly 0. For x = 1, 2, 3, y =
        // 2, 4, 6 and w = 3, sxy is 4, so COVAR gives 4 / 3 and RELATE 1 within rounding.
        if (relate) out->setReal(i, (sxy / nd) / (std::sqrt(sxx / nd) * std::sqrt(syy / nd)));
        else if (!(sxy == 0)) out->setReal(i, sxy / nd);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::RELATE(const Value& x, const Value& y, const Value& n) const
{
    // Numbers have to be refused here, as the shared code turns them away only for COVAR, with a
    // result of 0.
    if (x.isNumber() || y.isNumber()) fail(QStringLiteral("RELATE: an argument without a length"));
    return pairStatistic(x, y, n, true);
}

Value FormulaAlgorithm::COVAR(const Value& x, const Value& y, const Value& n) const
{
    return pairStatistic(x, y, n, false);
}

// Compares bar-over-bar returns, not the values themselves: the summed products of both deviations
// are divided by the squared deviations of x alone, so swapping x and y changes the result.
Value FormulaAlgorithm::BETA2(const Value& x, const Value& y, const Value& n) const
{
    if (x.length() < 0 || y.length() < 0 || x.isNumber() || y.isNumber())
        fail(QStringLiteral("BETA2: an argument without a length"));
    const SeriesView xs = SeriesView::listOrText(x), ys = SeriesView::listOrText(y);
    const size_t len = std::max(xs.size(), ys.size());
    // Returns bar over bar: (v[i] - v[i-1]) / v[i-1] when v[i-1] > 0, else 0.
    auto returns = [len](const SeriesView& v) {
        SeriesPtr r = Series::make(len);
        // Bar 0 has no bar before it and counts as a return of 0, which enters the first window. A
        // move from 10 to 11 is a return of 0.1.
        if (len > 0) r->setReal(0, 0.0);
        for (size_t i = 1; i < len; ++i) {
            const Num before = v.at(qint64(i) - 1);
            if (!before.present()) fail(QStringLiteral("BETA2: an empty item"));
            if (!(before.d() > 0)) {
                r->setReal(i, 0.0);
                continue;
            }
            const Num now = v.at(qint64(i));
            if (!now.present()) fail(QStringLiteral("BETA2: an empty item"));
            r->setReal(i, (now.d() - before.d()) / before.d());
        }
        return r;
    };
    // The returns are built before the period is checked, so an empty item can fail the call even
    // when the period is longer than the series.
    const SeriesPtr rx = returns(xs), ry = returns(ys);
    const qint64 w = std::max<qint64>(n.toInt(), 1);
    SeriesPtr out = Series::make(len);
    if (len == 0 || w > qint64(len)) return Value(std::move(out));
    const Value axv = CalculateAverage(Value(rx), w), ayv = CalculateAverage(Value(ry), w);
    const Series& ax = *axv.series();
    const Series& ay = *ayv.series();
    for (size_t i = size_t(w) - 1; i < len; ++i) {
        double sxy = 0, sxx = 0;
        for (size_t j = i + 1 - size_t(w); j <= i; ++j) {
            // The averages are read without a presence check: the returns have no empty items, and
            // i starts at the first full window.
            const double dx = rx->real(j) - ax.real(i), dy = ry->real(j) - ay.real(i);
            sxy += dx * dy;
            sxx += dx * dx;
        }
        // If x's returns do not vary in the window there is nothing to divide by, and the bar
        // stays empty.
        if (!(sxx == 0)) out->setReal(i, sxy / sxx);
    }
    return Value(std::move(out));
}

} // namespace formulakit

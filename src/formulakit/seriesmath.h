#pragma once

// What the library routines share for reading and writing series: one item as a tagged
// word, the number rules on items, a read-only numeric view of any list value, and the
// window accumulators that let windowed routines slide in one pass.
#include "value.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace formulakit::seriesmath {

// Text hashing in the libraries below (the variable and function tables) runs 256-bit vector
// code and may leave the upper halves of the vector registers in use. The kernels here are
// built for plain SSE2: while that state lingers, every one of their vector instructions
// carries a false dependency on the whole register, which makes a long loop several times
// slower. Callers clear it before a routine runs; it costs a cycle. A build for AVX emits
// VEX code, which has no such penalty, and may keep values there: it does nothing.
inline void clearUpperVectorState()
{
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__AVX__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) asm volatile("vzeroupper");
#endif
}

// Integer arithmetic wraps instead of overflowing, as the operators do.
inline qint64 wrapAdd(qint64 a, qint64 b) { return qint64(quint64(a) + quint64(b)); }
inline qint64 wrapSub(qint64 a, qint64 b) { return qint64(quint64(a) - quint64(b)); }
inline qint64 wrapMul(qint64 a, qint64 b) { return qint64(quint64(a) * quint64(b)); }

// One item of a series: its tag and its word.
struct Num {
    quint8 tag = Series::Absent;
    quint64 w = 0;
    [[nodiscard]] bool present() const { return tag != Series::Absent; }
    [[nodiscard]] bool isInt() const { return tag == Series::Int; }
    [[nodiscard]] qint64 i() const { return qint64(w); }
    [[nodiscard]] double d() const { return tag == Series::Int ? double(qint64(w)) : std::bit_cast<double>(w); }
    [[nodiscard]] bool isNaN() const { return tag == Series::Real && std::isnan(std::bit_cast<double>(w)); }
    [[nodiscard]] bool isZero() const { return tag == Series::Int ? qint64(w) == 0 : d() == 0.0; }
    // A number other than 0 (NaN included); an empty item is false.
    [[nodiscard]] bool truth() const { return present() && (tag == Series::Int ? qint64(w) != 0 : !(d() == 0.0)); }
    [[nodiscard]] Value value() const
    {
        if (tag == Series::Int) return Value(i());
        if (tag == Series::Real) return Value(d());
        return Value();
    }
};

[[nodiscard]] inline Num realNum(double d) { return {Series::Real, std::bit_cast<quint64>(d)}; }
[[nodiscard]] inline Num intNum(qint64 i) { return {Series::Int, quint64(i)}; }
[[nodiscard]] inline Num numOf(const Value& v)
{
    if (v.isInt()) return intNum(v.toInt());
    if (v.isReal()) return realNum(v.toReal());
    return {};
}
// A number that is 0 (a NaN is not).
[[nodiscard]] inline bool isZero(const Value& v) { return v.isInt() ? v.toInt() == 0 : v.toReal() == 0.0; }
[[nodiscard]] inline Num itemOf(const Series& s, size_t i) { return {s.tags()[i], s.words()[i]}; }
inline void put(Series& s, size_t i, Num n) { s.setRaw(i, n.tag, n.w); }

enum class Arith { Add, Sub, Mul, Div };
// The operator result of two present numbers (the kind rules: two integers stay integers,
// a quotient is a double, a zero divisor gives the integer 0). Inline: the series kernels
// call these per item.
[[nodiscard, gnu::always_inline]] inline Num arithNum(Arith op, const Num& x, const Num& y)
{
    if (op == Arith::Div) {
        if (y.isZero()) return intNum(0);
        return realNum(x.d() / y.d());
    }
    if (x.isInt() && y.isInt()) {
        switch (op) {
        case Arith::Add: return intNum(wrapAdd(x.i(), y.i()));
        case Arith::Sub: return intNum(wrapSub(x.i(), y.i()));
        default: return intNum(wrapMul(x.i(), y.i()));
        }
    }
    switch (op) {
    case Arith::Add: return realNum(x.d() + y.d());
    case Arith::Sub: return realNum(x.d() - y.d());
    default: return realNum(x.d() * y.d());
    }
}
// Ordering by value across integers and reals; unordered when either is NaN.
[[nodiscard, gnu::always_inline]] inline int cmpNum(const Num& a, const Num& b, bool& unordered)
{
    unordered = false;
    if (a.isInt() && b.isInt()) return a.i() < b.i() ? -1 : (a.i() > b.i() ? 1 : 0);
    const double x = a.d(), y = b.d();
    if (std::isnan(x) || std::isnan(y)) {
        unordered = true;
        return 0;
    }
    return x < y ? -1 : (x > y ? 1 : 0);
}
[[nodiscard]] inline bool greater(const Num& a, const Num& b)
{
    bool u = false;
    return cmpNum(a, b, u) > 0 && !u;
}
[[nodiscard]] inline bool less(const Num& a, const Num& b)
{
    bool u = false;
    return cmpNum(a, b, u) < 0 && !u;
}
// The larger (smaller) of two numbers: NaN wins, +0.0 is larger than -0.0, ties keep the first.
// Inline: MAX and MIN call it per item.
[[nodiscard, gnu::always_inline]] inline Num pickNum(const Num& a, const Num& b, bool max)
{
    if (a.isNaN()) return a;
    if (b.isNaN()) return b;
    if (a.isZero() && b.isZero()) {
        const bool aNeg = a.tag == Series::Real && std::signbit(a.d());
        const bool bNeg = b.tag == Series::Real && std::signbit(b.d());
        if (max) return (aNeg && !bNeg) ? b : a;
        return (!aNeg && bNeg) ? b : a;
    }
    bool unordered = false;
    const int c = cmpNum(a, b, unordered);
    if (max) return c < 0 ? b : a;
    return c > 0 ? b : a;
}

// A list value read as numbers: a series as it is, or the numbers of a list of values,
// every other item (a text, a truth value) reading as an empty item. Never copies a series.
class SeriesView {
public:
    // The value must be a list; anything else fails.
    explicit SeriesView(const Value& v);
    // A list as above, or a text as that many empty items (a text reads as its characters,
    // none of which is a number); anything else fails.
    [[nodiscard]] static SeriesView listOrText(const Value& v);

    [[nodiscard]] size_t size() const { return m_s->size(); }
    [[nodiscard]] bool has(size_t i) const { return m_s->present(i); }
    [[nodiscard]] bool isInt(size_t i) const { return m_s->isInt(i); }
    [[nodiscard]] double d(size_t i) const { return m_s->number(i); }
    [[nodiscard]] Num num(size_t i) const { return itemOf(*m_s, i); }
    // Item i, or a failure when i lies outside the series.
    [[nodiscard]] Num at(qint64 i) const;
    [[nodiscard]] const Series& series() const { return *m_s; }
    // The first index holding a number; size() when none does.
    [[nodiscard]] size_t firstNumber(size_t from = 0) const;
    [[nodiscard]] bool allReal(size_t from = 0) const { return m_s->allReal(from); }

private:
    SeriesView() = default;
    Value m_value; // keeps a series read in place alive as long as the view
    SeriesPtr m_held;
    const Series* m_s = nullptr;
};

// True for a series, or a list of values whose items are numbers or empty.
[[nodiscard]] bool isNumberList(const Value& v);

// A count of bars held within [-limit, limit], so that sums and differences with bar
// indexes cannot overflow; a count beyond the series acts as one just past it.
[[nodiscard]] inline qint64 clampCount(qint64 c, qint64 limit) { return std::clamp<qint64>(c, -limit, limit); }

// A number argument as a whole count of bars, bounded so that index arithmetic with a
// series of `len` items cannot overflow.
[[nodiscard]] inline qint64 countOf(const Value& n, size_t len) { return clampCount(truncToCount(n), qint64(len) + 2); }

// Uninitialised scratch room for one run of a routine, taken from and given back to the
// series pool, so a routine over a long series does not map fresh pages on every call.
template <typename T>
class Scratch {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit Scratch(size_t n) : m_p(static_cast<T*>(SeriesPool::take(n * sizeof(T), m_capacity))) {}
    ~Scratch() { SeriesPool::give(m_p, m_capacity); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    [[nodiscard]] T* data() { return m_p; }
    T& operator[](size_t i) { return m_p[i]; }

private:
    size_t m_capacity = 0;
    T* m_p;
};

// a + b rounded, and in err what the rounding dropped (Knuth's two-sum).
inline double twoSum(double a, double b, double& err)
{
    const double t = a + b;
    const double bp = t - a;
    err = (a - (t - bp)) + (b - bp);
    return t;
}

// Sum of a sliding window of doubles, compensated (Neumaier) so that adding and taking out
// the same values leaves no drift; NaN and infinities are counted apart, as a plain sum over
// the window would let them decide the result.
class WindowSum {
public:
    void add(double v)
    {
        if (!std::isfinite(v)) {
            count(v, 1);
            return;
        }
        const double t = m_s + v;
        m_c += std::fabs(m_s) >= std::fabs(v) ? (m_s - t) + v : (v - t) + m_s;
        m_s = t;
    }
    void remove(double v)
    {
        if (!std::isfinite(v)) {
            count(v, -1);
            return;
        }
        add(-v);
    }
    // The window's sum; nullopt when the finite part overflowed (the caller sums plainly).
    [[nodiscard]] std::optional<double> value() const
    {
        if (m_nan > 0 || (m_posInf > 0 && m_negInf > 0)) return std::numeric_limits<double>::quiet_NaN();
        if (m_posInf > 0) return std::numeric_limits<double>::infinity();
        if (m_negInf > 0) return -std::numeric_limits<double>::infinity();
        const double r = m_s + m_c;
        if (!std::isfinite(r)) return std::nullopt;
        return r;
    }

private:
    void count(double v, int d)
    {
        if (std::isnan(v)) m_nan += d;
        else if (v > 0) m_posInf += d;
        else m_negInf += d;
    }
    double m_s = 0, m_c = 0;
    qint64 m_nan = 0, m_posInf = 0, m_negInf = 0;
};

// The sum of the p values ending at each i from f + p - 1 on, divided by div, written as
// reals; y(j) reads value j. Only for values all finite and small enough that no window sum
// can overflow: otherwise false, and the items from f + p - 1 on hold nothing usable (the
// caller writes each of them again). The window moves by one exact difference a step, and
// what rounding drops is carried apart, so the sum does not drift over a million bars. The
// values are checked as the window takes them: a long column is read once, not twice.
template <typename Read>
bool slideFiniteSum(size_t f, size_t p, size_t len, Read y, Series& out, double div)
{
    const double limit = 1e300 / double(p);
    bool plain = true;
    quint64* ow = out.words();
    quint8* ot = out.tags();
    double s = 0, c = 0, e = 0, dl = 0;
    for (size_t j = f; j + 1 < f + p && j < len; ++j) {
        const double v = y(j);
        plain &= std::fabs(v) < limit;
        s = twoSum(s, v, e);
        c += e;
    }
    for (size_t i = f + p - 1; i < len; ++i) {
        const double v = y(i);
        plain &= std::fabs(v) < limit;
        if (i == f + p - 1) {
            s = twoSum(s, v, e);
            c += e;
        } else {
            const double d = twoSum(v, -y(i - p), dl);
            s = twoSum(s, d, e);
            c += e + dl;
        }
        ow[i] = std::bit_cast<quint64>((s + c) / div);
        ot[i] = Series::Real;
    }
    return plain;
}

// Doubles read in place from the words of a series whose items are all reals, so a kernel
// over a bar column copies nothing.
struct WordsAsReals {
    const quint64* words;
    double operator()(size_t j) const { return std::bit_cast<double>(words[j]); }
};
// Doubles read from a plain array.
struct PlainReals {
    const double* values;
    double operator()(size_t j) const { return values[j]; }
};

// The sum and the linearly weighted sum (weight 1 for the oldest value up to p for the
// newest) of the p values y(from) … y(from + p - 1), summed outright with the rounding
// carried apart.
template <typename Read>
void linearSums(Read y, size_t from, size_t p, double& sum, double& weighted)
{
    double s = 0, sc = 0, t = 0, tc = 0, e = 0;
    for (size_t j = 0; j < p; ++j) {
        const double v = y(from + j);
        s = twoSum(s, v, e);
        sc += e;
        const double prod = double(j + 1) * v;
        const double pe = std::fma(double(j + 1), v, -prod);
        t = twoSum(t, prod, e);
        tc += e + pe;
    }
    sum = s + sc;
    weighted = t + tc;
}

// The sums above for each of `windows` windows of p values, window k being y(k) …
// y(k + p - 1), handed to write(k, sum, weighted). A step moves both sums by plain
// differences (kept in registers); every few windows they are summed outright, so they do
// not drift over a million bars. Callers keep the values well inside the double range.
template <typename Read, typename Write>
void slideLinear(Read y, size_t p, size_t windows, Write write)
{
    if (windows == 0) return;
    const size_t resync = std::max<size_t>(8 * p, 256);
    const double pd = double(p);
    double s = 0, t = 0;
    {
        double fs = 0, ft = 0;
        linearSums(y, 0, p, fs, ft);
        s = fs;
        t = ft;
    }
    write(size_t(0), s, t);
    size_t since = 0;
    for (size_t k = 1; k < windows; ++k) {
        if (++since >= resync) {
            // Summed into fresh locals: s and t never have their address taken, so they
            // stay in registers through the sliding steps.
            double fs = 0, ft = 0;
            linearSums(y, k, p, fs, ft);
            s = fs;
            t = ft;
            since = 0;
        } else {
            // Every weight drops by one (the leaving value's to 0) and the entering value gets p.
            const double entering = y(k + p - 1);
            t += pd * entering - s;
            s += entering - y(k - 1);
        }
        write(k, s, t);
    }
}

// True when every value y(from) … y(to - 1) is finite and small enough for slideLinear over
// p values.
[[nodiscard]] inline double linearWindowLimit(size_t p) { return 1e290 / (double(p) * double(p) + 1); }

template <typename Read>
[[nodiscard]] bool fitsLinearWindow(Read y, size_t from, size_t to, size_t p)
{
    const double limit = linearWindowLimit(p);
    bool fits = true;
    for (size_t j = from; j < to; ++j) fits &= std::fabs(y(j)) < limit;
    return fits;
}

// Both questions a kernel over a bar column asks, in one pass over the items of s from
// `from` on: is every item a real (Series::allReal), and do those reals fit slideLinear
// over p values (fitsLinearWindow over the words)? `fits` is false when not all are reals.
struct RealsFit {
    bool allReal = true;
    bool fits = true;
};
[[nodiscard]] inline RealsFit realsFitLinearWindow(const Series& s, size_t from, size_t p)
{
    const double limit = linearWindowLimit(p);
    const quint8* tags = s.tags();
    const quint64* words = s.words();
    bool fits = true;
    for (size_t j = from, n = s.size(); j < n; ++j) {
        if (tags[j] != Series::Real) return {false, false};
        fits &= std::fabs(std::bit_cast<double>(words[j])) < limit;
    }
    return {true, fits};
}

// The sum of squared deviations from the mean over a sliding window of w values. The sums
// of the values and of their squares, taken about a base near the data, move by the
// entering and the leaving value in plain arithmetic. The window is summed outright instead
// while a NaN or an infinity is inside, every few hundred steps (which moves the base), and
// whenever the rounding the sliding sums may have gathered since then could reach a
// ten-billionth of the result: after the sums cancel (a stretch far from the base, or a calm
// one after a wild one). A flat window gives exactly 0.
template <typename Read>
class DeviationWindow {
public:
    DeviationWindow(Read y, size_t w) : m_y(y), m_w(w), m_resync(std::max<size_t>(w, 256)) {}
    // The window ending at `end` (end >= w - 1); ends must be visited in increasing order.
    void moveTo(size_t end)
    {
        if (!m_valid) {
            m_nonFinite = 0;
            for (size_t k = end + 1 - m_w; k <= end; ++k) m_nonFinite += std::isfinite(m_y(k)) ? 0 : 1;
            m_valid = true;
            m_end = end;
            exact(end);
            return;
        }
        bool stale = false; // the sums do not describe a finite window
        while (m_end < end) {
            stale |= m_nonFinite > 0;
            const double leaving = m_y(m_end + 1 - m_w);
            const double entering = m_y(m_end + 1);
            m_nonFinite += (std::isfinite(entering) ? 0 : 1) - (std::isfinite(leaving) ? 0 : 1);
            ++m_end;
            ++m_since;
            if (!stale && m_nonFinite == 0) {
                const double in = entering - m_base, out = leaving - m_base;
                m_s1 += in - out;
                m_s2 += in * in - out * out;
                m_peak = std::max(m_peak, m_s2);
            }
        }
        if (stale || m_nonFinite > 0 || m_since >= m_resync) {
            exact(end);
            return;
        }
        if (m_peak == 0) { // since a flat window every value has equalled the base
            m_m2 = 0;
            return;
        }
        const double m2 = m_s2 - m_s1 * (m_s1 / double(m_w));
        // Each step may round away a few units in the last place of the largest sum seen;
        // keep a result only while that is far below it.
        if (!(m2 > 1e-5 * double(m_since) * m_peak) || !std::isfinite(m_s2)) {
            exact(end);
            return;
        }
        m_m2 = m2;
    }
    [[nodiscard]] double squares() const { return m_m2; }

private:
    void exact(size_t end)
    {
        const size_t first = end + 1 - m_w;
        double sum = 0, lo = m_y(first), hi = lo;
        bool finite = true;
        for (size_t k = first; k <= end; ++k) {
            const double v = m_y(k);
            sum += v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            finite &= std::isfinite(v);
        }
        m_since = 0;
        m_s1 = m_s2 = m_peak = 0;
        if (finite && lo == hi) {
            m_m2 = 0;
            m_base = lo;
            return;
        }
        const double mean = sum / double(m_w);
        // The running sums start again about this window's mean.
        m_base = std::isfinite(mean) ? mean : 0;
        double s = 0;
        for (size_t k = first; k <= end; ++k) {
            const double v = m_y(k);
            const double d = v - mean;
            s += d * d;
            const double e = v - m_base;
            m_s1 += e;
            m_s2 += e * e;
        }
        m_m2 = s;
        m_peak = m_s2;
    }

    Read m_y;
    size_t m_w;
    size_t m_resync;
    size_t m_end = 0;
    bool m_valid = false;
    size_t m_since = 0;
    qint64 m_nonFinite = 0;
    double m_base = 0;
    double m_s1 = 0, m_s2 = 0, m_peak = 0;
    double m_m2 = 0;
};

// v (finite) in fixed-point notation with `decimals` digits after the point: the exact
// binary value rounded to the nearest such text, an exact half away from zero (1.25 gives
// "1.3"; 1.45, just below 1.45 as a double, gives "1.4"). A result of zero has no sign.
[[nodiscard]] QString fixedDecimals(double v, int decimals);

} // namespace formulakit::seriesmath

// Averages: the window means (MA, WMA, XMA, TSMA, HARMEAN, TRMA, CalculateAverage) and
// the recursive ones (EMA, EMA2, SMA, DMA, EXPMA, EXPMEMA, MEMA, TMA, AMA).
#include "formulaalgorithm.h"

#include "seriesmath.h"

#include "corekit/exactdivision.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__) && !defined(_WIN32)
#include <immintrin.h>
#endif

namespace formulakit {

EmaLaneHooks& emaLaneHooks()
{
    static EmaLaneHooks hooks;
    return hooks;
}

using namespace seriesmath;

namespace {

// The mean of the p items ending at each i from f + p - 1 on, item j read by y(j).
template <typename Read>
void slideMean(size_t f, size_t p, size_t len, Read y, Series& out)
{
    const double div = double(p);
    if (slideFiniteSum(f, p, len, y, out, div)) return;
    quint64* ow = out.words();
    quint8* ot = out.tags();
    WindowSum sum;
    for (size_t j = f; j + 1 < f + p; ++j) sum.add(y(j));
    for (size_t i = f + p - 1; i < len; ++i) {
        sum.add(y(i));
        std::optional<double> total = sum.value();
        if (!total) {
            double plain = 0;
            for (size_t j = i + 1 - p; j <= i; ++j) plain += y(j);
            total = plain;
        }
        ow[i] = std::bit_cast<quint64>(*total / div);
        ot[i] = Series::Real;
        sum.remove(y(i + 1 - p));
    }
}

} // namespace

Value FormulaAlgorithm::MA(const Value& x, const Value& n) const
{
    ErrorHandler::isList(QStringLiteral("MA"), x);
    ErrorHandler::isListOrNum(QStringLiteral("MA"), n);
    SeriesPtr held;
    const Series* xs = x.series();
    if (!xs) {
        held = Series::numbersOf(x.items()); // a text or truth item counts as empty
        xs = held.get();
    }
    const size_t len = xs->size();
    SeriesPtr out = Series::make(len);
    if (n.isNumber()) {
        if (!n.isNaN() && n.toReal() <= 0) return Value(std::move(out));
        // A period beyond the series leaves every item empty, however large it is.
        const qint64 b = std::max<qint64>(truncToCount(n), 1);
        size_t f = 0;
        while (f < len && !xs->present(f)) ++f;
        if (f >= len || quint64(len - f) < quint64(b)) return Value(std::move(out));
        const size_t p = size_t(b);
        if (p == 1) {
            // A window of one: the item, and 0.0 for an empty item after the first number.
            for (size_t i = f; i < len; ++i) out->setReal(i, xs->present(i) ? xs->number(i) : 0.0);
            return Value(std::move(out));
        }
        // From the first number on, an empty item takes the value before it.
        if (xs->allReal(f)) {
            const quint64* w = xs->words();
            slideMean(f, p, len, [w](size_t j) { return std::bit_cast<double>(w[j]); }, *out);
        } else {
            std::vector<double> filled(len);
            double last = 0;
            for (size_t i = f; i < len; ++i) {
                if (xs->present(i)) last = xs->number(i);
                filled[i] = last;
            }
            const double* y = filled.data();
            slideMean(f, p, len, [y](size_t j) { return y[j]; }, *out);
        }
        return Value(std::move(out));
    }
    const List& ns = n.items();
    for (size_t i = 0; i < len; ++i) {
        if (i >= ns.size() || !ns[i].isNumber() || ns[i].isNaN() || ns[i].toReal() <= 0) continue;
        const double want = ns[i].toReal();
        double sum = 0;
        qint64 taken = 0;
        for (qint64 j = qint64(i); j >= 0 && double(taken) < want; --j, ++taken) {
            if (!xs->present(size_t(j))) fail(QStringLiteral("MA: empty item inside a window"));
            sum += xs->number(size_t(j));
        }
        out->setReal(i, sum / double(taken));
    }
    return Value(std::move(out));
}

namespace {

// The items from `from` on as doubles, an empty item taking the value before it (the
// copy that MA and WMA average over); the first item must hold a number.
std::vector<double> filledFrom(const SeriesView& xs, size_t from)
{
    std::vector<double> y(xs.size(), 0.0);
    double last = 0;
    for (size_t i = from; i < xs.size(); ++i) {
        if (xs.has(i)) last = xs.d(i);
        y[i] = last;
    }
    return y;
}

} // namespace

Value FormulaAlgorithm::WMA(const Value& x, const Value& n) const
{
    if (x.isAbsent()) return Value(Series::make(0));
    const SeriesView xs(x);
    const size_t len = xs.size();
    if (len == 0) return Value(Series::make(0));
    if (n.isNumber()) {
        if (n.isNaN()) fail(QStringLiteral("WMA: the period is NaN"));
        if (!(n.toReal() > 0)) return Value(Series::make(0));
        SeriesPtr out = Series::make(len);
        // A fractional period counts its whole bars, and one of less than a bar is one bar.
        const size_t p = size_t(std::clamp<qint64>(countOf(n, len), 1, qint64(len) + 1));
        const size_t f = xs.firstNumber();
        if (f >= len || len - f < p) return Value(std::move(out));
        if (p == 1) {
            for (size_t i = f; i < len; ++i) {
                if (!xs.has(i)) fail(QStringLiteral("WMA: an empty item has no value before it in its window"));
                out->setReal(i, xs.d(i));
            }
            return Value(std::move(out));
        }
        const double weights = double(p) * double(p + 1) / 2;
        // From the first number on, an empty item takes the value before it; a bar column
        // is read in place.
        auto weigh = [&](auto v, bool fits) {
            if (fits) {
                // Written through the raw columns: a tag store could alias the series' own
                // pointers and make every step reload them.
                quint64* ow = out->words() + (f + p - 1);
                quint8* ot = out->tags() + (f + p - 1);
                slideLinear([v, f](size_t j) { return v(f + j); }, p, len - (f + p - 1),
                            [ow, ot, weights](size_t k, double, double t) {
                                ow[k] = std::bit_cast<quint64>(t / weights);
                                ot[k] = Series::Real;
                            });
                return;
            }
            for (size_t i = f + p - 1; i < len; ++i) {
                double s = 0;
                for (size_t w = 1; w <= p; ++w) s += double(w) * v(i + w - p);
                out->setReal(i, s / weights);
            }
        };
        if (const RealsFit scan = realsFitLinearWindow(xs.series(), f, p); scan.allReal) {
            weigh(WordsAsReals{xs.series().words()}, scan.fits);
        } else {
            const std::vector<double> v = filledFrom(xs, f);
            const PlainReals filled{v.data()};
            weigh(filled, fitsLinearWindow(filled, f, len, p));
        }
        return Value(std::move(out));
    }
    if (!n.isList()) fail(QStringLiteral("WMA: the period is neither a number nor a series"));
    const SeriesView ns(n);
    const size_t m = std::min(len, ns.size());
    SeriesPtr out = Series::make(m);
    for (size_t k = 0; k < m; ++k) {
        if (!ns.has(k)) fail(QStringLiteral("WMA: an empty per-bar period"));
        const double c = ns.d(k);
        if (!(c > 0)) {
            if (std::isnan(c)) fail(QStringLiteral("WMA: a NaN per-bar period"));
            continue;
        }
        if (c != std::trunc(c) || c > double(k + 1)) fail(QStringLiteral("WMA: a per-bar window outside the series"));
        const size_t p = size_t(c);
        double s = 0;
        for (size_t w = 1; w <= p; ++w) {
            const size_t j = k + w - p;
            if (!xs.has(j)) fail(QStringLiteral("WMA: an empty item inside a per-bar window"));
            s += double(w) * xs.d(j);
        }
        out->setReal(k, s / (double(p) * double(p + 1) / 2));
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::XMA(const Value& x, const Value& n) const
{
    if (!x.isList() || !n.isNumber()) fail(QStringLiteral("XMA: takes a series and a number"));
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    const double want = n.toReal();
    if (std::isnan(want)) fail(QStringLiteral("XMA: the window length is NaN"));
    if (!(want > 0)) return Value(std::move(out));
    const double s = std::trunc((want - 2) / 2);
    const size_t f = xs.firstNumber();
    // Bar b averages the bars k = b - s - 1 … while k < b + N - s - 1 that exist; both ends
    // move by one bar a step, so the window sum slides.
    // A bar index clipped to the series; an infinite N has no window at all (NaN bounds).
    auto bound = [len](double v) { return !(v > 0) ? size_t(0) : (v >= double(len) ? len : size_t(v)); };
    WindowSum sum;
    qint64 count = 0;
    size_t lo = 0, hi = 0; // the bars [lo, hi) are in the sum
    auto add = [&](size_t k) {
        if (!xs.has(k)) return;
        sum.add(xs.d(k));
        ++count;
    };
    for (size_t b = f; b < len; ++b) {
        const size_t from = bound(double(b) - s - 1);
        const size_t to = bound(std::ceil(double(b) + want - s - 1));
        if (from >= hi) {
            sum = WindowSum();
            count = 0;
            lo = hi = from;
        }
        for (; lo < from; ++lo) {
            if (!xs.has(lo)) continue;
            sum.remove(xs.d(lo));
            --count;
        }
        for (; hi < to; ++hi) add(hi);
        if (count == 0) continue;
        std::optional<double> total = sum.value();
        if (!total) {
            double plain = 0;
            for (size_t k = lo; k < hi; ++k)
                if (xs.has(k)) plain += xs.d(k);
            total = plain;
        }
        out->setReal(b, *total / double(count));
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::TSMA(const Value& x, const Value& n) const
{
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    const qint64 cc = countOf(n, len);
    if (cc <= 0 || cc >= qint64(len)) return Value(std::move(out));
    const size_t c = size_t(cc);
    const size_t f = xs.firstNumber();
    if (f >= len || len - f < c) return Value(std::move(out));
    std::vector<double> y(len, 0.0);
    for (size_t i = 0; i < len; ++i)
        if (xs.has(i)) y[i] = xs.d(i);
    // Positions 1 (oldest) … c (newest); the line through the window, read one bar beyond.
    const double cd = double(c);
    const double mx = (cd * (cd + 1) / 2) / cd;
    double sxx = 0;
    for (size_t x = c; x >= 1; --x) sxx += (double(x) - mx) * (double(x) - mx);
    auto write = [&](size_t j, double sy, double sxy) {
        const double my = sy / cd;
        const double slope = sxy / sxx;
        out->setReal(j, slope * cd + (my - mx * slope) + slope);
    };
    if (fitsLinearWindow(PlainReals{y.data()}, 0, len, c)) {
        // Σ (x - mx)(y - my) = Σ x·y - mx·Σ y
        slideLinear(PlainReals{y.data() + f}, c, (f + c - 1 < len ? len - (f + c - 1) : 0),
                    [&](size_t k, double sy, double sxy) { write(f + c - 1 + k, sy, sxy - mx * sy); });
        return Value(std::move(out));
    }
    for (size_t j = f + c - 1; j < len; ++j) {
        double sy = 0;
        for (size_t k = 0; k < c; ++k) sy += y[j - k];
        const double my = sy / cd;
        double sxy = 0;
        for (size_t k = 0; k < c; ++k) sxy += (double(c - k) - mx) * (y[j - k] - my);
        write(j, sy, sxy);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::HARMEAN(const Value& x, const Value& n) const
{
    if (!x.isList() || !n.isNumber()) return Value(Series::make(0));
    const SeriesView xs(x);
    const size_t len = xs.size();
    const qint64 cc = countOf(n, len);
    if (cc <= 0) return Value(Series::make(0));
    SeriesPtr out = Series::make(len);
    if (cc > qint64(len)) return Value(std::move(out));
    const size_t c = size_t(cc);
    // A window with an empty item or a 0 gives no value; the others slide a sum of reciprocals.
    auto bad = [&xs](size_t k) { return !xs.has(k) || xs.num(k).isZero(); };
    WindowSum sum;
    qint64 badCount = 0;
    for (size_t i = 0; i < len; ++i) {
        if (bad(i)) ++badCount;
        else sum.add(1.0 / xs.d(i));
        if (i + 1 < c) continue;
        if (badCount == 0) {
            std::optional<double> total = sum.value();
            if (!total) {
                double plain = 0;
                for (size_t k = i + 1 - c; k <= i; ++k) plain += 1.0 / xs.d(k);
                total = plain;
            }
            out->setReal(i, 1.0 / (*total / double(c)));
        }
        const size_t leaving = i + 1 - c;
        if (bad(leaving)) --badCount;
        else sum.remove(1.0 / xs.d(leaving));
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::TRMA(const Value& x, const Value& n) const
{
    if (!n.isNumber() || !(n.toReal() > 0)) return Value(Series::make(0));
    const qint64 a = truncToCount(n);
    const qint64 first = a % 2 ? a / 2 + 1 : a / 2;
    const qint64 second = a / 2 + 1;
    return MA(MA(x, Value(first)), Value(second));
}

Value FormulaAlgorithm::CalculateAverage(const Value& s, qint64 n)
{
    const SeriesView xs(s);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    if (n <= 0) return Value(std::move(out));
    if (len == 0) fail(QStringLiteral("CalculateAverage: no items"));
    const size_t f = xs.firstNumber();
    const size_t e = std::max<size_t>(f, size_t(std::min<qint64>(n, qint64(len)))) - 1;
    const double div = double(n);
    double sum = 0;
    for (size_t k = f; k <= e; ++k)
        if (xs.has(k)) sum += xs.d(k);
    out->setReal(e, sum / div);
    for (size_t i = e + 1; i < len; ++i) {
        if (qint64(i) >= n && xs.has(i - size_t(n))) sum -= xs.d(i - size_t(n));
        if (xs.has(i)) sum += xs.d(i);
        out->setReal(i, sum / div);
    }
    return Value(std::move(out));
}

// ---- recursive averages -------------------------------------------------------------

namespace {

// The first bar whose item is neither empty nor NaN; len when none is.
size_t seedBar(const SeriesView& xs)
{
    for (size_t i = 0; i < xs.size(); ++i)
        if (xs.has(i) && !xs.num(i).isNaN()) return i;
    return xs.size();
}

// A recursion started afresh over the numbers of the window of c bars ending at bar i:
// the first is the seed (kept as it is), each further value v gives step(E, v).
template <typename Step>
void windowRecursion(const SeriesView& xs, size_t i, size_t c, Series& out, Step step)
{
    Num e;
    for (size_t j = i + 1 - c; j <= i; ++j) {
        if (!xs.has(j)) continue;
        e = e.present() ? realNum(step(e.d(), xs.d(j))) : xs.num(j);
    }
    put(out, i, e);
}

// The EMA recursion over bars from..len-1, y the value at the bar before: each value is
// (2·X + keep·Y′) / div, multiplied, added and divided in that order; x(j) reads bar j.
template <typename Read>
void emaPlain(Read x, size_t from, size_t len, double y, double keep, double div, quint64* ow, quint8* ot)
{
    for (size_t j = from; j < len; ++j) {
        y = (2 * x(j) + keep * y) / div;
        ow[j] = std::bit_cast<quint64>(y);
        ot[j] = Series::Real;
    }
}

#if COREKIT_EXACT_DIVISION
#define FORMULAKIT_FMA_QUOTIENT 1

using corekit::held;

// y = k·y + c, in y's own register: left to itself the compiler puts the quotient in a third
// register and copies it back, one more cycle on every bar's chain of about ten.
[[gnu::target("fma")]] inline void fmaInto(double& y, double k, double c)
{
    asm("vfmadd213sd {%2, %1, %0|%0, %1, %2}" : "+x"(y) : "x"(k), "x"(c));
}

// The weights of emaFma's quotient, taken by the lanes too: they must round as it does.
struct Reciprocal {
    double rh, rl, kl; // 1/div ≈ rh + rl; kl = keep·rl
};

[[gnu::target("fma")]] Reciprocal reciprocal(double keep, double div)
{
    const corekit::ExactDivisor q = corekit::exactDivisor(div);
    return {q.rh, q.rl, keep * q.rl};
}

// emaPlain for an integral div in [2, 2^31), the division on the chain replaced by a
// multiply-add with 1/div carried in two doubles (rh + rl, ~106 bits): that gives the correctly
// rounded quotient, since s/div never lies within ulp·2^-85 of a rounding midpoint (an odd
// 54-bit midpoint times div is no double) and the low part s·rl, taken from x and y beside the
// chain, errs by less while keep·y outweighs s by at most 2^16 and s stays far inside the
// normal range. A step outside that (a cancellation, 0, NaN, infinity) divides.
template <typename Read>
[[gnu::target("fma")]] void emaFma(Read x, size_t from, size_t len, double y, double keep, double div, quint64* ow,
                                   quint8* ot)
{
    const auto [rh, rl, kl] = reciprocal(keep, div);
    for (size_t j = from; j < len; ++j) {
        const double x2 = held(2 * x(j));
        const double t = held(keep * y);
        const double s = x2 + t;
        const double a = std::fabs(s);
        fmaInto(y, kl, x2 * rl); // y now holds the low part, ~s·rl
        if (std::fabs(t) <= 0x1p16 * a && a >= 0x1p-900 && a <= 0x1p1000) [[likely]]
            y = std::fma(s, rh, y);
        else
            y = s / div;
        ow[j] = std::bit_cast<quint64>(y);
        ot[j] = Series::Real;
    }
}

[[gnu::target("avx2,fma")]] inline __m256d held(__m256d v)
{
    asm("" : "+x"(v));
    return v;
}

struct LaneWeights {
    __m256d keep, div, rh, rl, kl, magnitude, cancel, low, high;
};

// One bar of emaFma in each lane, operation for operation, so that a lane entering with the
// scalar loop's y leaves with its y; a lane whose guard fails takes the division as it would.
[[gnu::target("avx2,fma")]] inline __m256d laneStep(__m256d y, __m256d x, const LaneWeights& k)
{
    const __m256d x2 = held(_mm256_add_pd(x, x));
    const __m256d t = held(_mm256_mul_pd(k.keep, y));
    const __m256d s = _mm256_add_pd(x2, t);
    const __m256d a = _mm256_and_pd(s, k.magnitude);
    const __m256d ok = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(t, k.magnitude), _mm256_mul_pd(k.cancel, a), _CMP_LE_OQ),
                      _mm256_cmp_pd(a, k.low, _CMP_GE_OQ)),
        _mm256_cmp_pd(a, k.high, _CMP_LE_OQ));
    const __m256d q = _mm256_fmadd_pd(s, k.rh, _mm256_fmadd_pd(y, k.kl, _mm256_mul_pd(x2, k.rl)));
    if (_mm256_movemask_pd(ok) != 0xf) [[unlikely]]
        return _mm256_blendv_pd(_mm256_div_pd(s, k.div), q, ok);
    return q;
}

// emaFma over the bar words x for bars from..len-1 in 4·G blocks side by side, one per lane
// of G vectors: the single chain is bound by its latency, and G chains of four cost about what
// one does. Block 0 starts from y; each later one starts w bars early from a guess, and its
// lane's value at the bar before the block must be, word for word, the one the block before
// ended with: from equal values lane and loop agree from there on, so the block stands. Else it
// is redone in order from that value. Block 0 is w bars longer, so all lanes run alike.
// Needs blocks of at least w bars; w a multiple of 4.
template <int G>
[[gnu::target("avx2,fma")]] void emaLanes(const quint64* x, size_t from, size_t len, double y, double keep, double div,
                                          size_t w, quint64* ow, quint8* ot)
{
    constexpr int L = 4 * G;
    const auto read = [x](size_t j) { return std::bit_cast<double>(x[j]); };
    const double* xd = reinterpret_cast<const double*>(x); // the vector loads and stores may alias
    double* od = reinterpret_cast<double*>(ow);
    const size_t block = (len - from - w) / L;
    size_t b[L + 1], start[L];
    alignas(32) double lane[L];
    b[0] = start[0] = from;
    lane[0] = y;
    for (int c = 1; c <= L; ++c) b[c] = len - size_t(L - c) * block;
    for (int c = 1; c < L; ++c) {
        start[c] = b[c] - w;
        lane[c] = read(start[c] - 1);
    }
    const size_t steps = (block + w) & ~size_t(3);

    const Reciprocal r = reciprocal(keep, div);
    const LaneWeights k{_mm256_set1_pd(keep), _mm256_set1_pd(div), _mm256_set1_pd(r.rh), _mm256_set1_pd(r.rl),
                        _mm256_set1_pd(r.kl), _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff)),
                        _mm256_set1_pd(0x1p16), _mm256_set1_pd(0x1p-900), _mm256_set1_pd(0x1p1000)};
    std::memset(ot + from, Series::Real, len - from);
    __m256d yv[G];
    for (int g = 0; g < G; ++g) yv[g] = _mm256_load_pd(lane + 4 * g);
    alignas(32) double met[L]; // each lane's value at bar b[c] - 1
    // Four bars of each lane a round, turned so that one vector holds one step of four lanes. A
    // lane writes its warm-up over the end of the block before, whose lane writes those bars
    // again `block` steps later. The g loops are unrolled, or the chains pass through memory.
    for (size_t i = 0; i < steps; i += 4) {
        __m256d col[G][4], v[G][4]; // col[g][j]: step i + j of lanes 4g..4g+3
#pragma GCC unroll 2
        for (int g = 0; g < G; ++g) {
            const size_t* s = start + 4 * g;
            const __m256d r0 = _mm256_loadu_pd(xd + s[0] + i), r1 = _mm256_loadu_pd(xd + s[1] + i);
            const __m256d r2 = _mm256_loadu_pd(xd + s[2] + i), r3 = _mm256_loadu_pd(xd + s[3] + i);
            const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
            const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
            col[g][0] = _mm256_permute2f128_pd(t0, t2, 0x20);
            col[g][1] = _mm256_permute2f128_pd(t1, t3, 0x20);
            col[g][2] = _mm256_permute2f128_pd(t0, t2, 0x31);
            col[g][3] = _mm256_permute2f128_pd(t1, t3, 0x31);
        }
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
#pragma GCC unroll 2
            for (int g = 0; g < G; ++g) v[g][j] = yv[g] = laneStep(yv[g], col[g][j], k);
        }
#pragma GCC unroll 2
        for (int g = 0; g < G; ++g) {
            const size_t* s = start + 4 * g;
            const __m256d u0 = _mm256_unpacklo_pd(v[g][0], v[g][1]), u1 = _mm256_unpackhi_pd(v[g][0], v[g][1]);
            const __m256d u2 = _mm256_unpacklo_pd(v[g][2], v[g][3]), u3 = _mm256_unpackhi_pd(v[g][2], v[g][3]);
            _mm256_storeu_pd(od + s[0] + i, _mm256_permute2f128_pd(u0, u2, 0x20));
            _mm256_storeu_pd(od + s[1] + i, _mm256_permute2f128_pd(u1, u3, 0x20));
            _mm256_storeu_pd(od + s[2] + i, _mm256_permute2f128_pd(u0, u2, 0x31));
            _mm256_storeu_pd(od + s[3] + i, _mm256_permute2f128_pd(u1, u3, 0x31));
        }
        if (i + 4 == w) {
#pragma GCC unroll 2
            for (int g = 0; g < G; ++g) _mm256_store_pd(met + 4 * g, yv[g]);
        }
    }
    for (int g = 0; g < G; ++g) _mm256_store_pd(lane + 4 * g, yv[g]);
    for (int c = 0; c < L; ++c) emaFma(read, start[c] + steps, b[c + 1], lane[c], keep, div, ow, ot);
    size_t redone = 0;
    for (int c = 1; c < L; ++c) {
        if (ow[b[c] - 1] == std::bit_cast<quint64>(met[c])) continue;
        ++redone;
        emaFma(read, b[c], b[c + 1], std::bit_cast<double>(ow[b[c] - 1]), keep, div, ow, ot);
    }
    EmaLaneHooks& hooks = emaLaneHooks();
    hooks.kept.fetch_add(L - 1 - redone, std::memory_order_relaxed);
    hooks.redone.fetch_add(redone, std::memory_order_relaxed);
}

// Runs bars from..len-1 through emaLanes if they are long enough for it and the lanes can take
// the divisor; false if they did not. A guess off by g is off by g·(|keep|/div)^w after w bars;
// at 2^-60 of it the lanes have as good as always met the chain. Eight lanes where the blocks
// stay long against w (the redone bars would eat the gain), else four.
bool emaByLanes(const quint64* x, size_t from, size_t len, double y, double keep, double div, quint64* ow, quint8* ot)
{
    static const bool hasLanes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (!hasLanes || !corekit::exactDivisionFits(div)) return false;
    const EmaLaneHooks& hooks = emaLaneHooks();
    size_t w = hooks.warmup.load(std::memory_order_relaxed);
    if (w == 0) {
        const double contraction = std::fabs(keep) / div;
        if (!(contraction < 1)) return false;
        const double bars = contraction == 0 ? 1 : std::ceil(60 / -std::log2(contraction));
        if (bars > 0x1p20) return false;
        w = size_t(bars);
    }
    w = (w + 3) & ~size_t(3);
    const size_t lanes = hooks.lanes.load(std::memory_order_relaxed);
    const auto fits = [&](size_t l) { return len - from >= w + l * 8 * w && (lanes == 0 || lanes == l); };
    if (fits(8)) emaLanes<2>(x, from, len, y, keep, div, w, ow, ot);
    else if (fits(4)) emaLanes<1>(x, from, len, y, keep, div, w, ow, ot);
    else return false;
    return true;
}
#endif

template <typename Read>
void emaRecursion(Read x, size_t from, size_t len, double y, double keep, double div, quint64* ow, quint8* ot)
{
#if FORMULAKIT_FMA_QUOTIENT
    if (corekit::exactDivisionFits(div)) return emaFma(x, from, len, y, keep, div, ow, ot);
#endif
    emaPlain(x, from, len, y, keep, div, ow, ot);
}

} // namespace

Value FormulaAlgorithm::emaFamily(const Value& x, const Value& n, const Value* m, const char* name) const
{
    const QString routine = QString::fromLatin1(name);
    ErrorHandler::isList(routine, x);
    ErrorHandler::isListOrNum(routine, n);
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    if (len == 0) return Value(std::move(out));
    if (n.isNumber()) {
        const qint64 a = countOf(n, len);
        if (a <= 0) return Value(std::move(out));
        const size_t f = seedBar(xs);
        if (f >= len) return Value(std::move(out));
        const double ad = double(a);
        const double mw = m ? m->toReal() : 1.0;
        const double keep = ad - mw, div = ad + mw;
        put(*out, f, xs.num(f));
        double y = xs.d(f);
        quint64* ow = out->words();
        quint8* ot = out->tags();
        if (xs.allReal(f)) {
            // Bar columns: the words are the doubles.
            const quint64* w = xs.series().words();
#if FORMULAKIT_FMA_QUOTIENT
            if (emaByLanes(w, f + 1, len, y, keep, div, ow, ot)) return Value(std::move(out));
#endif
            emaRecursion([w](size_t j) { return std::bit_cast<double>(w[j]); }, f + 1, len, y, keep, div, ow, ot);
            return Value(std::move(out));
        }
        for (size_t j = f + 1; j < len; ++j)
            if (!xs.has(j)) fail(routine + QStringLiteral(": an empty item after the first value"));
        const Series& s = xs.series();
        emaRecursion([&s](size_t j) { return s.number(j); }, f + 1, len, y, keep, div, ow, ot);
        return Value(std::move(out));
    }
    const SeriesView ns(n);
    if (ns.size() > len) fail(routine + QStringLiteral(": the per-bar period is longer than the series"));
    for (size_t i = 0; i < ns.size(); ++i) {
        if (!ns.has(i)) continue;
        const qint64 c = std::min<qint64>(countOf(ns.num(i).value(), len), qint64(i) + 1);
        if (c <= 0) continue;
        const double alpha = 2.0 / double(c + 1), beta = double(c - 1) / double(c + 1);
        windowRecursion(xs, i, size_t(c), *out, [alpha, beta](double e, double v) { return alpha * v + beta * e; });
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::EMA(const Value& x, const Value& n) const { return emaFamily(x, n, nullptr, "EMA"); }

Value FormulaAlgorithm::EMA2(const Value& x, const Value& n, const Value& m) const
{
    return emaFamily(x, n, &m, "EMA2");
}

Value FormulaAlgorithm::SMA(const Value& x, const Value& n, const Value& m) const
{
    const SeriesView xs(x);
    const size_t len = xs.size();
    if (n.isList()) {
        const SeriesView ns(n);
        if (ns.size() > len) fail(QStringLiteral("SMA: the per-bar period is longer than the series"));
        SeriesPtr out = Series::make(ns.size());
        for (size_t i = 0; i < ns.size(); ++i) {
            if (!ns.has(i)) continue;
            const qint64 c = std::min<qint64>(countOf(ns.num(i).value(), len), qint64(i) + 1);
            if (c <= 0) continue;
            const double weight = m.toReal(), cd = double(c);
            windowRecursion(xs, i, size_t(c), *out,
                            [weight, cd](double e, double v) { return (weight * v + (cd - weight) * e) / cd; });
        }
        return Value(std::move(out));
    }
    SeriesPtr out = Series::make(len);
    const double nd = n.toReal(); // used as it is: 0 divides by zero
    const size_t f = seedBar(xs);
    if (f >= len) return Value(std::move(out));
    const double weight = m.toReal();
    put(*out, f, xs.num(f));
    double y = xs.d(f);
    for (size_t j = f + 1; j < len; ++j) {
        if (!xs.has(j)) fail(QStringLiteral("SMA: an empty item after the first value"));
        y = (weight * xs.d(j) + (nd - weight) * y) / nd;
        out->setReal(j, y);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::DMA(const Value& x, const Value& a) const
{
    if (!a.isList()) fail(QStringLiteral("DMA: the weights must be a series"));
    const SeriesView xs(x), as(a);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    if (as.size() != len) return Value(std::move(out));
    size_t f = 0;
    while (f < len && !(xs.has(f) && as.has(f) && !xs.num(f).isNaN() && !as.num(f).isNaN())) ++f;
    if (f >= len) return Value(std::move(out));
    put(*out, f, xs.num(f));
    const Num one = intNum(1);
    for (size_t j = f + 1; j < len; ++j) {
        if (!xs.has(j) || !as.has(j)) continue;
        const Num w = as.num(j), v = xs.num(j);
        if (!(w.d() < 1)) { // 1 and more, or NaN: the value itself
            put(*out, j, v);
            continue;
        }
        if (!out->present(j - 1)) continue;
        const Num prev = itemOf(*out, j - 1);
        put(*out, j, arithNum(Arith::Add, arithNum(Arith::Mul, w, v),
                              arithNum(Arith::Mul, arithNum(Arith::Sub, one, w), prev)));
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::EXPMA(const Value& x, const Value& n) const
{
    if (!n.isNumber()) fail(QStringLiteral("EXPMA: the period must be a number"));
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    const double nd = n.toReal();
    if (std::isnan(nd)) fail(QStringLiteral("EXPMA: the period is NaN"));
    if (nd >= double(len)) return Value(std::move(out));
    if (nd < 0) fail(QStringLiteral("EXPMA: a negative period"));
    const size_t f = xs.firstNumber(size_t(countOf(n, len))); // NaN items are not skipped
    if (f >= len) return Value(std::move(out));
    put(*out, f, xs.num(f));
    for (size_t j = f + 1; j < len; ++j) {
        if (!xs.has(j)) {
            put(*out, j, itemOf(*out, j - 1));
            continue;
        }
        out->setReal(j, (2 * xs.d(j) + (nd - 1) * out->number(j - 1)) / (nd + 1));
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::EXPMEMA(const Value& x, const Value& n) const
{
    if (!n.isNumber()) fail(QStringLiteral("EXPMEMA: the period must be a number"));
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    const double nd = n.toReal();
    if (std::isnan(nd)) fail(QStringLiteral("EXPMEMA: the period is NaN"));
    // A period of no bars would put its seed before the first value: nothing to average.
    if (nd >= double(len) || nd <= 0) return Value(std::move(out));
    const size_t f = seedBar(xs);
    double sum = 0;
    size_t last = len - 1; // with no usable item the seed 0 / N lands on the newest bar
    size_t taken = 0;
    for (size_t k = f; k < len && double(taken) < nd; ++k, ++taken) {
        if (xs.has(k) && !xs.num(k).isNaN()) {
            sum += xs.d(k);
        } else {
            if (!xs.has(k - 1)) fail(QStringLiteral("EXPMEMA: two empty items in a row in the first window"));
            sum += xs.d(k - 1);
        }
        last = k;
    }
    out->setReal(last, sum / nd);
    for (size_t j = last + 1; j < len; ++j) {
        if (!xs.has(j)) {
            put(*out, j, itemOf(*out, j - 1));
            continue;
        }
        out->setReal(j, (2 * xs.d(j) + (nd - 1) * out->number(j - 1)) / (nd + 1));
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::MEMA(const Value& x, const Value& n) const
{
    if (x.isAbsent()) return Value(Series::make(0));
    const SeriesView xs(x);
    const size_t len = xs.size();
    if (len == 0) return Value(Series::make(0));
    if (!n.isNumber()) fail(QStringLiteral("MEMA: the period must be a number"));
    const double nd = n.toReal();
    if (std::isnan(nd)) fail(QStringLiteral("MEMA: the period is NaN"));
    const size_t f = xs.firstNumber();
    if (nd < 1 || double(f) + nd >= double(len)) return Value(Series::make(f));
    SeriesPtr out = Series::make(len);
    double sum = 0, carried = 0;
    size_t k = f;
    for (size_t taken = 0; double(taken) < nd; ++taken, ++k) {
        if (xs.has(k)) carried = xs.d(k);
        sum += carried;
    }
    const size_t last = k - 1;
    out->setReal(last, sum / nd);
    for (size_t j = last + 1; j < len; ++j) {
        if (!xs.has(j)) {
            put(*out, j, itemOf(*out, j - 1));
            continue;
        }
        out->setReal(j, (xs.d(j) + (nd - 1) * out->number(j - 1)) / nd);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::TMA(const Value& x, const Value& a, const Value& b) const
{
    if (!a.isNumber() || !b.isNumber() || !(a.toReal() <= 1) || !(b.toReal() < 1)) return Value(Series::make(0));
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    const size_t f = xs.firstNumber();
    if (f >= len) return Value(std::move(out));
    const Num an = numOf(a), bn = numOf(b);
    put(*out, f, arithNum(Arith::Mul, an, xs.num(f)));
    for (size_t j = f + 1; j < len; ++j) {
        if (!xs.has(j)) continue;
        if (!out->present(j - 1)) fail(QStringLiteral("TMA: a value after an empty item"));
        put(*out, j, arithNum(Arith::Add, arithNum(Arith::Mul, an, itemOf(*out, j - 1)),
                              arithNum(Arith::Mul, bn, xs.num(j))));
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::AMA(const Value& x, const Value& a) const
{
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    Num factor;
    if (a.isList()) {
        const SeriesView as(a);
        if (as.size() < len) fail(QStringLiteral("AMA: the factor series is shorter than the series"));
        for (size_t j = len; j-- > 0;) {
            if (as.has(j)) {
                factor = as.num(j);
                break;
            }
        }
    } else {
        factor = numOf(a);
    }
    if (!factor.present() || factor.d() > 1) return Value(std::move(out));
    const size_t f = xs.firstNumber();
    if (f >= len) return Value(std::move(out));
    if (xs.isInt(f)) fail(QStringLiteral("AMA: the first value must be a real number"));
    put(*out, f, xs.num(f));
    for (size_t j = f + 1; j < len; ++j) {
        if (!xs.has(j)) fail(QStringLiteral("AMA: an empty item after the first value"));
        const Num prev = itemOf(*out, j - 1);
        put(*out, j, arithNum(Arith::Add, prev, arithNum(Arith::Mul, factor, arithNum(Arith::Sub, xs.num(j), prev))));
    }
    return Value(std::move(out));
}

} // namespace formulakit

// Mathematical functions: power and modulo, rounding and parts of numbers, the newest
// value, negation, the elementary functions and random integers.
#include "formulaalgorithm.h"

#include "seriesmath.h"

#include <cmath>
#include <random>

namespace formulakit {

using namespace seriesmath;

namespace {

// Applies fn to every number item of a list (a text reads as its characters, none of
// them a number); other items stay empty.
template <typename Fn>
Value perItem(const Value& x, Fn fn)
{
    const SeriesView xs = SeriesView::listOrText(x);
    SeriesPtr out = Series::make(xs.size());
    // The result has the input's length, so bar i of the answer still belongs to bar i of the
    // input, and fn is called only for items that hold a number.
    for (size_t i = 0; i < xs.size(); ++i)
        if (xs.has(i)) put(*out, i, fn(xs.num(i)));
    return Value(std::move(out));
}

// A double made whole (floor, ceiling, rounding) as an integer; NaN, infinities and
// values beyond the integer range fail.
Num wholeOf(double d) { return intNum(truncToInt(Value(d))); }

// Square and multiply: each set bit of exp multiplies the current square into the result, so 3^5
// (binary 101) takes 3, skips 9, then takes 81 for 243. The exponent must not be negative, since
// the loop would not run and the answer would be 1; powNum checks this first.
qint64 powInt(qint64 base, qint64 exp)
{
    qint64 result = 1;
    while (exp > 0) {
        if (exp & 1) result = wrapMul(result, base);
        base = wrapMul(base, base);
        exp >>= 1;
    }
    return result;
}

Num powNum(const Num& x, const Num& y)
{
    // Two integers stay an integer only with an exponent of 0 or more; 2 to the power -1 has to go
    // through std::pow to become 0.5.
    if (x.isInt() && y.isInt() && y.i() >= 0) return intNum(powInt(x.i(), y.i()));
    if (y.d() == 0) return realNum(1.0);
    return realNum(std::pow(x.d(), y.d()));
}

} // namespace

Value FormulaAlgorithm::POW(const Value& a, const Value& b) const
{
    if (a.isNumber() && b.isNumber()) return powNum(numOf(a), numOf(b)).value();
    if (a.isList() && b.isList()) {
        const SeriesView as(a), bs(b);
        SeriesPtr out = Series::make(as.size());
        for (size_t i = 0; i < as.size(); ++i) {
            const Num e = bs.at(qint64(i)); // the exponent is read at every bar
            if (as.has(i) && e.present()) put(*out, i, powNum(as.num(i), e));
        }
        return Value(std::move(out));
    }
    if (a.isNumber() && b.isList()) {
        const Num base = numOf(a);
        return perItem(b, [&base](const Num& e) { return powNum(base, e); });
    }
    // Stricter than the two-series case above, which leaves a bar empty when either side has no
    // number there and carries on.
    if (a.isList() && b.isNumber()) {
        const SeriesView as(a);
        const Num e = numOf(b);
        SeriesPtr out = Series::make(as.size());
        for (size_t i = 0; i < as.size(); ++i) {
            if (!as.has(i)) return Value(); // one item without a number: no value at all
            put(*out, i, powNum(as.num(i), e));
        }
        return Value(std::move(out));
    }
    return Value(Series::make(0));
}

Value FormulaAlgorithm::MOD1(const Value& a, const Value& b)
{
    if (!a.isNumber() || !b.isNumber()) fail(QStringLiteral("MOD: not a number"));
    if (a.isNaN() || b.isNaN()) fail(QStringLiteral("MOD: NaN"));
    if (isNumNot_0(b) == false) fail(QStringLiteral("MOD: a zero divisor"));
    const bool aNeg = a.toReal() < 0, bNeg = b.toReal() < 0;
    // Integers are worked out without going through double, which could not hold large values
    // exactly.
    if (a.isInt() && b.isInt()) {
        const qint64 x = a.toInt(), y = b.toInt();
        // Magnitudes as unsigned words, so that the smallest integer has one too.
        const quint64 ax = aNeg ? 0 - quint64(x) : quint64(x), ay = bNeg ? 0 - quint64(y) : quint64(y);
        if (aNeg != bNeg) {
            // Steps one multiple of the divisor past the dividend's magnitude: -7 and 3 give 3 *
            // (2 + 1) - 7 = 2, and 7 and -3 give the same 2, returned as -2. The magnitudes add up
            // to less than 2^64, so the product cannot wrap, and r never exceeds ay, so it fits
            // the signed result.
            const quint64 r = ay * (ax / ay + 1) - ax;
            return Value(bNeg ? qint64(0 - r) : qint64(r));
        }
        return Value(qint64(ax % ay == 0 ? 0 : (aNeg ? ay - ax % ay : ax % ay)));
    }
    const double x = a.toReal(), y = b.toReal();
    // NaN and zero divisors are already gone, so this catches an infinite dividend and a quotient
    // too large for a double, such as 1e300 over 1e-300.
    if (!std::isfinite(x / y)) fail(QStringLiteral("MOD: the quotient cannot be floored"));
    if (aNeg != bNeg) {
        const double r = std::fabs(std::fabs(y) * (std::floor(std::fabs(x) / std::fabs(y)) + 1) - std::fabs(x));
        return Value(bNeg ? -r : r);
    }
    // Only this same-sign path is rounded: 7.26 and 2.0 leave 1.26 and return 1.3, while -7.26 and
    // 2.0 return about 0.74 from the branch above.
    const double rest = x - std::floor(x / y) * y;
    if (!std::isfinite(rest)) return Value(rest); // an infinite divisor
    // Rounded to one decimal as the text functions round, and read back.
    return Value(fixedDecimals(rest, 1).toDouble());
}

Value FormulaAlgorithm::MOD(const Value& a, const Value& b) const
{
    if (a.isNumber() && b.isNumber()) return MOD1(a, b);
    if (a.isList() && b.isNumber()) return perItem(a, [&b](const Num& v) { return numOf(MOD1(v.value(), b)); });
    if (a.isNumber() && b.isList()) return perItem(b, [&a](const Num& v) { return numOf(MOD1(a, v.value())); });
    const SeriesView as = SeriesView::listOrText(a), bs = SeriesView::listOrText(b);
    // The result takes the longer length but only the shared bars are computed: series of 5 and 3
    // items give 5 items, the last two empty.
    SeriesPtr out = Series::make(std::max(as.size(), bs.size()));
    for (size_t i = 0; i < std::min(as.size(), bs.size()); ++i)
        if (as.has(i) && bs.has(i)) put(*out, i, numOf(MOD1(as.num(i).value(), bs.num(i).value())));
    return Value(std::move(out));
}

Value FormulaAlgorithm::roundTo(const Value& x, int mode) const
{
    // mode 0 ceiling, 1 floor, 2 half away from zero
    auto whole = [mode](const Num& v) {
        // Integers are passed through untouched, because a trip through double would change large
        // ones beyond 2^53.
        if (v.isInt()) return v;
        const double d = v.d();
        return wholeOf(mode == 0 ? std::ceil(d) : (mode == 1 ? std::floor(d) : std::round(d)));
    };
    if (x.isNumber()) return whole(numOf(x)).value();
    // The modes part ways on input that is neither number nor list: rounding returns an empty
    // Value, while ceiling and floor fail, except that a text goes on to perItem.
    if (mode == 2 && !x.isList()) return Value();
    if (x.isAbsent() || (!x.isList() && !x.isText())) fail(QStringLiteral("CEILING/FLOOR: not a number or a series"));
    return perItem(x, whole);
}

Value FormulaAlgorithm::CEILING(const Value& x) const { return roundTo(x, 0); }
Value FormulaAlgorithm::FLOOR(const Value& x) const { return roundTo(x, 1); }
Value FormulaAlgorithm::ROUND(const Value& x) const { return roundTo(x, 2); }

Value FormulaAlgorithm::ROUND2(const Value& x, const Value& n) const
{
    static constexpr double kPowers[13] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    // The clamp also keeps the index inside kPowers: -1 reads as 0 decimals and 20 as 12.
    const qint64 d = std::clamp<qint64>(truncToCount(n), 0, 12);
    const double f = kPowers[d];
    auto round = [f](const Num& v) {
        if (!std::isfinite(v.d())) fail(QStringLiteral("ROUND2: NaN or an infinity"));
        // Scale, round half away from zero, scale back: 1.25 at one decimal becomes 12.5, then 13,
        // then 1.3. The answer is a real even for an integer input.
        return realNum(std::round(v.d() * f) / f);
    };
    if (x.isNumber()) return round(numOf(x)).value();
    if (!x.isList()) return Value(Series::make(0));
    return perItem(x, round);
}

Value FormulaAlgorithm::INTPART(const Value& x) const
{
    if (x.isNumber()) return Value(truncToInt(x));
    if (!x.isList()) return Value();
    const SeriesView xs(x);
    SeriesPtr out = Series::make(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        if (!xs.has(i)) continue;
        const Num v = xs.num(i);
        // The bound lies just under 2^63, so the cast to qint64 stays defined. Larger items,
        // infinities and NaN leave their bar empty, whereas a single number goes through
        // truncToInt. Truncation is toward zero: -2.7 gives -2, where FLOOR gives -3.
        if (v.isInt()) put(*out, i, v);
        else if (std::isfinite(v.d()) && std::fabs(v.d()) < 9.2e18) out->setInt(i, qint64(std::trunc(v.d())));
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::FRACPART(const Value& x) const
{
    // Measured from the floor, so it is not negative for finite input: -1.25 gives 0.75. It
    // therefore does not add up with INTPART, which gives -1 for the same value.
    auto frac = [](const Num& v) { return v.isInt() ? intNum(0) : realNum(v.d() - std::floor(v.d())); };
    if (x.isNumber()) {
        if (!std::isfinite(x.toReal())) fail(QStringLiteral("FRACPART: NaN or an infinity"));
        return frac(numOf(x)).value();
    }
    if (!x.isList()) return Value();
    return perItem(x, frac);
}

Value FormulaAlgorithm::SIGN(const Value& x) const
{
    auto sign = [](const Num& v) { return intNum(v.d() > 0 ? 1 : (v.isZero() ? 0 : -1)); };
    if (x.isNumber()) return sign(numOf(x)).value();
    if (x.isAbsent() || (!x.isList() && !x.isText())) fail(QStringLiteral("SIGN: not a number or a series"));
    return perItem(x, sign);
}

Value FormulaAlgorithm::CONST(const Value& x) const
{
    // Anything but a list is its own newest value and comes back unchanged; an empty list gives
    // the integer 0.
    if (!x.isList()) return x;
    const qsizetype n = x.length();
    if (n == 0) return Value(qint64(0));
    return x.at(n - 1);
}

Value FormulaAlgorithm::REVERSE(const Value& x) const
{
    auto negate = [](const Num& v) { return arithNum(Arith::Sub, intNum(0), v); };
    if (x.isNumber()) return negate(numOf(x)).value();
    if (x.isAbsent() || (!x.isList() && !x.isText())) fail(QStringLiteral("REVERSE: not a number or a series"));
    return perItem(x, negate);
}

Value FormulaAlgorithm::Trigonometric(const Value& x, Function f) const
{
    auto apply = [f](const Num& n) {
        const double v = n.d();
        switch (f) {
        case Function::Atan: return realNum(std::atan(v));
        case Function::Cos: return realNum(std::cos(v));
        case Function::Sin: return realNum(std::sin(v));
        case Function::Tan: return realNum(std::tan(v));
        case Function::Ln: return realNum(std::log(v));
        // Natural logarithm divided by ln 10, which makes it base 10.
        case Function::Log: return realNum(std::log(v) / 2.302585092994046);
        case Function::Exp: return realNum(std::exp(v));
        // Square root has no case of its own, so a Function value added without a case here would
        // be computed as a square root.
        default: return realNum(std::sqrt(v));
        }
    };
    if (x.isNumber()) return apply(numOf(x)).value();
    if (!x.isList()) return Value();
    return perItem(x, apply);
}

Value FormulaAlgorithm::arc(const Value& x, bool sine) const
{
    auto inDomain = [](double v) { return v >= -1 && v <= 1; };
    auto value = [sine](double v) { return sine ? std::asin(v) : std::acos(v); };
    // NaN fails both comparisons in inDomain and counts as out of range.
    if (x.isNumber()) return inDomain(x.toReal()) ? Value(value(x.toReal())) : Value();
    if (!x.isList()) return Value();
    const SeriesView xs(x);
    SeriesPtr out = Series::make(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        if (!xs.has(i)) continue;
        if (inDomain(xs.d(i))) out->setReal(i, value(xs.d(i)));
        else if (i > 0 && out->present(i - 1)) put(*out, i, itemOf(*out, i - 1)); // out of range repeats the bar before
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::ASIN(const Value& x) const { return arc(x, true); }
Value FormulaAlgorithm::ACOS(const Value& x) const { return arc(x, false); }

Value FormulaAlgorithm::RAND(const Value& n) const
{
    // One generator per thread, seeded on that thread's first call and kept between calls, so
    // threads share no state and need no lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    constexpr qint64 kMaxBound = qint64(1) << 32;
    auto draw = [](qint64 bound) {
        if (bound > kMaxBound) fail(QStringLiteral("RAND: a bound above 2^32"));
        // The distribution includes both ends, hence the minus 1: a bound of 6 draws 0 to 5. The
        // bound must be at least 1, as 0 would wrap to the largest quint64; both callers check
        // this.
        return qint64(std::uniform_int_distribution<quint64>(0, quint64(bound) - 1)(generator));
    };
    if (n.isNumber()) {
        const qint64 bound = truncToCount(n);
        if (bound < 1) return Value(qint64(0));
        // Checked here as well as in draw, so that too large a bound fails even when there are no
        // bars to draw for.
        if (bound > kMaxBound) fail(QStringLiteral("RAND: a bound above 2^32"));
        SeriesPtr out = Series::make(size_t(barCount()));
        for (size_t i = 0; i < out->size(); ++i) out->setInt(i, draw(bound));
        return Value(std::move(out));
    }
    if (!n.isList()) fail(QStringLiteral("RAND: the bound is neither a number nor a series"));
    const SeriesView ns(n);
    SeriesPtr out = Series::make(ns.size());
    for (size_t i = 0; i < ns.size(); ++i) {
        if (!ns.has(i)) fail(QStringLiteral("RAND: an empty bound"));
        const qint64 bound = truncToCount(ns.num(i).value());
        // A bound of 0 or less leaves the bar empty, while a missing bound fails the call.
        if (bound > 0) out->setInt(i, draw(bound));
    }
    return Value(std::move(out));
}

} // namespace formulakit

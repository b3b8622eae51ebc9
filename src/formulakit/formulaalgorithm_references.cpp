// References back and forward, absolute values, sums and products over windows.
#include "formulaalgorithm.h"

#include "seriesmath.h"

#include <cmath>

namespace formulakit {

using namespace seriesmath;

// An absent x returns before n is looked at. The typed-series branch has to come before the list
// branch, because a typed series also passes isList and would otherwise lose its fast copy. In
// both branches a zero-length x returns before the offset is checked, so a NaN or negative offset
// fails only when there are items to shift.
Value FormulaAlgorithm::REF(const Value& x, const Value& n) const
{
    if (x.isAbsent()) return Value::absentList(barCount());
    if (n.isNumber() && x.isNumber()) {
        const qsizetype count = barCount();
        // Two plain numbers never fail here: a NaN or negative offset gives an all-empty list,
        // while the branches below fail on the same offset when x has items.
        if (n.isNaN() || n.toReal() < 0) return Value::absentList(count);
        const double from = std::trunc(n.toReal());
        SeriesPtr out = Series::make(size_t(count));
        const Num v = numOf(x);
        // The index is compared as a double, so an offset too large for an integer just leaves the
        // result empty. With 5 bars, x = 7 and n = 2.6, from is 2: bars 0 and 1 stay empty and
        // bars 2 to 4 hold 7.
        for (qsizetype i = 0; i < count; ++i)
            if (double(i) >= from) out->setRaw(size_t(i), v.tag, v.w);
        return Value(std::move(out));
    }
    if (const Series* xs = x.series(); xs && n.isNumber()) {
        const qsizetype len = qsizetype(xs->size());
        if (len == 0) return Value::list();
        if (n.isNaN() || n.toReal() < 0) fail(QStringLiteral("REF: negative offset"));
        const double off = n.toReal();
        // This test has to precede the casts below. It catches an infinite offset too, and it
        // leaves the gap at most len and the number of kept items at least 1.
        if (off >= double(len)) return Value::absentList(len);
        // The gap rounds up while the cut from the end rounds down. For 5 items and an offset of
        // 2, that is 2 empty items and 3 kept, 5 in all; for an offset of 1.5 it is 2 empty and 4
        // kept, 6 in all.
        const qsizetype gap = qsizetype(std::ceil(off));
        const qsizetype keep = len - qsizetype(std::trunc(off));
        SeriesPtr out = Series::make(size_t(gap + keep));
        out->copyFrom(*xs, 0, size_t(gap), size_t(keep));
        return Value(std::move(out));
    }
    if (n.isNumber() && x.isList()) {
        const List& xs = x.items();
        const qsizetype len = qsizetype(xs.size());
        if (len == 0) return Value::list();
        if (n.isNaN() || n.toReal() < 0) fail(QStringLiteral("REF: negative offset"));
        const double off = n.toReal();
        if (off >= double(len)) return Value::absentList(len);
        const qsizetype gap = qsizetype(std::ceil(off));
        const qsizetype keep = len - qsizetype(std::trunc(off));
        List out(static_cast<size_t>(gap));
        out.insert(out.end(), xs.begin(), xs.begin() + keep);
        return Value::list(std::move(out));
    }
    // One offset per item. Items past the end of the offsets keep the default Value that the list
    // was built with.
    if (n.isList() && x.isList()) {
        const List& xs = x.items();
        const List& ns = n.items();
        const size_t len = xs.size();
        List out(len);
        for (size_t i = 0; i < len; ++i) {
            if (i >= ns.size()) continue;
            const Value& o = ns[i];
            // The offset may reach back to item 0 but not before it, which keeps the index below
            // in range. Otherwise the previous answer is carried on. With x = 10, 20, 30 and
            // offsets 1, 1, 5, item 0 falls back to xs[0] = 10, item 1 reads xs[0] = 10, and item
            // 2 repeats item 1, 10.
            if (o.isNumber() && !o.isNaN() && o.toReal() >= 0 && o.toReal() <= double(i)) {
                out[i] = xs[i - size_t(truncToInt(o))];
            } else {
                out[i] = i == 0 ? xs[0] : out[i - 1];
            }
        }
        return Value::list(std::move(out));
    }
    fail(QStringLiteral("REF: unsupported arguments"));
}

// Looks forward instead of back. Where REF leaves a gap at the start, this repeats the last item
// at the end, so a shifted list keeps its length. The typed-series branch and the plain-list
// branch follow the same arithmetic.
Value FormulaAlgorithm::REFX(const Value& x, const Value& n) const
{
    if (!x.isList()) fail(QStringLiteral("REFX: the first argument must be a series"));
    if (const Series* s = x.series(); s && n.isNumber()) {
        const size_t len = s->size();
        if (len == 0) return Value::list();
        if (n.isNaN() || n.toReal() < 0) fail(QStringLiteral("REFX: negative offset"));
        const double off = n.toReal();
        // From an offset of len on, the result is the last item alone, not a list, so callers can
        // get a single value back. The plain-list branch does the same.
        if (off >= double(len)) return s->at(len - 1);
        const size_t shift = size_t(std::trunc(off));
        SeriesPtr out = Series::make(len);
        out->copyFrom(*s, shift, 0, len - shift);
        // The tag and word are copied raw, so the repeated item keeps its kind, be it integer,
        // real or empty. With 1, 2, 3, 4 and an offset of 1 the result is 2, 3, 4, 4.
        for (size_t i = len - shift; i < len; ++i) out->setRaw(i, s->tags()[len - 1], s->words()[len - 1]);
        return Value(std::move(out));
    }
    const List& xs = x.items();
    const qsizetype len = qsizetype(xs.size());
    if (n.isNumber()) {
        if (len == 0) return Value::list();
        if (n.isNaN() || n.toReal() < 0) fail(QStringLiteral("REFX: negative offset"));
        const double off = n.toReal();
        if (off >= double(len)) return xs.back();
        const qsizetype shift = qsizetype(std::trunc(off));
        List out(xs.begin() + shift, xs.end());
        out.insert(out.end(), size_t(shift), xs.back());
        return Value::list(std::move(out));
    }
    if (n.isList()) {
        const List& ns = n.items();
        List out(static_cast<size_t>(len));
        for (qsizetype i = 0; i < len; ++i) {
            if (i >= qsizetype(ns.size())) continue;
            const Value& o = ns[size_t(i)];
            // The sum is tested as a double before the offset is cut to an integer. Cutting can
            // only lower it, so the index stays below len. A missing, negative or too distant
            // offset repeats the previous answer, as in REF.
            if (o.isNumber() && !o.isNaN() && o.toReal() >= 0 && double(i) + o.toReal() < double(len)) {
                out[size_t(i)] = xs[size_t(i + truncToInt(o))];
            } else {
                out[size_t(i)] = i == 0 ? xs[0] : out[size_t(i - 1)];
            }
        }
        return Value::list(std::move(out));
    }
    fail(QStringLiteral("REFX: unsupported offset"));
}

// Works item by item and keeps the length. An item that is not a number is never written, so it
// stays empty in the result.
Value FormulaAlgorithm::ABS(const Value& x) const
{
    if (!x.isList()) fail(QStringLiteral("ABS: the argument must be a series"));
    if (const Series* s = x.series()) {
        SeriesPtr out = Series::make(s->size());
        if (s->realsOrEmpty()) {
            // Reals: the sign bit cleared, as fabs does; an empty item's word is 0.
            const quint8* st = s->tags();
            const quint64* sw = s->words();
            quint8* ot = out->tags();
            quint64* ow = out->words();
            for (size_t i = 0; i < s->size(); ++i) {
                ot[i] = st[i];
                // The second mask is all ones for a present item and 0 for an empty one, because 0
                // - 1 wraps to all ones. This keeps an empty item's word at 0 without a branch in
                // the loop.
                ow[i] = (sw[i] & ~(quint64(1) << 63)) & (0 - quint64(st[i] != Series::Absent));
            }
            return Value(std::move(out));
        }
        for (size_t i = 0; i < s->size(); ++i) {
            const Num v{s->tags()[i], s->words()[i]};
            // Integers are negated with wrapping arithmetic, as a plain minus would overflow on
            // the smallest 64-bit integer. That one value comes out unchanged, still negative.
            if (v.isInt()) out->setInt(i, v.i() < 0 ? wrapSub(0, v.i()) : v.i());
            else if (v.present()) out->setReal(i, std::fabs(v.d()));
        }
        return Value(std::move(out));
    }
    const List& xs = x.items();
    List out(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        const Value& v = xs[i];
        if (v.isInt()) out[i] = Value(v.toInt() < 0 ? wrapSub(0, v.toInt()) : v.toInt());
        else if (v.isReal()) out[i] = Value(std::fabs(v.toReal()));
    }
    return Value::list(std::move(out));
}

// Differs from REF in what it does without enough history: nothing is carried forward, the item
// stays empty. It also applies the fraction of an offset to the position and not to the offset.
Value FormulaAlgorithm::REFV(const Value& x, const Value& n) const
{
    if (!x.isList()) fail(QStringLiteral("REFV: the first argument must be a series"));
    const SeriesView xs(x);
    const size_t len = xs.size();
    if (n.isNumber()) {
        if (len == 0) return Value(Series::make(0));
        if (n.isNaN() || n.toReal() < 0) fail(QStringLiteral("REFV: negative offset"));
        const double off = n.toReal();
        // An offset of len or more gives a series of length 0, not len empty items as REF does.
        // Code that lines results up by bar has to allow for this.
        if (off >= double(len)) return Value(Series::make(0));
        const size_t gap = size_t(std::ceil(off));
        // The fraction is cut after the subtraction here. For 5 items and an offset of 1.5 the gap
        // is 2 and trunc(3.5) = 3 items are kept, so the result has 5 items.
        const size_t keep = size_t(std::trunc(double(len) - off));
        SeriesPtr out = Series::make(gap + keep);
        out->copyFrom(xs.series(), 0, gap, keep);
        return Value(std::move(out));
    }
    if (!n.isList()) fail(QStringLiteral("REFV: the offset is neither a number nor a series"));
    const SeriesView ns(n);
    SeriesPtr out = Series::make(len);
    for (size_t i = 0; i < len && i < ns.size(); ++i) {
        const Num o = ns.num(i);
        if (!o.present() || o.isNaN() || o.d() < 0 || o.d() > double(i)) continue;
        // The subtraction comes before the cut: at i = 5 an offset of 1.5 gives 3.5 and reads item
        // 3, where REF cuts the offset to 1 and reads item 4. The test above keeps the index
        // between 0 and i.
        put(*out, i, xs.num(size_t(std::trunc(double(i) - o.d()))));
    }
    return Value(std::move(out));
}

// The forward counterpart of REFV: items that would lie past the end stay empty, where REFX
// repeats the last one. Unlike REFV, an offset of len or more gives len empty items.
Value FormulaAlgorithm::REFXV(const Value& x, const Value& n) const
{
    const SeriesView xs(x);
    const size_t len = xs.size();
    if (n.isNumber()) {
        if (len == 0) return Value(Series::make(0));
        if (n.isNaN() || n.toReal() < 0) fail(QStringLiteral("REFXV: negative offset"));
        const double off = n.toReal();
        if (off >= double(len)) return Value(Series::make(len));
        const size_t shift = size_t(std::trunc(off));
        // Only len - shift items are copied; the tail is left empty. For 5 items and an offset of
        // 1.5, 4 items are copied and 2 empty ones follow, 6 in all.
        const size_t tail = size_t(std::ceil(off));
        SeriesPtr out = Series::make(len - shift + tail);
        out->copyFrom(xs.series(), shift, 0, len - shift);
        return Value(std::move(out));
    }
    if (!n.isList()) fail(QStringLiteral("REFXV: the offset is neither a number nor a series"));
    const SeriesView ns(n);
    SeriesPtr out = Series::make(len);
    for (size_t i = 0; i < len && i < ns.size(); ++i) {
        const Num o = ns.num(i);
        if (!o.present() || o.isNaN() || o.d() < 0 || double(i) + o.d() >= double(len)) continue;
        put(*out, i, xs.num(size_t(std::trunc(double(i) + o.d()))));
    }
    return Value(std::move(out));
}

// The period picks the method: a list gives each bar its own window, a number of zero or less
// gives a running total, and a positive number gives a sliding window with partial sums before the
// first full one.
Value FormulaAlgorithm::SUM(const Value& x, const Value& n) const
{
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    if (len == 0) return Value(std::move(out));
    const Num zero = intNum(0);
    auto orZero = [&](size_t i) { return xs.has(i) ? xs.num(i) : zero; };

    if (n.isList()) {
        const SeriesView ns(n);
        if (ns.size() < len) fail(QStringLiteral("SUM: the per-bar period is shorter than the series"));
        for (size_t i = 0; i < len; ++i) {
            const Num p = ns.num(i);
            // Written as a negated comparison so that a NaN period is skipped together with zero
            // and negative ones. The bar then stays empty.
            if (!p.present() || !(p.d() > 0)) continue;
            // ceil(p) bars, fewer near the start.
            const double want = std::ceil(p.d());
            // The period is compared as a double before the cast, so a huge or infinite one is cut
            // to the i + 1 bars that exist. A period of 2.5 asks for 3 bars; at i = 1 only 2 are
            // taken.
            const size_t taken = want >= double(i + 1) ? i + 1 : size_t(want);
            if (taken <= 1) {
                // A window of one bar copies the item as it is, so an empty item stays empty. In
                // longer windows an empty item counts as 0.
                put(*out, i, xs.num(i));
                continue;
            }
            Num run = orZero(i);
            for (size_t k = 1; k < taken; ++k) run = arithNum(Arith::Add, run, orZero(i - k));
            put(*out, i, run);
        }
        return Value(std::move(out));
    }
    if (!n.isNumber()) fail(QStringLiteral("SUM: the period is neither a number nor a series"));

    // NaN also fails the comparison and enters this branch, where it is rejected.
    if (!(n.toReal() > 0)) {
        if (n.isNaN()) fail(QStringLiteral("SUM: the period is NaN"));
        // A running total that starts again after every gap.
        const size_t f = xs.firstNumber();
        if (f >= len) return Value(std::move(out));
        put(*out, f, xs.num(f));
        for (size_t i = f + 1; i < len; ++i) {
            if (!xs.has(i)) continue;
            // An empty result at the bar before means a gap, so the total restarts from 0. The
            // items empty, 2, 3, empty, 4 give empty, 2, 5, empty, 4.
            const double prev = out->present(i - 1) ? out->number(i - 1) : 0.0;
            out->setReal(i, prev + xs.d(i));
        }
        return Value(std::move(out));
    }

    // A fractional period counts its whole bars, and one of less than a bar is one bar.
    const size_t p = size_t(std::clamp<qint64>(countOf(n, len), 1, qint64(len) + 1));
    put(*out, 0, xs.num(0));
    // Fills the bars before the first full window with running totals that restart after a gap.
    // When p is at most len, bar p - 1 is written here too and then overwritten by its full
    // window.
    for (size_t i = 1; i < p && i < len; ++i) {
        if (!xs.has(i)) continue;
        const double prev = out->present(i - 1) ? out->number(i - 1) : 0.0;
        out->setReal(i, prev + xs.d(i));
    }
    if (p > len) return Value(std::move(out));
    if (xs.allReal()) {
        const quint64* w = xs.series().words();
        // When this returns false the general loop below takes over and writes each bar from p - 1
        // on again.
        if (slideFiniteSum(0, p, len, [w](size_t j) { return std::bit_cast<double>(w[j]); }, *out, 1.0))
            return Value(std::move(out));
    }
    // Full windows: the integers of the window summed apart (they wrap, as the operators
    // do) and the reals in a compensated sliding sum; any real makes the sum a real.
    qint64 ints = 0;
    // Counts the real items now in the window. It decides the kind of the result, so once the last
    // real has left, the sums are integers again.
    qint64 reals = 0;
    WindowSum realSum;
    auto enter = [&](size_t j, int sign) {
        if (!xs.has(j)) return;
        if (xs.isInt(j)) {
            // Wrapping makes removal undo addition exactly, even if the running integer sum
            // overflowed in between.
            ints = sign > 0 ? wrapAdd(ints, xs.num(j).i()) : wrapSub(ints, xs.num(j).i());
            return;
        }
        reals += sign;
        if (sign > 0) realSum.add(xs.d(j));
        else realSum.remove(xs.d(j));
    };
    // Loads p - 1 items, so each turn of the main loop can add the newest item, write the sum of
    // exactly p items and then drop the oldest. A full window holding only empty items gives the
    // integer 0.
    for (size_t j = 0; j + 1 < p; ++j) enter(j, 1);
    for (size_t e = p - 1; e < len; ++e) {
        enter(e, 1);
        if (reals == 0) {
            out->setInt(e, ints);
        } else {
            std::optional<double> s = realSum.value();
            // Without a value from the sliding sum, the reals of this window alone are added up
            // again.
            if (!s) {
                double plain = 0;
                for (size_t j = e + 1 - p; j <= e; ++j)
                    if (xs.has(j) && !xs.isInt(j)) plain += xs.d(j);
                s = plain;
            }
            out->setReal(e, double(ints) + *s);
        }
        enter(e + 1 - p, -1);
    }
    return Value(std::move(out));
}

namespace {

// The SUMBARS answer for a bar: the count c of bars summed when it reached the threshold
// (empty for c = 1), else i + 2.
void sumBarsItem(Series& out, size_t i, std::optional<size_t> reachedAfter)
{
    // At most i + 1 bars exist at bar i, so i + 2 cannot be mistaken for a real count at that bar.
    if (!reachedAfter) out.setInt(i, qint64(i) + 2);
    else if (*reachedAfter >= 2) out.setInt(i, qint64(*reachedAfter));
}

} // namespace

// Answers how many bars back a total has to run to reach a. With x = 1, 2, 3, 4 and a = 6, bar 3
// adds 4 + 3 = 7 and gives 2, bar 2 needs all 3 bars, and bars 0 and 1 never get there and give 2
// and 3. Argument kinds not handled by a branch give a series of length 0.
Value FormulaAlgorithm::SUMBARS(const Value& x, const Value& a) const
{
    if (x.isNumber() && a.isNumber()) {
        bool unordered = false;
        const int c = cmpNum(numOf(x), numOf(a), unordered);
        // An unordered comparison, as with NaN, gives an empty value and not 1.
        return !unordered && c >= 0 ? Value(qint64(1)) : Value();
    }
    // Sums back from bar i until the total reaches the threshold.
    auto walk = [](size_t i, double threshold, auto valueAt) -> std::optional<size_t> {
        double total = 0;
        for (size_t c = 1; c <= i + 1; ++c) {
            total += valueAt(i + 1 - c);
            // A NaN total or threshold never passes this test, so such a bar ends up as not
            // reached. The walk may visit i + 1 bars for each bar, so long series with high
            // thresholds cost quadratic time.
            if (total >= threshold) return c;
        }
        return std::nullopt;
    };
    if (x.isList() && (a.isNumber() || a.isList())) {
        const SeriesView xs(x);
        std::optional<SeriesView> as;
        if (a.isList()) {
            as.emplace(a);
            if (as->size() != xs.size()) fail(QStringLiteral("SUMBARS: series of different lengths"));
        }
        const size_t len = xs.size();
        SeriesPtr out = Series::make(len);
        for (size_t i = 0; i < len; ++i) {
            double threshold = 0;
            if (as) {
                // An empty threshold leaves the bar empty, whereas an empty x below counts as not
                // reached.
                if (!as->has(i)) continue;
                threshold = as->d(i);
            } else {
                threshold = a.toReal();
            }
            if (!xs.has(i)) {
                out->setInt(i, qint64(i) + 2);
                continue;
            }
            sumBarsItem(*out, i, walk(i, threshold, [&xs](size_t j) { return xs.has(j) ? xs.d(j) : 0.0; }));
        }
        return Value(std::move(out));
    }
    if (x.isNumber() && a.isList()) {
        const SeriesView as(a);
        const double v = x.toReal();
        SeriesPtr out = Series::make(as.size());
        for (size_t i = 0; i < as.size(); ++i) {
            if (!as.has(i)) continue;
            const double threshold = as.d(i);
            // A total that cannot grow either reaches the threshold at once or never.
            if (!(v > 0)) {
                sumBarsItem(*out, i, v >= threshold ? std::optional<size_t>(1) : std::nullopt);
                continue;
            }
            sumBarsItem(*out, i, walk(i, threshold, [v](size_t) { return v; }));
        }
        return Value(std::move(out));
    }
    return Value(Series::make(0));
}

// Empty items are skipped rather than counted as a factor, but the sliding form treats the oldest
// item of a window differently, as explained below. The list, zero and positive periods each have
// their own method.
Value FormulaAlgorithm::MULAR(const Value& x, const Value& n) const
{
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    const Num one = intNum(1);
    // The product of two optional numbers, an empty one leaving the other.
    auto times = [](const Num& a, const Num& b) {
        if (!a.present()) return b;
        if (!b.present()) return a;
        return arithNum(Arith::Mul, a, b);
    };

    if (n.isList()) {
        const SeriesView ns(n);
        if (ns.size() < len) fail(QStringLiteral("MULAR: the per-bar period is shorter than the series"));
        for (size_t i = 0; i < len; ++i) {
            if (!ns.has(i)) continue;
            const qint64 c = countOf(ns.num(i).value(), len);
            if (c <= 0) continue;
            // The window is cut at bar 0. For i = 4 and c = 3 it starts at bar 2.
            const size_t first = c > qint64(i) ? 0 : i + 1 - size_t(c);
            Num run = xs.num(i);
            // The decrement sits in the test, so j runs from i - 1 down to first without an
            // unsigned index passing below 0. If the whole window is empty, run stays empty too.
            for (size_t j = i; j-- > first;)
                if (xs.has(j)) run = arithNum(Arith::Mul, run.present() ? run : one, xs.num(j));
            put(*out, i, run);
        }
        return Value(std::move(out));
    }
    if (!n.isNumber()) fail(QStringLiteral("MULAR: the period is neither a number nor a series"));
    const double want = n.toReal();
    if (std::isnan(want)) fail(QStringLiteral("MULAR: the period is NaN"));
    // Being checked as a double, this also bounds the cast of the period to size_t further down.
    if (want > double(len) || want < 0) return Value(std::move(out)); // a negative period has no window
    if (want == 0) {
        // A running product that starts again after every gap.
        const size_t f = xs.firstNumber();
        if (f >= len) return Value(std::move(out));
        put(*out, f, xs.num(f));
        for (size_t i = f + 1; i < len; ++i)
            if (xs.has(i)) put(*out, i, times(out->present(i - 1) ? itemOf(*out, i - 1) : one, xs.num(i)));
        return Value(std::move(out));
    }
    // A fractional period counts its whole bars, and one of less than a bar is one bar.
    const size_t p = std::max<size_t>(size_t(want), 1);
    // Item e is the oldest item of its window (1.0 when that is empty) times the values of
    // the p - 1 bars after it. That product of w = p - 1 bars comes from blocks of w bars:
    // the product from a bar to the end of its block and from the start of its block to a
    // bar, so a window is one suffix and one prefix, and every item costs O(1).
    const size_t w = p - 1;
    std::vector<Num> prefix(len), suffix(len);
    if (w > 0) {
        for (size_t i = 0; i < len; ++i) prefix[i] = i % w == 0 ? xs.num(i) : times(prefix[i - 1], xs.num(i));
        // The newest block may be cut short by the end of the series, hence the second condition.
        // Running backwards makes suffix[i + 1] ready when it is needed.
        for (size_t i = len; i-- > 0;)
            suffix[i] = (i % w == w - 1 || i + 1 == len) ? xs.num(i) : times(xs.num(i), suffix[i + 1]);
    }
    for (size_t e = p - 1; e < len; ++e) {
        const size_t head = e + 1 - p;
        const Num start = xs.has(head) ? xs.num(head) : realNum(1.0);
        Num rest;
        if (w > 0) {
            const size_t l = head + 1;
            // With p = 4, w is 3 and the blocks are bars 0-2, 3-5 and 6-8. For e = 6, l is 4:
            // suffix[4] covers bars 4 and 5, prefix[6] covers bar 6. For e = 5, l is 3 and the
            // window is one whole block; multiplying by suffix[3] as well would count its bars
            // twice. No division is involved, so a zero affects only the windows that hold it.
            rest = l % w == 0 ? prefix[e] : times(suffix[l], prefix[e]);
        }
        put(*out, e, rest.present() ? arithNum(Arith::Mul, start, rest) : start);
    }
    return Value(std::move(out));
}

} // namespace formulakit

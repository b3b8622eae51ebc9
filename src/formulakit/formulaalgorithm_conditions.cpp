// Conditions and signals: crossings, signal thinning, the conditional, range tests, the
// truth-value test, carried values, window tests and back-marking.
#include "formulaalgorithm.h"

#include "formulaoption.h"
#include "seriesmath.h"

#include <bit>
#include <cmath>

namespace formulakit {

using namespace seriesmath;

namespace {

// IF over a series condition whose branches are numbers or series at least as long: each
// item takes its branch's item with selects, not branches (the condition is a coin toss
// on real data). An empty item's word is 0.
template <bool ASeries, bool BSeries>
void pickItems(const Series& c, const Series* as, Num an, const Series* bs, Num bn, Series& out)
{
    // The loop below reads every branch array without a bounds check, so IF comes here only after
    // checking that each series branch has at least n items. A branch that is not a series has
    // null pointers, and the template flags keep them from being read.
    const size_t n = c.size();
    const quint8* ct = c.tags();
    const quint64* cw = c.words();
    const quint8* at = ASeries ? as->tags() : nullptr;
    const quint64* aw = ASeries ? as->words() : nullptr;
    const quint8* bt = BSeries ? bs->tags() : nullptr;
    const quint64* bw = BSeries ? bs->words() : nullptr;
    quint8* ot = out.tags();
    quint64* ow = out.words();
    for (size_t i = 0; i < n; ++i) {
        const quint8 tag = ct[i];
        const quint64 word = cw[i];
        // Both branches read, then masks: a conditional expression here is compiled into a
        // jump, since the compiler will not load from a branch it may not take.
        const bool isInt = tag == Series::Int;
        // An integer is zero when its word is 0. A real is compared as a double, so -0.0 counts as
        // zero and NaN does not. The single & and | evaluate both sides and so add no jump. An
        // empty condition also goes through the double test, but its outcome is masked away by
        // keep.
        const bool zero = (isInt & (word == 0)) | (!isInt & (std::bit_cast<double>(word) == 0.0));
        const quint8 ta = ASeries ? at[i] : an.tag, tb = BSeries ? bt[i] : bn.tag;
        const quint64 wa = ASeries ? aw[i] : an.w, wb = BSeries ? bw[i] : bn.w;
        // Turns the flag into a full mask: zero = 1 gives all ones and takes B's tag and word,
        // while zero = 0 gives 0 and takes A's.
        const quint64 pickB = 0 - quint64(zero);
        const quint8 t = quint8((tb & quint8(pickB)) | (ta & quint8(~pickB)));
        const quint64 w = (wb & pickB) | (wa & ~pickB);
        // An item survives only when both the condition and the chosen branch item are present.
        // Otherwise tag and word are cleared together, which keeps the rule that an empty item's
        // word is 0.
        const quint64 keep = 0 - quint64((tag != Series::Absent) & (t != Series::Absent));
        ot[i] = quint8(t & quint8(keep));
        ow[i] = w & keep;
    }
}

} // namespace

// The kind of condition picks the road. An empty one gives a list of empty items as long as the
// bars, a number returns one branch whole, and a series is decided bar by bar. A list that is not
// a number series, or a branch of that kind, goes to the generic loop at the end.
Value FormulaAlgorithm::IF(const Value& c, const Value& a, const Value& b) const
{
    if (c.isAbsent()) return Value::absentList(barCount());
    if (c.isNumber()) return FormulaUtil::jsIsTrue(c) ? a : b;
    if (const Series* cs = c.series(); cs && !(a.isList() && !a.isSeries()) && !(b.isList() && !b.isSeries())) {
        // Series road: the branches are numbers, series, or give empty items.
        const size_t n = cs->size();
        const Series* as = a.series();
        const Series* bs = b.series();
        const Num an = numOf(a), bn = numOf(b);
        SeriesPtr out = Series::make(n);
        // The branch-free loop needs both series branches to cover all n bars. A shorter one takes
        // the checked loop below, which fails only if a bar really picks a missing item: with 5
        // conditions and a 3-item A, bars 3 and 4 may still pick B.
        if ((!as || as->size() >= n) && (!bs || bs->size() >= n)) {
            if (as && bs) pickItems<true, true>(*cs, as, an, bs, bn, *out);
            else if (as) pickItems<true, false>(*cs, as, an, bs, bn, *out);
            else if (bs) pickItems<false, true>(*cs, as, an, bs, bn, *out);
            else pickItems<false, false>(*cs, as, an, bs, bn, *out);
            return Value(std::move(out));
        }
        for (size_t i = 0; i < n; ++i) {
            const Num ci{cs->tags()[i], cs->words()[i]};
            // An empty condition picks neither branch, so the bar stays empty and a branch too
            // short for this bar raises no failure.
            if (!ci.present()) continue;
            const bool zero = ci.isZero();
            const Series* bs_ = zero ? bs : as;
            if (bs_) {
                if (i >= bs_->size())
                    fail(QStringLiteral("index %1 out of range for length %2").arg(i).arg(bs_->size()));
                out->setRaw(i, bs_->tags()[i], bs_->words()[i]);
            } else {
                const Num& v = zero ? bn : an;
                if (v.present()) out->setRaw(i, v.tag, v.w);
            }
        }
        return Value(std::move(out));
    }
    const qsizetype n = c.length();
    if (n < 0) fail(QStringLiteral("IF: condition is not a series"));
    List out(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const Value ci = c.at(i);
        if (ci.isAbsent()) continue;
        // Only a number equal to 0 selects B here. A condition item that is present but not a
        // number, such as a text, selects A.
        const bool zero = ci.isNumber() && isZero(ci);
        const Value& branch = zero ? b : a;
        // A number branch repeats on every bar that picks it and a list gives its own item. A
        // branch of another kind writes nothing to the bar.
        if (branch.isNumber()) out[size_t(i)] = branch;
        else if (branch.isList()) out[size_t(i)] = branch.at(i);
    }
    return Value::list(std::move(out));
}

// Gives 1 where A is above B now and was below it one bar earlier. Both comparisons are strict, so
// a touch in between hides the crossing: A = 1, 2, 3 against B = 2, 2, 2 gives 0, 0, 0, because
// bar 2 finds its previous bar equal and not below.
Value FormulaAlgorithm::CROSS(const Value& a, const Value& b) const
{
    if (a.isList() && b.isList()) {
        const SeriesView as(a), bs(b);
        const size_t len = as.size();
        SeriesPtr out = Series::make(len);
        // Two series of different lengths are not paired up. The result is A's length with every
        // item empty.
        if (bs.size() != len) return Value(std::move(out));
        size_t f = 0;
        while (f < len && !(as.has(f) && bs.has(f))) ++f;
        if (f >= len) return Value(std::move(out));
        // The first pair has no earlier bar to compare with, so it is 0 by rule. From here on both
        // items are known to be present, which is what lets the loop read bar i - 1 unchecked.
        out->setInt(f, 0);
        for (size_t i = f + 1; i < len; ++i) {
            if (!as.has(i) || !bs.has(i)) fail(QStringLiteral("CROSS: an empty item after the first pair"));
            const bool up = greater(as.num(i), bs.num(i)) && less(as.num(i - 1), bs.num(i - 1));
            out->setInt(i, up ? 1 : 0);
        }
        return Value(std::move(out));
    }
    // Exactly one side must be a series and the other a number. Any other mix returns a series of
    // length 0.
    const bool seriesFirst = a.isList() && b.isNumber();
    if (!seriesFirst && !(a.isNumber() && b.isList())) return Value(Series::make(0));
    // One series against a level: A rises above B, or B falls below A.
    const SeriesView s(seriesFirst ? a : b);
    const Num level = numOf(seriesFirst ? b : a);
    const size_t len = s.size();
    SeriesPtr out = Series::make(len);
    const size_t f = s.firstNumber();
    if (f >= len) return Value(std::move(out));
    out->setInt(f, 0);
    for (size_t i = f + 1; i < len; ++i) {
        if (!s.has(i)) fail(QStringLiteral("CROSS: an empty item after the first value"));
        // With the level as A, "A rises above B" means the series falls through it: level 10 and
        // items 11, 9 give 1 on the second bar. The comparisons are therefore mirrored and not
        // just swapped in order.
        const bool up = seriesFirst ? greater(s.num(i), level) && less(s.num(i - 1), level)
                                    : less(s.num(i), level) && greater(s.num(i - 1), level);
        out->setInt(i, up ? 1 : 0);
    }
    return Value(std::move(out));
}

// Finds crossings as CROSS does, then withdraws those where A had not stayed below B long enough.
// The result is as long as the longer series, and bars beyond the shorter one keep their initial
// 0.
Value FormulaAlgorithm::LONGCROSS(const Value& a, const Value& b, const Value& n) const
{
    if (!a.isList() || !b.isList()) fail(QStringLiteral("LONGCROSS: A and B must be series"));
    if (!n.isNumber()) fail(QStringLiteral("LONGCROSS: N must be a number"));
    const SeriesView as(a), bs(b);
    const size_t len = std::max(as.size(), bs.size()), inside = std::min(as.size(), bs.size());
    SeriesPtr out = Series::filled(len, Value(qint64(0)));
    // Kept as a double and compared with the whole distance d, so N = 2.5 looks back over 2 bars.
    // A negative or NaN N runs no look-back and leaves the plain crossing. The look-back also ends
    // at bar 0, so a crossing with fewer than N bars before it can still count.
    const double span = n.toReal();
    for (size_t i = 1; i < inside; ++i) {
        // An empty item at this bar or the one before means no crossing and leaves 0, where CROSS
        // would fail.
        if (!as.has(i) || !bs.has(i) || !as.has(i - 1) || !bs.has(i - 1)) continue;
        if (!(greater(as.num(i), bs.num(i)) && less(as.num(i - 1), bs.num(i - 1)))) continue;
        // The mark is set first and taken back by the look-back. With N = 3 and a crossing at bar
        // 5, bars 4, 3 and 2 must not show A at or above B.
        out->setInt(i, 1);
        // A stayed below B for the N bars before; the look-back stops at the first bar
        // where it did not, which is at the latest the previous crossing.
        for (size_t d = 1; double(d) <= span && d <= i; ++d) {
            const size_t j = i - d;
            // An empty pair is passed over: it still uses up one of the N bars but does not cancel
            // the crossing.
            if (!as.has(j) || !bs.has(j)) continue;
            if (!less(as.num(j), bs.num(j))) {
                // less is false both for A >= B and for a NaN, so a second comparison is needed to
                // tell them apart. Only the first case cancels the crossing.
                bool unordered = false;
                const int c = cmpNum(as.num(j), bs.num(j), unordered);
                if (unordered || c < 0) continue; // NaN: A >= B does not hold
                out->setInt(i, 0);
                break;
            }
        }
    }
    return Value(std::move(out));
}

// Walks forward from signal to signal: a true bar gets 1, the bars its count covers get 0, and the
// walk resumes behind them. Signals inside a covered stretch are never tested, so they do not
// start a stretch of their own.
Value FormulaAlgorithm::FILTER(const Value& x, const Value& n) const
{
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    if (!n.isNumber() && !n.isList()) return Value(std::move(out));
    std::optional<SeriesView> ns;
    if (n.isList()) ns.emplace(n);
    // Counts are capped a little above the length. One capped count is enough to end the walk, and
    // a huge N cannot overflow the index.
    const qint64 limit = qint64(len) + 2;
    size_t i = 0;
    while (i < len) {
        if (!xs.num(i).truth()) {
            out->setInt(i, 0);
            ++i;
            continue;
        }
        out->setInt(i, 1);
        Value count = n;
        if (ns) {
            // A per-bar N is read only at the bar of an accepted signal, so empty counts on other
            // bars do no harm.
            const Num c = ns->at(qint64(i));
            if (!c.present()) fail(QStringLiteral("FILTER: an empty count at a signal"));
            count = c.value();
        }
        // The next N bars are suppressed (a fractional N covers its next whole bar); the walk
        // goes on after the whole part. A negative N suppresses nothing and moves on one bar.
        const qint64 whole = clampCount(truncToCount(count), limit);
        const double real = count.toReal();
        // The number of zeros written is rounded up while the step is rounded down. With N = 2.5
        // and a signal at bar 3, bars 4, 5 and 6 are set to 0, then the walk resumes at bar 6 and
        // decides that bar afresh.
        const qint64 suppressed = real > 0 ? clampCount(qint64(std::min(std::ceil(real), double(limit))), limit) : 0;
        for (qint64 j = 0; j < suppressed && i + 1 + size_t(j) < len; ++j) out->setInt(i + 1 + size_t(j), 0);
        // Moves at least one bar even for a zero or negative count, so the loop always ends.
        i += size_t(std::max<qint64>(whole, 0)) + 1;
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::TFILTER(const Value& buy, const Value& sell, const Value& n) const
{
    // The bars at which P holds for the first time since Q last held.
    auto firstSince = [this](const Value& p, const Value& q) {
        // BARSLAST(q) is the distance to the last Q, so COUNT covers the bars after Q up to this
        // one. With Q at bar 2 and P at bars 4 and 5, bar 4 counts 1 in bars 3 to 4 and holds,
        // while bar 5 counts 2 and does not. Before any Q the distance is empty and COUNT takes
        // all bars so far, so the first P holds there too.
        return And(p, EQ(COUNT(p, BARSLAST(q)), Value(qint64(1))));
    };
    const double mode = n.toReal();
    if (mode == 1) return firstSince(buy, sell);
    if (mode == 2) return firstSince(sell, buy);
    // Any other mode, NaN included, gives a series of length 0.
    if (mode != 0) return Value(Series::make(0));
    const SeriesView buys(firstSince(buy, sell));
    const SeriesView sells(firstSince(sell, buy));
    SeriesPtr out = Series::make(buys.size());
    // Mode 0 merges both sides in a new series: the buy results are copied first, then 2 is
    // written over each bar where the sell side fires.
    out->copyFrom(buys.series(), 0, 0, buys.size());
    for (size_t i = 0; i < sells.size(); ++i) {
        if (!sells.has(i)) fail(QStringLiteral("TFILTER: an empty sell item"));
        if (sells.d(i) > 0 && i < out->size()) out->setInt(i, 2);
    }
    return Value(std::move(out));
}

namespace {

// A bound of RANGE/BETWEEN at bar i: a number, or the item of a series (nullopt when the
// series is too short or its item empty).
std::optional<Num> boundAt(const Value& bound, const std::optional<SeriesView>& view, size_t i)
{
    if (view) {
        // An absent bound makes RANGE leave the bar empty, while the NaN returned below for a
        // bound of another kind makes it 0. The two must stay distinct.
        if (i >= view->size() || !view->has(i)) return std::nullopt;
        return view->num(i);
    }
    if (bound.isNumber()) return numOf(bound);
    return realNum(std::nan("")); // a text or no value bounds nothing
}

} // namespace

Value FormulaAlgorithm::RANGE(const Value& a, const Value& b, const Value& c) const
{
    // Strictly between the two bounds, in either order; NaN anywhere gives 0.
    auto inside = [](const Num& v, const Num& x, const Num& y) {
        if (v.isNaN() || x.isNaN() || y.isNaN()) return false;
        // Sorts the bounds, so RANGE(5, 10, 1) gets lo = 1 and hi = 10 and holds. A value equal to
        // either bound does not.
        const Num& lo = less(y, x) ? y : x;
        const Num& hi = less(y, x) ? x : y;
        return greater(v, lo) && less(v, hi);
    };
    // Three plain numbers still give a series, one item per bar and all the same, where BETWEEN
    // returns a single number.
    if (a.isNumber() && b.isNumber() && c.isNumber()) {
        const bool r = inside(numOf(a), numOf(b), numOf(c));
        return Value(Series::filled(size_t(barCount()), Value(qint64(r ? 1 : 0))));
    }
    if (!a.isList()) fail(QStringLiteral("RANGE: A must be a series here"));
    const SeriesView as(a);
    std::optional<SeriesView> bs, cs;
    if (b.isList()) bs.emplace(b);
    if (c.isList()) cs.emplace(c);
    SeriesPtr out = Series::make(as.size());
    for (size_t i = 0; i < as.size(); ++i) {
        if (!as.has(i)) continue;
        const std::optional<Num> lo = boundAt(b, bs, i), hi = boundAt(c, cs, i);
        if (!lo || !hi) continue;
        out->setInt(i, inside(as.num(i), *lo, *hi) ? 1 : 0);
    }
    return Value(std::move(out));
}

// Like RANGE but with the bounds included, and with 0 instead of an empty item where a bound is
// absent.
Value FormulaAlgorithm::BETWEEN(const Value& a, const Value& b, const Value& c) const
{
    auto notAbove = [](const Num& x, const Num& y) {
        bool u = false;
        return cmpNum(x, y, u) <= 0 && !u;
    };
    if (a.isNumber() && b.isNumber() && c.isNumber()) {
        const Num v = numOf(a);
        // Three plain numbers take the bounds in the order given: 5 with bounds 1 and 10 gives 1,
        // with 10 and 1 it gives 0. Only the series road below sorts them.
        return Value(qint64(notAbove(numOf(b), v) && notAbove(v, numOf(c)) ? 1 : 0));
    }
    if (!a.isList()) fail(QStringLiteral("BETWEEN: A must be a series here"));
    const SeriesView as(a);
    std::optional<SeriesView> bs, cs;
    if (b.isList()) bs.emplace(b);
    if (c.isList()) cs.emplace(c);
    auto bound = [](const Value& v, const std::optional<SeriesView>& view, size_t i) -> std::optional<Num> {
        if (v.isNumber()) return realNum(v.toReal());
        if (view && i < view->size() && view->has(i)) return view->num(i);
        return std::nullopt;
    };
    SeriesPtr out = Series::filled(as.size(), Value(qint64(0)));
    for (size_t i = 0; i < as.size(); ++i) {
        const std::optional<Num> first = bound(b, bs, i), second = bound(c, cs, i);
        if (!first || !second) continue;
        // Checked after the bounds on purpose: an empty item of A is accepted on a bar that lacks
        // a bound and fails only where a comparison is due.
        if (!as.has(i)) fail(QStringLiteral("BETWEEN: an empty item between two bounds"));
        const Num v = as.num(i);
        // With bounds 10 and 1 the pair is swapped, so v = 10 passes as 1 <= 10 and 10 <= 10. A
        // NaN bound is never greater, so the order stays as given and notAbove then yields 0.
        const bool swapped = greater(*first, *second);
        const bool in = swapped ? notAbove(*second, v) && notAbove(v, *first) : notAbove(*first, v) && notAbove(v, *second);
        out->setInt(i, in ? 1 : 0);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::ISVALID(const Value& x) const
{
    if (x.isList()) {
        // A series holds numbers, so a non-empty one is refused outright. An empty one has nothing
        // to refuse and gives an empty result.
        if (x.isSeries() && x.length() > 0) fail(QStringLiteral("ISVALID: numbers are not truth values"));
        const List& items = x.items();
        SeriesPtr out = Series::make(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            if (!items[i].isBool()) fail(QStringLiteral("ISVALID: an item that is not a truth value"));
            out->setInt(i, items[i].toBool() ? 1 : 0);
        }
        return Value(std::move(out));
    }
    if (x.isNumber() || x.isAbsent()) fail(QStringLiteral("ISVALID: not a truth value"));
    return Value(qint64(x.isBool() && x.toBool() ? 1 : 0));
}

Value FormulaAlgorithm::VALUEWHEN(const Value& c, const Value& x) const
{
    if (!c.isList()) return c;
    const SeriesView cs(c);
    const size_t len = cs.size();
    // Checked once up front, so both loops can read X at any bar of the condition. A longer X is
    // accepted and its tail ignored.
    if (x.isList() && x.length() < qsizetype(len)) fail(QStringLiteral("VALUEWHEN: X is shorter than the condition"));
    if (x.isSeries() || x.isNumber() || x.isAbsent()) {
        const Series* xs = x.series();
        const Num fixed = numOf(x);
        SeriesPtr out = Series::make(len);
        Num carried;
        for (size_t i = 0; i < len; ++i) {
            // A true bar takes over whatever X holds there, replacing the older value. Condition
            // 0, 1, 0, 1 with X = 5, 6, 7, 8 carries 6, 6, 8 from bar 1 on, and bar 0 gets the
            // initial value.
            if (cs.num(i).truth()) carried = xs ? itemOf(*xs, i) : fixed;
            put(*out, i, carried);
        }
        return Value(std::move(out));
    }
    // Items of any kind (texts among them) are carried as they are.
    List out(len);
    Value carried;
    for (size_t i = 0; i < len; ++i) {
        if (cs.num(i).truth()) carried = x.isList() ? x.items()[i] : x;
        out[i] = carried;
    }
    return Value::list(std::move(out));
}

Value FormulaAlgorithm::ALL(const Value& x, const Value& n) const
{
    if (!n.isNumber()) fail(QStringLiteral("ALL: N must be a number"));
    if (!x.isList()) return Value(qint64(0));
    const SeriesView xs(x);
    const size_t len = xs.size();
    const double want = n.toReal() <= 0 ? 1 : n.toReal();
    // A window as long as the series or longer gives the single number 0 and not a series. Past
    // this line a window therefore fits with at least one bar to spare.
    if (want >= double(len)) return Value(qint64(0));
    const size_t p = size_t(std::max<qint64>(truncToCount(Value(want)), 1));
    // An item breaks the window when it equals 0; an empty item does not.
    std::vector<qint64> zeros(len + 1, 0);
    // zeros[i] counts the zeros before bar i, so each window costs one subtraction: for p = 3 at
    // bar 4, zeros[5] - zeros[2] covers bars 2 to 4. The bars before p - 1 have no full window and
    // keep 0.
    for (size_t i = 0; i < len; ++i) zeros[i + 1] = zeros[i] + (xs.has(i) && xs.num(i).isZero() ? 1 : 0);
    SeriesPtr out = Series::filled(len, Value(qint64(0)));
    for (size_t i = p - 1; i < len; ++i) out->setInt(i, zeros[i + 1] - zeros[i + 1 - p] == 0 ? 1 : 0);
    return Value(std::move(out));
}

Value FormulaAlgorithm::ANY(const Value& x, const Value& n) const
{
    if (!n.isNumber()) fail(QStringLiteral("ANY: N must be a number"));
    if (!x.isList()) return Value(qint64(0));
    const SeriesView xs(x);
    const size_t len = xs.size();
    const double want = n.toReal() <= 0 ? 1 : n.toReal();
    if (want >= double(len)) return Value(qint64(0));
    const size_t p = size_t(std::max<qint64>(truncToCount(Value(want)), 1));
    SeriesPtr out = Series::filled(len, Value(qint64(0)));
    // Scanning back from bar i, the first positive item answers; an empty item met before it fails.
    qint64 lastPositive = -1, lastEmpty = -1;
    for (size_t i = 0; i < len; ++i) {
        if (!xs.has(i)) lastEmpty = qint64(i);
        else if (xs.d(i) > 0) lastPositive = qint64(i);
        // Placed after the two positions are updated, so bars before the first full window are
        // still remembered when later windows look back at them.
        if (i + 1 < p) continue;
        const qint64 first = qint64(i + 1 - p);
        const bool found = lastPositive >= first;
        // An empty item matters only if the backward scan meets it before a positive one. In
        // window 3 to 5 with a positive at 4, an empty bar 3 is never reached, but an empty bar 5
        // fails. With no positive found, any empty item in the window fails.
        if (lastEmpty >= first && lastEmpty > (found ? lastPositive : first - 1))
            fail(QStringLiteral("ANY: an empty item inside the window"));
        out->setInt(i, found ? 1 : 0);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::BACKSET(const Value& x, const Value& n) const
{
    if (!x.isList()) fail(QStringLiteral("BACKSET: X must be a series"));
    const SeriesView xs(x);
    const size_t len = xs.size();
    if (len == 0) return Value(Series::make(0));
    // Each signal at bar j marks bars start … j; walking down from the newest bar, a bar is
    // marked when the lowest start of the signals at or after it reaches it.
    auto sweep = [&](Series& out, auto barsOf) {
        // Starts past the last bar, meaning that no signal reaches back yet. It only ever falls,
        // so one pass handles overlapping signals however long their counts are.
        qint64 reach = qint64(len);
        for (size_t j = len; j-- > 0;) {
            if (xs.num(j).truth()) {
                const qint64 bars = barsOf(j);
                // A signal at bar 10 with 3 bars starts at 10 - 3 + 1 = 8. The count is cut to j +
                // 1 first, so the start never drops below bar 0.
                if (bars > 0) reach = std::min(reach, qint64(j) - std::min(bars, qint64(j) + 1) + 1);
            }
            if (reach <= qint64(j)) out.setInt(j, 1);
        }
    };
    if (n.isList()) {
        const SeriesView ns(n);
        SeriesPtr out = Series::make(len);
        // With a per-bar N the result starts as a copy of X, so unmarked bars keep X's own items.
        // The sweep reads signals from X and writes to the copy, so fresh marks do not act as
        // signals.
        out->copyFrom(xs.series(), 0, 0, len);
        sweep(*out, [&](size_t j) -> qint64 {
            const Num c = ns.at(qint64(j));
            if (!c.present() || !(c.d() > 0)) return 0; // NaN and counts up to 0 mark nothing
            // Fractions round up here, so a count of 1.2 marks 2 bars. Large counts are replaced
            // before the conversion, because an infinite or huge double must not be cast to an
            // integer.
            return c.d() >= double(len) ? qint64(len) + 1 : qint64(std::ceil(c.d()));
        });
        return Value(std::move(out));
    }
    SeriesPtr out = Series::filled(len, Value(qint64(0)));
    const size_t f = xs.firstNumber();
    if (f >= len) return Value(std::move(out));
    if (!n.isNumber()) fail(QStringLiteral("BACKSET: N is neither a number nor a series"));
    // A fixed N is truncated, not rounded up, then held between 1 and the number of bars from the
    // first number on: length 10, first number at bar 4 and N = 20 give 6.
    const qint64 w = std::min(std::max<qint64>(clampCount(truncToCount(n), qint64(len) + 2), 1), qint64(len - f));
    sweep(*out, [w](size_t) { return w; });
    return Value(std::move(out));
}

} // namespace formulakit

// Counting and window tests (COUNT, EVERY, EXIST, EXISTR, LAST, UPNDAY, DOWNNDAY, NDAY)
// and bar distances (BARSLAST, BARSSINCE, BARSSINCEN, BARSCOUNT, BARSLASTCOUNT, BARSNEXT).
// Each has its own test of whether a bar holds; they differ on empty items, 0 and NaN.
#include "formulaalgorithm.h"

#include "formulaoption.h"
#include "seriesmath.h"

#include <cmath>
#include <cstring>

namespace formulakit {

using namespace seriesmath;

namespace {

// "True": not empty and not 0 (NaN holds).
bool isTrue(const SeriesView& xs, size_t i) { return xs.num(i).truth(); }
// "Positive": a number above 0.
bool isPositive(const SeriesView& xs, size_t i) { return xs.has(i) && xs.d(i) > 0; }

// prefix[i] = how many of the bars 0 … i - 1 hold by the test.
template <typename Test>
std::vector<qint64> prefixCounts(size_t len, Test holds)
{
    // One entry more than there are bars, so the count over bars a to b is prefix[b + 1] -
    // prefix[a] with no special case for a = 0.
    std::vector<qint64> prefix(len + 1, 0);
    for (size_t i = 0; i < len; ++i) prefix[i + 1] = prefix[i] + (holds(i) ? 1 : 0);
    return prefix;
}

} // namespace

// A period per bar is answered by prefix sums, since each window may have its own length. A single
// period slides one window over the series. Both count items that are present and not 0.
Value FormulaAlgorithm::COUNT(const Value& x, const Value& n) const
{
    const SeriesView xs = SeriesView::listOrText(x);
    const size_t len = xs.size();
    if (n.isList()) {
        // With a per-bar period, a series without any number gives a result of length 0, not a row
        // of zeros.
        if (xs.firstNumber() >= len) return Value(Series::make(0));
        const SeriesView ns(n);
        if (ns.size() > len) fail(QStringLiteral("COUNT: the per-bar period is longer than the series"));
        const std::vector<qint64> prefix = prefixCounts(len, [&xs](size_t i) { return isTrue(xs, i); });
        SeriesPtr out = Series::make(ns.size());
        for (size_t j = 0; j < ns.size(); ++j) {
            const Num d = ns.num(j);
            // A period of 0 counts nothing, in contrast to a fixed period below 1, which counts
            // every bar so far. TFILTER depends on this at the bar where BARSLAST is 0.
            if (d.present() && d.isZero()) {
                out->setInt(j, 0);
                continue;
            }
            // Bars j back to j - n + 1: floor(n) of them, all so far for an empty or negative n.
            double bars = !d.present() || d.d() < 0 ? double(j + 1) : std::floor(d.d());
            if (!(bars >= 0)) bars = 0; // NaN takes no bar
            // Compared as doubles before the cast, so an infinite or huge period never reaches
            // size_t. A period of 2.7 at bar 5 takes 2 bars, prefix[6] - prefix[4].
            const size_t taken = bars >= double(j + 1) ? j + 1 : size_t(bars);
            out->setInt(j, prefix[j + 1] - prefix[j + 1 - taken]);
        }
        return Value(std::move(out));
    }
    if (!n.isNumber()) fail(QStringLiteral("COUNT: the period is neither a number nor a series"));
    // A fractional period counts its whole bars; one below 1 counts every bar so far.
    qint64 p = n.toReal() < 1 ? qint64(len) : countOf(n, len);
    // The sliding loop steps back by p, so p must be at least 1 here. A count that comes out lower
    // falls back to the whole series.
    if (p < 1) p = qint64(len);
    const size_t f = xs.firstNumber();
    // Every item is an integer: 0 before the first number, the count from there on.
    SeriesPtr out = Series::make(len);
    // Tags and words are written in bulk, so both must be complete: all tags become Int here, the
    // words before f are zeroed next, and the two loops below fill the rest.
    if (len) std::memset(out->tags(), Series::Int, len);
    std::fill(out->words(), out->words() + f, quint64(0));
    // Each bar's truth once, straight from tag and word and without a branch (conditions
    // over bars flip unpredictably), then the window slides over those bytes.
    const quint8* tags = xs.series().tags();
    const quint64* words = xs.series().words();
    Scratch<quint8> truths(len);
    quint8* t = truths.data();
    for (size_t i = 0; i < len; ++i) {
        const quint64 w = words[i];
        // A real is 0 when every bit but the sign is clear; NaN holds.
        t[i] = quint8((tags[i] == Series::Int && w != 0) | (tags[i] == Series::Real && (w << 1) != 0));
    }
    quint64* ow = out->words();
    // Up to this bar the window is still growing and nothing drops out. It is cut to len when the
    // period is longer than what remains.
    const size_t window = std::min(len, f + size_t(p));
    qint64 s = 0;
    size_t i = f;
    for (; i < window; ++i) {
        s += t[i];
        ow[i] = quint64(s);
    }
    for (; i < len; ++i) {
        // Adds the new bar and drops the one that left: with p = 3 and f = 0, bar 3 adds t[3] and
        // removes t[0]. Since i starts at f + p, the index never goes below f.
        s += qint64(t[i]) - qint64(t[i - size_t(p)]);
        ow[i] = quint64(s);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::EVERY(const Value& x, const Value& n) const
{
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    // "Non-zero": an empty item holds.
    auto nonZero = [&xs](size_t i) { return !xs.has(i) || !xs.num(i).isZero(); };
    if (n.isNumber()) {
        // Written as a negated test so that NaN is caught along with periods below 1. The result
        // then stays empty on every bar.
        if (!(n.toReal() >= 1)) return Value(std::move(out));
        const qint64 want = countOf(n, len);
        qint64 run = 0;
        // Bars before the first number stay empty and do not count towards the run. In the per-bar
        // road below they do count as holding, because prefixCounts starts at bar 0.
        for (size_t i = xs.firstNumber(); i < len; ++i) {
            run = nonZero(i) ? run + 1 : 0;
            if (run == want) {
                out->setInt(i, 1);
                // Steps the run back by one so that the next holding bar reaches the target again.
                // With a period of 3 and four non-zero items the result is 0, 0, 1, 1.
                --run;
            } else {
                out->setInt(i, 0);
            }
        }
        return Value(std::move(out));
    }
    if (!n.isList()) return Value(std::move(out));
    const SeriesView ns(n);
    if (ns.size() > len) fail(QStringLiteral("EVERY: the per-bar period is longer than the series"));
    const std::vector<qint64> prefix = prefixCounts(len, nonZero);
    for (size_t i = 0; i < ns.size(); ++i) {
        const Num d = ns.num(i);
        // A bar without a positive period stays empty. A positive one whose whole count is below 1
        // gives 0 instead.
        if (!d.present() || d.isNaN() || !(d.d() > 0)) continue;
        const qint64 c = countOf(d.value(), len);
        if (c < 1) {
            out->setInt(i, 0);
            continue;
        }
        // A window reaching before bar 0 has fewer than c bars and so gives 0.
        const bool all = c <= qint64(i) + 1 && prefix[i + 1] - prefix[i + 1 - size_t(c)] == c;
        // A period of 2 at bar 4 holds when prefix[5] - prefix[3] equals 2, that is when bars 3
        // and 4 both hold.
        out->setInt(i, all ? 1 : 0);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::EXIST(const Value& x, const Value& n) const
{
    // A plain number gives a one-item series holding 0, whatever its value.
    if (x.isNumber()) return Value(Series::filled(1, Value(qint64(0))));
    const SeriesView xs = SeriesView::listOrText(x);
    const size_t len = xs.size();
    if (n.isNumber()) {
        const qint64 a = countOf(n, len);
        SeriesPtr out = Series::filled(len, Value(qint64(0)));
        qint64 last = -1;
        for (size_t i = 0; i < len; ++i) {
            if (isPositive(xs, i)) last = qint64(i);
            // Remembering only the latest positive bar is enough, because any older one leaves the
            // window sooner. With a = 3 and the last positive at bar 4, bars 4, 5 and 6 get 1.
            if (last >= 0 && qint64(i) - last < a) out->setInt(i, 1);
        }
        return Value(std::move(out));
    }
    if (!n.isList()) fail(QStringLiteral("EXIST: the period is neither a number nor a series"));
    if (len == 0) return Value(Series::make(0));
    const SeriesView ns(n);
    SeriesPtr out = Series::filled(len, Value(qint64(0)));
    qint64 last = -1;
    for (size_t i = 0; i < len; ++i) {
        if (isPositive(xs, i)) last = qint64(i);
        // Comes after last is updated, so a positive item on a bar without a period still counts
        // for later bars. The bar itself keeps 0.
        if (i >= ns.size() || !ns.has(i)) continue;
        const qint64 c = std::min<qint64>(countOf(ns.num(i).value(), len), qint64(i) + 1);
        if (c > 0 && last >= 0 && qint64(i) - last < c) out->setInt(i, 1);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::EXISTR(const Value& x, const Value& a, const Value& b) const
{
    if (!x.isList() && !x.isText()) fail(QStringLiteral("EXISTR: the series has no length"));
    const SeriesView xs = SeriesView::listOrText(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    if (!a.isNumber() || !b.isNumber()) fail(QStringLiteral("EXISTR: A and B must be numbers"));
    // A text passes the checks on A and B like a series but gives only empty items, as many as its
    // length.
    if (x.isText()) return Value(std::move(out));
    double from = a.toReal(), to = b.toReal();
    if (std::isnan(from) || std::isnan(to)) fail(QStringLiteral("EXISTR: NaN bounds"));
    if (from <= 0) from = double(len);
    if (to <= 0) to = 1;
    // The far offset A must not be below the near offset B. If it is, the whole result is left
    // empty.
    if (to > from) return Value(std::move(out));
    // Offsets trunc(A) down to B: the bars i - trunc(A) … i - ceil(B), counted by prefix sums.
    const std::vector<qint64> prefix = prefixCounts(len, [&xs](size_t i) { return xs.has(i) && !xs.num(i).isZero(); });
    // Both offsets are rounded inwards to whole bars inside the range. A = 2.5 and B = 2.2 give 2
    // and 3, so no whole offset lies between them and each bar is 0.
    const double farthest = std::trunc(from), nearest = std::ceil(to);
    for (size_t i = 0; i < len; ++i) {
        out->setInt(i, 0);
        if (double(i) < from || nearest > farthest) continue;
        // With A = 5 and B = 2 at bar 9, lo is 4 and hi is 7, and prefix[8] - prefix[4] counts
        // bars 4 to 7. The test above ensures that bar i has A bars before it, so lo is not
        // negative.
        const size_t lo = size_t(double(i) - farthest), hi = size_t(double(i) - nearest);
        if (prefix[hi + 1] - prefix[lo] > 0) out->setInt(i, 1);
    }
    return Value(std::move(out));
}

// Tells for each bar k whether a stretch that begins up to A bars back and ends B bars back is
// free of items at or below 0. The two look-up tables find the first offending bar at once, so no
// stretch is scanned item by item.
Value FormulaAlgorithm::LAST(const Value& x, const Value& a, const Value& b) const
{
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    const qint64 back = countOf(a, len), until = countOf(b, len);
    // The first true bar. Bars before it stay empty, and no stretch begins earlier than it.
    size_t s = 0;
    while (s < len && !isTrue(xs, s)) ++s;
    if (s >= len) return Value(std::move(out));
    // From each bar, the next bar that breaks a stretch (a number <= 0; NaN does not) and
    // the next empty one (a bar past the newest counts as empty).
    std::vector<size_t> nextBreak(len + 1, len + 1), nextEmpty(len + 1, len);
    // Runs from the newest bar down, because each entry falls back on the one after it. The end
    // value for empties, len, is lower than the one for breaks, len + 1, so running off the series
    // counts as meeting an empty item.
    for (size_t j = len; j-- > 0;) {
        nextBreak[j] = xs.has(j) && xs.d(j) <= 0 ? j : nextBreak[j + 1];
        nextEmpty[j] = !xs.has(j) ? j : nextEmpty[j + 1];
    }
    for (size_t k = s; k < len; ++k) {
        // A count of 0 for A means back to the first true bar. Otherwise the start is A bars back,
        // but not before that bar.
        const qint64 start = back == 0 ? qint64(s) : std::max<qint64>(qint64(s), qint64(k) - back);
        const qint64 end = qint64(k) - until;
        // The stretch holds no bars, and nothing can break it, so the answer is 1. With the first
        // true bar at 3 and B = 1, bar 3 gets start 3 and end 2.
        if (start > end) {
            out->setInt(k, 1);
            continue;
        }
        const size_t st = size_t(start);
        const size_t brk = nextBreak[std::min(st, len)];
        const size_t gap = nextEmpty[std::min(st, len)];
        const size_t first = std::min(brk, gap);
        if (qint64(first) > end) {
            out->setInt(k, 1);
            continue;
        }
        // Whichever comes first decides. An item at or below 0 settles the answer as 0 even if an
        // empty one follows, while an empty item met first fails.
        if (gap < brk) fail(QStringLiteral("LAST: an empty item inside the stretch"));
        out->setInt(k, 0);
    }
    return Value(std::move(out));
}

// Counts how many bars in a row rose or fell strictly and marks those where the count reaches M.
// An equal pair, a NaN or an empty item ends the run.
Value FormulaAlgorithm::nDay(const Value& x, const Value& m, bool up) const
{
    if (!x.isList() && !x.isText()) fail(QStringLiteral("UPNDAY/DOWNNDAY: the series has no length"));
    if (!m.isNumber()) fail(QStringLiteral("UPNDAY/DOWNNDAY: M must be a number"));
    const SeriesView xs = SeriesView::listOrText(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    const double want = m.toReal();
    // Rejects NaN, M below 1 and M above the length, leaving all items empty. It also ensures that
    // bar 0 exists for the write that follows.
    if (!(want >= 1) || want > double(len)) return Value(std::move(out));
    out->setInt(0, 0);
    double run = 0;
    for (size_t i = 1; i < len; ++i) {
        out->setInt(i, 0);
        if (!xs.has(i) || !xs.has(i - 1)) {
            run = 0;
        } else {
            const bool moved = up ? greater(xs.num(i), xs.num(i - 1)) : less(xs.num(i), xs.num(i - 1));
            run = moved ? run + 1 : 0;
        }
        if (run == want) {
            out->setInt(i, 1);
            // Holds the run just below the target so that a longer run marks each further bar: M =
            // 2 over items 1, 2, 3, 4 gives 0, 0, 1, 1. The run is a whole number, so a fractional
            // M is never matched.
            --run;
        }
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::UPNDAY(const Value& x, const Value& m) const { return nDay(x, m, true); }
Value FormulaAlgorithm::DOWNNDAY(const Value& x, const Value& m) const { return nDay(x, m, false); }

// Marks bars where X has been above Y for N bars in a row. Either side may be a plain number, used
// on every bar, but at least one must be a list.
Value FormulaAlgorithm::NDAY(const Value& x, const Value& y, const Value& n) const
{
    if (!n.isNumber()) fail(QStringLiteral("NDAY: N must be a number"));
    const double want = n.toReal();
    if (!(want >= 1)) return Value(Series::make(0));
    if (x.isAbsent() || y.isAbsent() || (!x.isList() && !y.isList())) return Value(Series::make(0));
    const bool xSeries = x.isList(), ySeries = y.isList();
    if ((!xSeries && !x.isNumber()) || (!ySeries && !y.isNumber())) return Value(Series::make(0));
    std::optional<SeriesView> xs, ys;
    if (xSeries) xs.emplace(x);
    if (ySeries) ys.emplace(y);
    const size_t lx = xs ? xs->size() : 0, ly = ys ? ys->size() : 0;
    // N must be smaller than the length of each series involved. N equal to the length already
    // gives a result of length 0, where UPNDAY still accepts it.
    if (xs && ys && (want >= double(lx) || want >= double(ly))) return Value(Series::make(0));
    if (xs && !ys && want >= double(lx)) return Value(Series::make(0));
    if (!xs && ys && want >= double(ly)) return Value(Series::make(0));
    // The result has X's length when X is a series, so a shorter Y is allowed and a longer one is
    // not.
    if (xs && ys && ly > lx) fail(QStringLiteral("NDAY: Y is longer than X"));
    const size_t len = xs ? lx : ly;
    const Num xn = numOf(x), yn = numOf(y);
    SeriesPtr out = Series::make(len);
    double run = 0;
    for (size_t i = 0; i < len; ++i) {
        out->setInt(i, 0);
        if (xs && ys && i >= ly) continue; // past the shorter series: the run holds
        const Num a = xs ? xs->num(i) : xn, b = ys ? ys->num(i) : yn;
        // An empty item on either side ends the run without failing.
        if (!a.present() || !b.present()) run = 0;
        else run = greater(a, b) ? run + 1 : 0;
        if (run == want) {
            out->setInt(i, 1);
            --run;
        }
    }
    return Value(std::move(out));
}

// ---- bar distances -------------------------------------------------------------------

Value FormulaAlgorithm::BARSLAST(const Value& x) const
{
    const SeriesView xs(x);
    SeriesPtr out = Series::make(xs.size());
    // -1 means no positive item yet, and such bars stay empty. Items 0, 1, 0, 0, 1 give 0 at bar
    // 1, then 1, 2 and 0 again. An empty item is just not positive, so the distance grows across
    // it.
    qint64 d = -1;
    for (size_t i = 0; i < xs.size(); ++i) {
        if (isPositive(xs, i)) d = 0;
        else if (d >= 0) ++d;
        if (d >= 0) out->setInt(i, d);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::BARSSINCE(const Value& x) const
{
    const SeriesView xs(x);
    SeriesPtr out = Series::make(xs.size());
    qint64 d = -1;
    for (size_t i = 0; i < xs.size(); ++i) {
        // Tested before the item, so once counting starts no later signal resets it: items 0, 1,
        // 0, 1 give 0, 1, 2 from bar 1 on. Its start test also differs from BARSLAST, as a
        // negative item or NaN is enough.
        if (d >= 0) ++d;
        else if (isTrue(xs, i)) d = 0;
        if (d >= 0) out->setInt(i, d);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::BARSCOUNT(const Value& x) const
{
    const SeriesView xs(x);
    SeriesPtr out = Series::make(xs.size());
    // The first number gets 0 and each later bar one more, including bars whose own item is empty.
    // Earlier bars stay empty.
    for (size_t i = xs.firstNumber(), d = 0; i < xs.size(); ++i, ++d) out->setInt(i, qint64(d));
    return Value(std::move(out));
}

Value FormulaAlgorithm::BARSLASTCOUNT(const Value& x) const
{
    if (!x.isList()) return Value(qint64(FormulaUtil::jsIsTrue(x) ? 1 : 0));
    // A list that is not a number series is tested item by item on its own values. The view then
    // serves only for the length.
    const List* items = x.isSeries() ? nullptr : &x.items();
    const SeriesView xs(x);
    SeriesPtr out = Series::make(xs.size());
    qint64 run = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        const bool holds = items ? FormulaUtil::jsIsTrue((*items)[i]) : isTrue(xs, i);
        run = holds ? run + 1 : 0;
        out->setInt(i, run);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::BARSNEXT(const Value& x) const
{
    if (!x.isList()) return Value(qint64(0));
    const SeriesView xs(x);
    SeriesPtr out = Series::make(xs.size());
    qint64 next = -1;
    // Goes from the newest bar to the oldest, so next is the nearest positive bar at or after i.
    // Items 0, 1, 0, 0, 1, 0 give 1, 0, 2, 1, 0, and the last bar stays empty because nothing
    // follows it.
    for (size_t i = xs.size(); i-- > 0;) {
        if (isPositive(xs, i)) next = qint64(i);
        if (next >= 0) out->setInt(i, next - qint64(i));
    }
    return Value(std::move(out));
}

// Gives the distance to the earliest non-zero item in the last N bars. The distance of the
// previous bar is carried on while it still fits the window, and the look-up tables are used only
// once that item has dropped out.
Value FormulaAlgorithm::BARSSINCEN(const Value& x, const Value& n) const
{
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    for (size_t i = 0; i < len; ++i)
        if (xs.has(i) && !xs.isInt(i)) return Value(std::move(out)); // not a series of integers
    qint64 w = countOf(n, len);
    if (w < 1) w = qint64(len);
    const size_t f = xs.firstNumber();
    if (f >= len) return Value(std::move(out));
    // The first bar that has both a full window and a number at or before it: N = 5 with the first
    // number at bar 0 gives bar 4.
    const size_t s = std::max<size_t>(size_t(w - 1), f);
    // A window longer than the series ends past it: no bar has w bars before it.
    if (s >= len) return Value(std::move(out));
    // A starting value that the loop meets at once: since bar s - 1 is empty, a non-zero item at s
    // replaces it with 0, and a zero leaves it as it is.
    out->setInt(s, qint64(s - f));
    // The next non-zero item and the next empty one from each bar, so that a rescan of the
    // window costs one look-up.
    std::vector<size_t> nextSignal(len + 1, len), nextEmpty(len + 1, len);
    for (size_t j = len; j-- > 0;) {
        nextSignal[j] = xs.has(j) && !xs.num(j).isZero() ? j : nextSignal[j + 1];
        nextEmpty[j] = !xs.has(j) ? j : nextEmpty[j + 1];
    }
    const size_t span = size_t(w);
    for (size_t i = s; i < len; ++i) {
        // Happens when the window is one bar and the series starts with a number. It must come
        // before the read of bar i - 1, which would wrap around.
        if (i == 0) fail(QStringLiteral("BARSSINCEN: no bar before the first"));
        // No signal is being tracked, so only this bar's own item can start a new distance.
        if (!out->present(i - 1)) {
            if (!xs.has(i)) fail(QStringLiteral("BARSSINCEN: an empty item"));
            if (!xs.num(i).isZero()) out->setInt(i, 0);
            continue;
        }
        const qint64 p = out->integer(i - 1);
        // The tracked signal is still inside the window, so the distance grows by one and this
        // bar's item is not looked at. A newer signal does not shorten it.
        if (p + 1 < qint64(span)) {
            out->setInt(i, p + 1);
            continue;
        }
        // The tracked signal has just left, so the search restarts at the oldest bar of the
        // window. With N = 3 and signals at bars 2 and 3, bars 2 to 4 give 0, 1, 2. Bar 5 then
        // searches from bar 3, finds the signal there and gives 2.
        const size_t from = i + 1 - span;
        const size_t signal = nextSignal[from];
        // An empty item fails only if it lies before the signal found or, with no signal in the
        // window, at any bar up to i. Empty items behind that signal are ignored.
        if (nextEmpty[from] <= std::min(signal, i)) fail(QStringLiteral("BARSSINCEN: an empty item inside the window"));
        if (signal <= i) out->setInt(i, qint64(i - signal));
    }
    return Value(std::move(out));
}

} // namespace formulakit

// Window extremes and their positions (HHV, LLV, HV, LV, HHVBARS, LLVBARS, HHBARPOS,
// LLBARPOS), ranks and ordered picks of the current value (HOD, LOD, FINDHIGH, FINDLOW,
// FINDHIGHBARS, FINDLOWBARS) and how far back it stays the extreme (TOPRANGE, LOWRANGE).
#include "formulaalgorithm.h"

#include "seriesmath.h"

#include <algorithm>
#include <cmath>

namespace formulakit {

using namespace seriesmath;

namespace {

// `a` beats `b` as the window's extreme: strictly higher (lower); NaN beats nothing.
bool beats(const Num& a, const Num& b, bool high) { return high ? greater(a, b) : less(a, b); }

// What the items from `from` on hold, read in one pass: an empty item (the walk stops
// there), a NaN, and whether every item is a real (a bar column, read as plain doubles).
struct ItemScan {
    bool gap = false;
    bool nan = false;
    bool allReal = true;
};

ItemScan scanFrom(const SeriesView& xs, size_t from)
{
    const Series& s = xs.series();
    const quint8* tags = s.tags();
    const quint64* words = s.words();
    ItemScan r;
    bool nan = false;
    for (size_t i = from, n = s.size(); i < n; ++i) {
        const quint8 t = tags[i];
        if (t == Series::Real) {
            nan |= std::isnan(std::bit_cast<double>(words[i]));
            continue;
        }
        r.allReal = false;
        if (t == Series::Absent) {
            r.gap = true;
            break;
        }
    }
    r.nan = nan;
    return r;
}

// The gap rule of the windows: from the first number on, every item holds one.
void requireNoGap(const ItemScan& scan, const char* name)
{
    if (scan.gap) fail(QString::fromLatin1(name) + QStringLiteral(": an empty item after the first value"));
}

// For every bar k >= f, the latest bar holding the extreme of the window of p bars ending
// at k (of bars f … k while that is shorter), given to report(k, m). The bars hold numbers
// and no NaN, so the extreme is well defined; a monotonic queue keeps each bar once.
// `allReal`: every bar from f holds a real (scanFrom), so the words are read as doubles.
template <typename Report>
void slidingArgExtreme(const SeriesView& xs, size_t f, size_t p, bool high, bool allReal, Report report)
{
    const size_t len = xs.size();
    Scratch<size_t> scratch(len - f);
    // Through a plain pointer: the stores into the queue could otherwise alias its own.
    size_t* queue = scratch.data();
    size_t head = 0, tail = 0;
    if (allReal) {
        const quint64* w = xs.series().words();
        auto at = [w](size_t i) { return std::bit_cast<double>(w[i]); };
        for (size_t k = f; k < len; ++k) {
            const double v = at(k);
            if (high) {
                while (tail > head && at(queue[tail - 1]) <= v) --tail;
            } else {
                while (tail > head && at(queue[tail - 1]) >= v) --tail;
            }
            queue[tail++] = k;
            if (k >= p && queue[head] + p <= k) ++head;
            report(k, queue[head]);
        }
        return;
    }
    for (size_t k = f; k < len; ++k) {
        const Num v = xs.num(k);
        while (tail > head && !beats(xs.num(queue[tail - 1]), v, high)) --tail;
        queue[tail++] = k;
        if (k >= p && queue[head] + p <= k) ++head;
        report(k, queue[head]);
    }
}

} // namespace

Value FormulaAlgorithm::windowExtreme(const Value& x, const Value& n, bool high) const
{
    const SeriesView xs(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    if (n.isList()) {
        const SeriesView ns(n);
        Num prefix; // the extreme of bars 0 … i, for bars whose window is all bars so far
        auto fold = [high](Num cur, const Num& v) {
            if (!v.present()) return cur;
            return !cur.present() || beats(v, cur, high) ? v : cur;
        };
        for (size_t i = 0; i < len; ++i) {
            prefix = fold(prefix, xs.num(i));
            if (i >= ns.size()) continue;
            const Num d = ns.num(i);
            Num cur;
            if (d.present() && d.d() > 0 && d.d() <= double(i)) {
                // bars i - d … i: the current bar and the d bars before it
                for (size_t j = i - size_t(d.d()); j <= i; ++j) cur = fold(cur, xs.num(j));
            } else {
                cur = prefix;
            }
            if (cur.present()) out->setReal(i, cur.d());
        }
        return Value(std::move(out));
    }
    const char* name = high ? "HHV" : "LLV";
    qint64 p = 0;
    if (n.isText()) {
        bool ok = false;
        p = n.text().trimmed().toLongLong(&ok);
        if (!ok) fail(QString::fromLatin1(name) + QStringLiteral(": the period is not a whole number"));
    } else if (n.isNumber()) {
        if (n.isNaN()) fail(QString::fromLatin1(name) + QStringLiteral(": the period is NaN"));
        // A fractional period counts its whole bars, and one of less than a bar is one bar.
        p = n.toReal() > 0 ? std::max<qint64>(countOf(n, len), 1) : 0;
    } else {
        fail(QString::fromLatin1(name) + QStringLiteral(": the period is neither a number nor a series"));
    }
    if (p <= 0 || p > qint64(len)) p = qint64(len);
    const size_t f = xs.firstNumber();
    if (f >= len) return Value(std::move(out));
    const ItemScan scan = scanFrom(xs, f);
    requireNoGap(scan, name);
    const size_t w = size_t(p);
    if (!scan.nan) {
        Series& o = *out;
        slidingArgExtreme(xs, f, w, high, scan.allReal, [&](size_t k, size_t m) { o.setReal(k, xs.d(m)); });
        return Value(std::move(out));
    }
    // With NaN the answer depends on the walk itself: keep the bar of the current extreme
    // and rescan only when it leaves the window. "Holds" is X[k] >= X[m] (<= for lows).
    auto takes = [&](size_t k, size_t m) { return !beats(xs.num(m), xs.num(k), high) && !xs.num(k).isNaN() && !xs.num(m).isNaN(); };
    auto stays = [&](size_t k, size_t m) { return beats(xs.num(m), xs.num(k), high); };
    size_t m = f;
    out->setReal(f, xs.d(f));
    for (size_t k = f + 1; k + 2 <= f + w && k < len; ++k) {
        if (takes(k, m)) m = k;
        out->setReal(k, xs.d(m));
    }
    for (size_t k = w <= 2 ? f + 1 : f + w - 1; k < len; ++k) {
        if (k - m < w) {
            if (!stays(k, m)) m = k;
        } else {
            m = k + 1 - w;
            for (size_t b = k + 1 - w; b <= k; ++b)
                if (!stays(b, m)) m = b;
        }
        out->setReal(k, xs.d(m));
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::HHV(const Value& x, const Value& n) const { return windowExtreme(x, n, true); }
Value FormulaAlgorithm::LLV(const Value& x, const Value& n) const { return windowExtreme(x, n, false); }
Value FormulaAlgorithm::HV(const Value& x, const Value& n) const { return REF(HHV(x, n), Value(qint64(1))); }
Value FormulaAlgorithm::LV(const Value& x, const Value& n) const { return REF(LLV(x, n), Value(qint64(1))); }

Value FormulaAlgorithm::extremeBars(const Value& x, const Value& n, bool high) const
{
    const char* name = high ? "HHVBARS" : "LLVBARS";
    if (!x.isList() || x.length() == 0) return Value(Series::make(0));
    const SeriesView xs(x);
    const size_t len = xs.size();
    // X[j] moves the extreme's bar to j: >= for highs, <= for lows (equal: the later bar).
    auto takes = [&](size_t j, size_t m) {
        const Num a = xs.num(j), b = xs.num(m);
        bool u = false;
        const int c = cmpNum(a, b, u);
        return !u && (high ? c >= 0 : c <= 0);
    };
    if (n.isList()) {
        const SeriesView ns(n);
        SeriesPtr out = Series::make(ns.size());
        for (size_t i = 0; i < ns.size(); ++i) {
            if (!ns.has(i)) continue;
            const qint64 back = countOf(ns.num(i).value(), len);
            if (back < 0) continue;
            const size_t from = qint64(i) > back ? i - size_t(back) : 0;
            const size_t to = std::min(i, len - 1);
            size_t j = from;
            while (j <= to && !xs.has(j)) ++j;
            if (j > to) continue;
            size_t m = j;
            for (++j; j <= to; ++j) {
                if (!xs.has(j)) fail(QString::fromLatin1(name) + QStringLiteral(": an empty item inside a window"));
                if (takes(j, m)) m = j;
            }
            out->setInt(i, qint64(i - m));
        }
        return Value(std::move(out));
    }
    if (!n.isNumber()) fail(QString::fromLatin1(name) + QStringLiteral(": the period is neither a number nor a series"));
    qint64 p = countOf(n, len);
    if (p < 1) p = qint64(len);
    // Highs start empty, lows at the integer 0.
    auto fresh = [high, len] { return high ? Series::make(len) : Series::filled(len, Value(qint64(0))); };
    const size_t f = xs.firstNumber();
    if (f >= len) return Value(fresh());
    const ItemScan scan = scanFrom(xs, f);
    requireNoGap(scan, name);
    if (!scan.nan) {
        // Highs leave the first p + 1 bars from f empty unless the period spans the whole
        // series (and all of them beyond it); lows give every bar from f its distance, so
        // only the bars before f take the 0.
        SeriesPtr out = Series::make(len);
        if (high && p > qint64(len)) return Value(std::move(out));
        quint64* ow = out->words();
        quint8* ot = out->tags();
        if (!high)
            for (size_t k = 0; k < f; ++k) out->setInt(k, 0);
        const bool whole = p == qint64(len);
        slidingArgExtreme(xs, f, size_t(std::min<qint64>(p, qint64(len))), high, scan.allReal, [&](size_t k, size_t m) {
            if (high && (k == f || (!whole && k < f + size_t(p) + 1))) return;
            ow[k] = quint64(qint64(k - m));
            ot[k] = Series::Int;
        });
        return Value(std::move(out));
    }
    SeriesPtr out = fresh();
    const size_t w = size_t(std::min<qint64>(p, qint64(len) + 1));
    size_t m = f;
    size_t k = f + 1;
    if (high) {
        for (; k < len && k <= f + w; ++k) {
            if (takes(k, m)) m = k;
            if (qint64(w) == qint64(len)) out->setInt(k, qint64(k - m));
        }
    } else {
        // Falling strictly: the newest bar is the lowest; the phase ends at a rise or an equal value.
        while (k < len && k <= f + w && !takes(k - 1, k)) ++k;
        m = k - 1;
    }
    for (; k < len; ++k) {
        if (k - m < w) {
            if (takes(k, m)) m = k;
        } else {
            m = k + 1 - w;
            for (size_t l = k + 1 - w; l <= k; ++l)
                if (takes(l, m)) m = l;
        }
        out->setInt(k, qint64(k - m));
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::HHVBARS(const Value& x, const Value& n) const { return extremeBars(x, n, true); }
Value FormulaAlgorithm::LLVBARS(const Value& x, const Value& n) const { return extremeBars(x, n, false); }

Value FormulaAlgorithm::barPosition(const Value& c, const Value& x, const Value& n, bool high) const
{
    const SeriesView cs(c), xs(x);
    if (cs.size() != xs.size()) return Value(Series::make(0));
    const size_t len = xs.size();
    SeriesPtr out = Series::filled(len, Value(0.0));
    if (!n.isNumber() && !n.isList()) return Value(std::move(out));
    std::vector<double> d(len, 0.0);
    for (size_t i = 0; i < len; ++i)
        if (xs.has(i)) d[i] = xs.d(i);
    std::optional<SeriesView> ns;
    if (n.isList()) ns.emplace(n);
    const qint64 fixed = ns ? 0 : countOf(n, len);
    for (size_t i = 0; i < len; ++i) {
        if (!cs.has(i) || cs.d(i) != 1) continue;
        qint64 count = fixed;
        if (ns) {
            const Num v = ns->at(qint64(i));
            count = v.present() ? countOf(v.value(), len) : 0;
        }
        const qint64 p = high ? getHighstIndex(count, qint64(i), d) : getLowestIndex(count, qint64(i), d);
        out->setReal(size_t(p), 1.0);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::HHBARPOS(const Value& c, const Value& x, const Value& n) const { return barPosition(c, x, n, true); }
Value FormulaAlgorithm::LLBARPOS(const Value& c, const Value& x, const Value& n) const { return barPosition(c, x, n, false); }

// ---- ranks ---------------------------------------------------------------------------

namespace {

// Counts of values by rank, for "how many values in the window lie above (below) v".
class RankCounts {
public:
    explicit RankCounts(size_t ranks) : m_tree(ranks + 1, 0) {}
    void add(size_t rank, int d)
    {
        m_total += d;
        for (size_t i = rank + 1; i < m_tree.size(); i += i & (~i + 1)) m_tree[i] += d;
    }
    // Values of rank <= r.
    [[nodiscard]] qint64 upTo(size_t r) const
    {
        qint64 s = 0;
        for (size_t i = r + 1; i > 0; i -= i & (~i + 1)) s += m_tree[i];
        return s;
    }
    [[nodiscard]] qint64 total() const { return m_total; }

private:
    std::vector<qint64> m_tree;
    qint64 m_total = 0;
};

} // namespace

Value FormulaAlgorithm::rank(const Value& x, const Value& n, bool high) const
{
    if (x.isNumber()) return Value(qint64(1));
    const SeriesView xs = SeriesView::listOrText(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    // Bar j raises the rank of bar i when X[j] > X[i] (< for LOD); NaN raises nothing.
    auto raises = [&](size_t j, size_t i) { return xs.has(j) && beats(xs.num(j), xs.num(i), high); };
    if (n.isList()) {
        if (!isNumberList(n)) fail(QStringLiteral("HOD/LOD: a period that is neither a number nor empty"));
        const SeriesView ns(n);
        for (size_t i = 0; i < len; ++i) {
            if (!xs.has(i)) continue;
            const Num d = ns.at(qint64(i));
            const qint64 c = d.present() ? countOf(d.value(), len) : qint64(i);
            qint64 r = 1;
            for (qint64 visited = 0, j = qint64(i) - 1; j >= 0 && visited < c - 1; --j, ++visited)
                if (raises(size_t(j), i)) ++r;
            out->setInt(i, r);
        }
        return Value(std::move(out));
    }
    if (!n.isNumber()) fail(QStringLiteral("HOD/LOD: the period is neither a number nor a series"));
    const bool sinceStart = !(n.toReal() > 0); // c = i: bars 1 … i - 1
    const qint64 c = sinceStart ? 0 : countOf(n, len);
    // The values by rank, equal values sharing one.
    std::vector<size_t> order;
    for (size_t i = 0; i < len; ++i)
        if (xs.has(i) && !xs.num(i).isNaN()) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(xs.num(a), xs.num(b)); });
    std::vector<size_t> rankOf(len, 0);
    size_t ranks = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && less(xs.num(order[k - 1]), xs.num(order[k]))) ++ranks;
        rankOf[order[k]] = ranks;
    }
    RankCounts counts(order.empty() ? 0 : ranks + 1);
    auto counted = [&](size_t j) { return xs.has(j) && !xs.num(j).isNaN(); };
    for (size_t i = 0; i < len; ++i) {
        // The window before bar i: bars i - c + 1 … i - 1, or 1 … i - 1 since the start.
        if (i >= 1 && counted(i - 1) && (sinceStart ? i - 1 >= 1 : c >= 2)) counts.add(rankOf[i - 1], 1);
        if (!sinceStart && qint64(i) >= c && c >= 2 && counted(i - size_t(c))) counts.add(rankOf[i - size_t(c)], -1);
        if (!xs.has(i)) continue;
        if (xs.num(i).isNaN()) {
            out->setInt(i, 1);
            continue;
        }
        const size_t r = rankOf[i];
        const qint64 beyond = high ? counts.total() - counts.upTo(r) : (r == 0 ? 0 : counts.upTo(r - 1));
        out->setInt(i, 1 + beyond);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::HOD(const Value& x, const Value& n) const { return rank(x, n, true); }
Value FormulaAlgorithm::LOD(const Value& x, const Value& n) const { return rank(x, n, false); }

Value FormulaAlgorithm::findPick(const Value& x, const Value& n, const Value& m, const Value& t, bool high,
                                 bool bars) const
{
    if (!n.isNumber() || !m.isNumber() || !t.isNumber()) fail(QStringLiteral("FIND: N, M and T must be numbers"));
    if (x.isNumber()) {
        if (!bars) return x;
        return arithNum(Arith::Sub, arithNum(Arith::Sub, numOf(m), numOf(n)), numOf(t)).value();
    }
    const SeriesView xs = SeriesView::listOrText(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::make(len);
    const Num first = numOf(n);
    // The value pair reads M as the end offset, the offset pair as a count.
    const double end = bars ? first.d() + m.toReal() : m.toReal();
    struct Candidate {
        Num value;
        Num period;
    };
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < len; ++i) {
        candidates.clear();
        Num o = first;
        for (; o.d() < end; o = arithNum(Arith::Add, o, intNum(1))) {
            const double b = std::trunc(double(i) - o.d());
            if (!(b >= 0)) break;
            if (b >= double(len)) fail(QStringLiteral("FIND: a stretch past the newest bar"));
            if (xs.has(size_t(b))) candidates.push_back({xs.num(size_t(b)), o});
        }
        if (candidates.empty()) continue;
        // Highest (lowest) first, equal values in the order collected; NaN after the numbers.
        std::stable_sort(candidates.begin(), candidates.end(), [high](const Candidate& a, const Candidate& b) {
            if (a.value.isNaN() || b.value.isNaN()) return !a.value.isNaN() && b.value.isNaN();
            return high ? greater(a.value, b.value) : less(a.value, b.value);
        });
        double pick = t.toReal() - 1;
        if (pick < 0) pick = 0;
        else if (pick >= double(candidates.size())) pick = double(candidates.size() - 1);
        const qint64 at = truncToCount(Value(pick));
        const Candidate& chosen = candidates[size_t(at)];
        put(*out, i, bars ? chosen.period : chosen.value);
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::FINDHIGH(const Value& x, const Value& n, const Value& m, const Value& t) const
{
    return findPick(x, n, m, t, true, false);
}
Value FormulaAlgorithm::FINDLOW(const Value& x, const Value& n, const Value& m, const Value& t) const
{
    return findPick(x, n, m, t, false, false);
}
Value FormulaAlgorithm::FINDHIGHBARS(const Value& x, const Value& n, const Value& m, const Value& t) const
{
    return findPick(x, n, m, t, true, true);
}
Value FormulaAlgorithm::FINDLOWBARS(const Value& x, const Value& n, const Value& m, const Value& t) const
{
    return findPick(x, n, m, t, false, true);
}

Value FormulaAlgorithm::rangeOf(const Value& x, bool high) const
{
    if (x.isNumber()) return Value(qint64(0));
    const SeriesView xs = SeriesView::listOrText(x);
    const size_t len = xs.size();
    SeriesPtr out = Series::filled(len, Value(qint64(0)));
    // The previous bar beyond the current value, from a stack of bars whose values fall
    // (rise) strictly; counting back over an empty item before reaching it fails.
    std::vector<size_t> stack;
    qint64 lastEmpty = -1;
    for (size_t i = 0; i < len; ++i) {
        if (!xs.has(i)) {
            lastEmpty = qint64(i);
            continue;
        }
        const Num v = xs.num(i);
        qint64 p = -1;
        if (!v.isNaN()) {
            while (!stack.empty() && !beats(xs.num(stack.back()), v, high)) stack.pop_back();
            if (!stack.empty()) p = qint64(stack.back());
            stack.push_back(i);
        }
        if (lastEmpty > p) fail(QStringLiteral("TOPRANGE/LOWRANGE: an empty item while counting back"));
        out->setInt(i, p >= 0 ? qint64(i) - p - 1 : qint64(i));
    }
    return Value(std::move(out));
}

Value FormulaAlgorithm::TOPRANGE(const Value& x) const { return rangeOf(x, true); }
Value FormulaAlgorithm::LOWRANGE(const Value& x) const { return rangeOf(x, false); }

} // namespace formulakit

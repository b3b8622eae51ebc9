/*
 * Computes MACD, KDJ, RSI and a session's volume-weighted average price over candle lists held
 * newest first, and writes the results into the bars. A full run walks from the oldest usable bar
 * to index 0, because each value builds on the one of the bar before it. For live ticks there are
 * short paths that step the newest bar alone, from the previous bar's slots or from a tail saved
 * by the full run. The RSI and average price ones return false when the tail no longer matches the
 * bars, and the full run is then needed to renew it. The time helpers at the end find a session's
 * open and the start of a bar's period.
 */
#include "candlegraph/core/builtinindicators.h"

#include "corekit/exactdivision.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace candlegraph::builtin {
namespace {

// What one bar hands to the next. dif and macd are left out because they follow from these three.
struct MacdStep {
    double fast, slow, dea;
};

// One bar's step; answers the step the next bar starts from. The three averages travel in
// registers, not through the previous bar's slots.
MacdStep macdAt(CandleMo& bar, double close, MacdStep prev, double f, double s, double g)
{
    // The weights (f - 1) / (f + 1) and 2 / (f + 1) add up to 1. With f = 3, a previous average of
    // 10 and a close of 14 give 10 * 2 / 4 + 14 * 2 / 4 = 12.
    const double fast = prev.fast * (f - 1) / (f + 1) + close * 2 / (f + 1);
    const double slow = prev.slow * (s - 1) / (s + 1) + close * 2 / (s + 1);
    const double dif = fast - slow;
    const double dea = prev.dea * (g - 1) / (g + 1) + dif * 2 / (g + 1);
    bar.emaFast = fast;
    bar.emaSlow = slow;
    bar.dif = dif;
    bar.dea = dea;
    bar.macd = (dif - dea) * 2;
    return {fast, slow, dea};
}

#if COREKIT_EXACT_DIVISION
using corekit::exactQuotient;
using corekit::held;

// macdAt's steps over bars from..0 (newest last), every quotient a multiply-add that rounds as
// the division does: the three averages' chains lose their division, and the values stay
// macdAt's to the bit.
[[gnu::target("fma")]] MacdStep macdRun(const CandlePtr* bar, size_t from, const std::vector<double>* close, size_t L,
                                        MacdStep step, double f, double s, double g)
{
    const double fk = f - 1, sk = s - 1, gk = g - 1;
    const corekit::ExactDivisor fq = corekit::exactDivisor(f + 1), sq = corekit::exactDivisor(s + 1),
                                gq = corekit::exactDivisor(g + 1);
    for (size_t i = from; i-- > 0;) {
        CandleMo& b = *bar[i];
        // The column runs oldest first while the bars run newest first, so bar i pairs with L - 1
        // - i: with L = 5, bar 0 takes close[4]. Without a column the bar's own close is read.
        const double c = close ? (*close)[L - 1 - i] : b.close;
        const double c2 = held(c * 2);
        // The product is formed before the quotient, as in macdAt. Dividing first would round
        // differently, and the two paths would no longer agree to the bit.
        const double fast = exactQuotient(held(step.fast * fk), fq) + exactQuotient(c2, fq);
        const double slow = exactQuotient(held(step.slow * sk), sq) + exactQuotient(c2, sq);
        const double dif = fast - slow;
        const double dea = exactQuotient(held(step.dea * gk), gq) + exactQuotient(held(dif * 2), gq);
        b.emaFast = fast;
        b.emaSlow = slow;
        b.dif = dif;
        b.dea = dea;
        b.macd = held((dif - dea) * 2);
        step = {fast, slow, dea};
    }
    return step;
}
#endif

// The five lines' values of one bar, at `at` of each line.
void putLines(double* const* out, size_t at, double fast, double slow, double dif, double dea, double macd)
{
    // The order of the lines is fixed for whoever passes `out`: fast, slow, dif, dea, macd.
    out[0][at] = fast;
    out[1][at] = slow;
    out[2][at] = dif;
    out[3][at] = dea;
    out[4][at] = macd;
}

// macdAt's steps over closes j0..j1-1 into the lines.
MacdStep macdBlock(const double* close, size_t j0, size_t j1, MacdStep step, double f, double s, double g,
                   double* const* out)
{
    // Values land at j - j0, so each pointer in `out` must already stand on the slot of close j0.
    for (size_t j = j0; j < j1; ++j) {
        const double fast = step.fast * (f - 1) / (f + 1) + close[j] * 2 / (f + 1);
        const double slow = step.slow * (s - 1) / (s + 1) + close[j] * 2 / (s + 1);
        const double dif = fast - slow;
        const double dea = step.dea * (g - 1) / (g + 1) + dif * 2 / (g + 1);
        putLines(out, j - j0, fast, slow, dif, dea, (dif - dea) * 2);
        step = {fast, slow, dea};
    }
    return step;
}

#if COREKIT_EXACT_DIVISION
// macdRun's steps over closes j0..j1-1 into the lines.
[[gnu::target("fma")]] MacdStep macdExactBlock(const double* close, size_t j0, size_t j1, MacdStep step, double f,
                                               double s, double g, double* const* out)
{
    const double fk = f - 1, sk = s - 1, gk = g - 1;
    const corekit::ExactDivisor fq = corekit::exactDivisor(f + 1), sq = corekit::exactDivisor(s + 1),
                                gq = corekit::exactDivisor(g + 1);
    for (size_t j = j0; j < j1; ++j) {
        const double c2 = held(close[j] * 2);
        const double fast = exactQuotient(held(step.fast * fk), fq) + exactQuotient(c2, fq);
        const double slow = exactQuotient(held(step.slow * sk), sq) + exactQuotient(c2, sq);
        const double dif = fast - slow;
        const double dea = exactQuotient(held(step.dea * gk), gq) + exactQuotient(held(dif * 2), gq);
        putLines(out, j - j0, fast, slow, dif, dea, held((dif - dea) * 2));
        step = {fast, slow, dea};
    }
    return step;
}
#endif

// Reads bars i to i + n - 1 for the range and bar i + 1 for the previous k and d. The caller must
// therefore go from older to newer bars and stay n bars clear of the list's end.
void kdjAt(const CandleList& bars, size_t i, int n, int m1, int m2)
{
    CandleMo& c = *bars[i];
    double ll = c.low;
    double hh = c.high;
    for (size_t w = i + 1; w < i + size_t(n); ++w) {
        ll = std::min(ll, bars[w]->low);
        hh = std::max(hh, bars[w]->high);
    }
    // A window without any range would divide by zero and counts as 0.
    const double rsv = hh == ll ? 0.0 : (c.close - ll) / (hh - ll) * 100;
    const CandleMo& prev = *bars[i + 1];
    // With m1 = 3 the weights add up to 1: rsv 80 after k = 50 gives (80 + 100) / 3 = 60. A
    // smaller m1 can push the result past 100, which the clamp cuts off.
    c.k = std::clamp((rsv + 2 * prev.k) / m1, 0.0, 100.0);
    c.d = std::clamp((c.k + 2 * prev.d) / m2, 0.0, 100.0);
    c.j = std::clamp(3 * c.k - 2 * c.d, -100.0, 200.0);
}

} // namespace

void computeMacd(const CandleList& bars, double f, double s, double g, bool newestOnly,
                 const std::vector<double>* closesOldestFirst)
{
    const size_t L = bars.size();
    if (L < 2)
        return;
    // The short path needs a previous bar that already holds averages. With two bars, bars[1] is
    // the oldest one, which gets no values, so the newest has to be seeded below.
    if (newestOnly && L >= 3 && bars[1]->dea != CandleMo::invalid) {
        const CandleMo& p = *bars[1];
        macdAt(*bars[0], bars[0]->close, {p.emaFast, p.emaSlow, p.dea}, f, s, g);
        return;
    }
    const double seed = bars[L - 1]->close;
    // The oldest close serves as both starting averages and as this bar's close, which puts dif
    // and dea at 0 apart from rounding. The oldest bar itself is not written.
    MacdStep step = macdAt(*bars[L - 2], seed, {seed, seed, 0.0}, f, s, g);
    const CandlePtr* bar = bars.data();
    // A column whose length differs from the bar count cannot be paired by index, so it is ignored
    // and the closes come from the bars.
    const std::vector<double>* column = closesOldestFirst && closesOldestFirst->size() == L ? closesOldestFirst : nullptr;
#if COREKIT_EXACT_DIVISION
    // All three divisors have to fit, since macdRun uses the exact quotient for each average.
    // Otherwise the plain loops below do the work.
    if (corekit::exactDivisionFits(f + 1) && corekit::exactDivisionFits(s + 1) && corekit::exactDivisionFits(g + 1)) {
        macdRun(bar, L - 2, column, L, step, f, s, g);
        return;
    }
#endif
    if (column) {
        // The closes from the column: a long history's bars are reached once, to be written.
        const std::vector<double>& close = *column;
        for (size_t i = L - 2; i-- > 0;)
            step = macdAt(*bar[i], close[L - 1 - i], step, f, s, g);
        return;
    }
    for (size_t i = L - 2; i-- > 0;) {
        CandleMo& b = *bar[i];
        step = macdAt(b, b.close, step, f, s, g);
    }
}

// The returned function carries `step` from call to call. Blocks must therefore come in ascending
// order without gaps, beginning with j0 = 1, the one start that sets the seed; calling it again
// with j0 = 1 starts over. It shares ownership of the closes, so they outlive the caller's
// pointer.
std::function<void(size_t, size_t, double* const*)> macdLines(std::shared_ptr<const std::vector<double>> closes,
                                                               double f, double s, double g)
{
    bool exact = false;
#if COREKIT_EXACT_DIVISION
    exact = corekit::exactDivisionFits(f + 1) && corekit::exactDivisionFits(s + 1) && corekit::exactDivisionFits(g + 1);
#endif
    // The step the next block starts from: the averages after the bar before it.
    return [closes = std::move(closes), f, s, g, exact, step = MacdStep{}](size_t j0, size_t j1,
                                                                           double* const* out) mutable {
        const double* close = closes->data();
        size_t j = j0;
        if (j == 1) {
            // The second-oldest bar starts from the oldest close, as the walk does.
            const double seed = close[0];
            double* const* lines = out;
            // A throwaway bar, so that macdAt can be reused for the seed step; its slots are
            // copied into the lines.
            CandleMo bar;
            step = macdAt(bar, seed, {seed, seed, 0.0}, f, s, g);
            putLines(lines, 0, bar.emaFast, bar.emaSlow, bar.dif, bar.dea, bar.macd);
            ++j;
        }
        if (j >= j1)
            return;
        // Both block functions write from index 0 of the pointers they get. After the seed step
        // has filled slot 0, the pointers have to move on by one or that slot would be
        // overwritten.
        std::array<double*, 5> at{};
        for (size_t k = 0; k < at.size(); ++k)
            at[k] = out[k] + (j - j0);
#if COREKIT_EXACT_DIVISION
        if (exact) {
            step = macdExactBlock(close, j, j1, step, f, s, g, at.data());
            return;
        }
#endif
        (void)exact;
        step = macdBlock(close, j, j1, step, f, s, g, at.data());
    };
}

void computeKdj(const CandleList& bars, int n, int m1, int m2, bool newestOnly)
{
    const qint64 L = qint64(bars.size());
    // A period below 2 puts the seed at or past the oldest bar; a smoothing below 1 divides by 0.
    if (n < 2 || m1 < 1 || m2 < 1 || L < n)
        return;
    // The window of bar seed - 1 = L - n ends exactly at the oldest bar, L - 1. With L = 10 and n
    // = 9 the seed is bar 2, and bar 1 is the first with a full window, bars 1..9.
    const qint64 seed = L - n + 1;
    // When L equals n, bars[1] is the seed bar itself; once a full run has set it to 50, the short
    // path can start from it.
    if (newestOnly && seed >= 1 && bars[1]->k != CandleMo::invalid) {
        kdjAt(bars, 0, n, m1, m2);
        return;
    }
    CandleMo& s = *bars[size_t(seed)];
    s.k = s.d = s.j = 50;
    for (qint64 i = seed - 1; i >= 0; --i)
        kdjAt(bars, size_t(i), n, m1, m2);
}

namespace {

using RsiAverages = RsiTail::Averages;

// Equal to the usual 100 - 100 / (1 + gain / loss), but without dividing by a zero loss. Gain 3
// and loss 1 give 75; no movement at all gives 0.
double rsiValue(const RsiAverages& a) { return a.gain + a.loss == 0 ? 0.0 : 100 * a.gain / (a.gain + a.loss); }

// One step of Wilder's smoothing; the full walk and a live tick both take it.
RsiAverages rsiStep(RsiAverages a, double change, int n)
{
    // The old average keeps n - 1 of n parts: with n = 4, a gain of 2 and a change of +6 give (2 *
    // 3 + 6) / 4 = 3. A change feeds one side, and the other side only decays.
    a.gain = (a.gain * (n - 1) + std::max(change, 0.0)) / n;
    a.loss = (a.loss * (n - 1) + std::max(-change, 0.0)) / n;
    return a;
}

// Returns closes.size() - n values, the first belonging to close n, or nothing when there are
// fewer than n + 1 closes. `lastTwo`, if given, receives the averages after the last close but one
// and after the last.
std::optional<std::vector<double>> wilderWalk(const std::vector<double>& closes, int n,
                                              std::array<RsiAverages, 2>* lastTwo)
{
    if (closes.empty() || n < 2 || closes.size() < size_t(n) + 1)
        return std::nullopt;
    RsiAverages a;
    // The first averages are plain means of n changes, which takes n + 1 closes. Smoothing starts
    // with the change after them.
    for (size_t k = 1; k <= size_t(n); ++k) {
        const double ch = closes[k] - closes[k - 1];
        (ch >= 0 ? a.gain : a.loss) += std::abs(ch);
    }
    a.gain /= n;
    a.loss /= n;
    std::vector<double> out;
    out.reserve(closes.size() - size_t(n));
    out.push_back(rsiValue(a));
    RsiAverages before = a;
    for (size_t k = size_t(n) + 1; k < closes.size(); ++k) {
        before = a;
        a = rsiStep(a, closes[k] - closes[k - 1], n);
        out.push_back(rsiValue(a));
    }
    if (lastTwo)
        *lastTwo = {before, a};
    return out;
}

} // namespace

std::optional<std::vector<double>> wilderRsi(const std::vector<double>& closes, int n)
{
    return wilderWalk(closes, n, nullptr);
}

bool computeRsi(const CandleList& bars, int n1, int n2, int n3) { RsiTail tail; return computeRsi(bars, n1, n2, n3, tail); }

// All three series are computed before a bar is written, so a period the history is too short for
// leaves the slots as they were. The tail is invalidated first, so a failed run cannot leave an
// old one in use.
bool computeRsi(const CandleList& bars, int n1, int n2, int n3, RsiTail& tail)
{
    tail.valid = false;
    if (bars.empty())
        return false;
    std::vector<double> closes(bars.size());
    for (size_t i = 0; i < bars.size(); ++i)
        closes[bars.size() - 1 - i] = bars[i]->close;
    std::array<std::array<RsiAverages, 2>, 3> ends{};
    const auto a = wilderWalk(closes, n1, &ends[0]);
    const auto b = wilderWalk(closes, n2, &ends[1]);
    const auto c = wilderWalk(closes, n3, &ends[2]);
    if (!a || !b || !c)
        return false;
    // The value of close k (oldest first) belongs to bar L-1-k; a 0 is a value like any other.
    const size_t L = bars.size();
    const auto write = [&](const std::vector<double>& series, double CandleMo::*slot) {
        // With L = 20 and a period of 14 the series has 6 values and `first` is 14: bar 0 takes
        // series[5], bar 5 takes series[0], and bars 6 and older become invalid.
        const size_t first = L - series.size(); // oldest close with a value
        for (size_t i = 0; i < L; ++i) {
            const size_t k = L - 1 - i;
            (*bars[i]).*slot = k >= first ? series[k - first] : CandleMo::invalid;
        }
    };
    write(*a, &CandleMo::rsi1);
    write(*b, &CandleMo::rsi2);
    write(*c, &CandleMo::rsi3);
    // The newest two bars must both lie past every seed.
    if (L >= size_t(std::max({n1, n2, n3})) + 2) {
        // With just n + 1 closes, wilderWalk returns the same averages twice, and a step from
        // atPrevious would count the newest change a second time.
        tail.valid = true;
        tail.periods = {n1, n2, n3};
        tail.count = L;
        tail.newestTime = bars[0]->time;
        tail.previousTime = bars[1]->time;
        tail.newestClose = bars[0]->close;
        tail.previousClose = bars[1]->close;
        for (size_t s = 0; s < 3; ++s)
            tail.atPrevious[s] = ends[s][0], tail.atNewest[s] = ends[s][1];
    }
    return true;
}

// Accepts two situations: the newest bar changed, or exactly one bar was added. On false nothing
// has been written, neither bars nor tail.
bool computeRsiNewest(const CandleList& bars, int n1, int n2, int n3, RsiTail& tail)
{
    const size_t L = bars.size();
    if (!tail.valid || L < 3 || tail.periods != std::array<int, 3>{n1, n2, n3})
        return false;
    // The newest close is not compared, because a tick is expected to change it. The previous
    // close is, since the change is measured from it and atPrevious already contains it.
    if (tail.count == L && tail.newestTime == bars[0]->time && tail.previousTime == bars[1]->time
        && tail.previousClose == bars[1]->close) {
        // The newest bar changed: step again from the bar before it.
    } else if (tail.count + 1 == L && tail.newestTime == bars[1]->time && tail.newestClose == bars[1]->close
               && tail.previousTime == bars[2]->time) {
        tail.atPrevious = tail.atNewest; // one bar appended
    } else {
        return false;
    }
    const double change = bars[0]->close - bars[1]->close;
    CandleMo& newest = *bars[0];
    double CandleMo::*const rsiSlots[3] = {&CandleMo::rsi1, &CandleMo::rsi2, &CandleMo::rsi3};
    const int periods[3] = {n1, n2, n3};
    for (size_t s = 0; s < 3; ++s) {
        // Stepping from atPrevious and leaving it untouched lets repeated ticks on one bar replace
        // each other instead of piling up.
        tail.atNewest[s] = rsiStep(tail.atPrevious[s], change, periods[s]);
        newest.*rsiSlots[s] = rsiValue(tail.atNewest[s]);
    }
    tail.count = L;
    tail.newestTime = bars[0]->time;
    tail.previousTime = bars[1]->time;
    tail.newestClose = bars[0]->close;
    tail.previousClose = bars[1]->close;
    return true;
}

std::optional<int> minuteOfDay(const QString& hhmm)
{
    const QStringList parts = hhmm.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool okH = false;
    bool okM = false;
    const int h = parts[0].trimmed().toInt(&okH);
    const int m = parts[1].trimmed().toInt(&okM);
    if (!okH || !okM)
        return std::nullopt;
    // "09:30" gives 570. The range is not checked: "24:00" gives 1440, which openTimeByCurTime
    // turns into hour 0 of the same date.
    return h * 60 + m;
}

qint64 openTimeByCurTime(qint64 t, int openMinute, int closeMinute)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(t).toLocalTime();
    const auto at = [&](int minute) {
        // The open and close times borrow the seconds of t, so the comparisons below work on whole
        // minutes.
        return QDateTime(now.date(), QTime(minute / 60 % 24, minute % 60, now.time().second()), Qt::LocalTime)
            .toSecsSinceEpoch();
    };
    const qint64 open = at(openMinute);
    const qint64 close = at(closeMinute);
    // A session that runs past midnight: with open 18:00 and close 17:00, a time of 10:00 belongs
    // to the open of the day before, while 20:00 belongs to today's.
    if (openMinute >= closeMinute && t <= close)
        return open - 86400;
    return open < t ? open : open - 86400;
}

int oneDayOpenIndex(const CandleList& bars, qint64 openTime, int openMinute, int closeMinute)
{
    const int L = int(bars.size());
    // For an overnight session the search stops at the newest bar at or before the open. L means
    // that no bar is that old; computeAvg and computeAvgNewest cap it to the oldest bar.
    if (openMinute > closeMinute) {
        int idx = -1;
        for (int i = 0; i < L; ++i)
            if (bars[size_t(i)]->time <= openTime) {
                idx = i;
                break;
            }
        if (idx < 0)
            return L;
        if (idx == 0)
            return 0;
        const qint64 gap = bars[size_t(idx - 1)]->time - bars[size_t(idx)]->time;
        if (gap <= 86400)
            return idx;
        // A weekend or holiday between the sessions: look for the open that many days back.
        const qint64 moved = openTime - gap / 86400 * 86400;
        for (int i = idx; i < L; ++i)
            if (bars[size_t(i)]->time < moved)
                return std::max(0, i - 1);
        return idx;
    }
    // The bar just newer than the first one before the open is the session's oldest. If even the
    // newest bar lies before the open, the result is 0.
    for (int i = 0; i < L; ++i)
        if (bars[size_t(i)]->time < openTime)
            return std::max(0, i - 1);
    return L;
}

void computeAvg(const CandleList& bars, int openIndex)
{
    AvgTail unused;
    computeAvg(bars, openIndex, unused);
}

void computeAvg(const CandleList& bars, int openIndex, AvgTail& tail)
{
    // One pass from the open towards the newest bar; each bar takes the sums up to itself.
    tail = AvgTail{};
    const int start = std::min(openIndex, int(bars.size()) - 1);
    double pv = 0;
    double v = 0;
    for (int i = start; i >= 0; --i) {
        // Saved before bar 0 is added, so the tail holds the session's sums without the newest
        // bar, whose price and volume may still change.
        if (i == 0 && bars.size() >= 2)
            tail = AvgTail{true, bars.size(), start, bars[1]->time, pv, v};
        CandleMo& c = *bars[size_t(i)];
        pv += c.close * double(c.volume);
        v += double(c.volume);
        // Until some volume has been traded the average is 0, which avoids 0 / 0.
        c.avgPrice = v == 0 ? 0.0 : pv / v;
    }
}

bool computeAvgNewest(const CandleList& bars, int openIndex, AvgTail& tail)
{
    const size_t n = bars.size();
    const int start = std::min(openIndex, int(n) - 1);
    if (!tail.valid || n < 2)
        return false;
    // One appended bar shifts the open's index by one, say from 7 to 8. When a new session begins
    // the index does not follow this step, and the function falls through to false.
    if (n == tail.count + 1 && start == tail.start + 1 && n >= 3 && bars[2]->time == tail.secondTime) {
        // The bar that was the newest is final now: its sums join the session's.
        const CandleMo& done = *bars[1];
        tail.pv += done.close * double(done.volume);
        tail.v += double(done.volume);
        tail.count = n;
        tail.start = start;
        tail.secondTime = done.time;
    } else if (n != tail.count || start != tail.start || bars[1]->time != tail.secondTime) {
        return false;
    }
    CandleMo& c = *bars[0];
    // The newest bar is added to local copies, so the next tick starts again from sums that do not
    // contain it.
    const double pv = tail.pv + c.close * double(c.volume);
    const double v = tail.v + double(c.volume);
    c.avgPrice = v == 0 ? 0.0 : pv / v;
    return true;
}

qint64 calculateStartTime(const QDateTime& local, int seconds)
{
    const QDateTime t = local.toLocalTime();
    const qint64 midnight = QDateTime(t.date(), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    if (seconds <= 0)
        return t.toSecsSinceEpoch();
    // Rounds down to a whole number of periods since local midnight: 10:07:30 with 300 seconds
    // gives n = 121, which is 10:05:00.
    const qint64 n = (t.toSecsSinceEpoch() - midnight) / seconds;
    return midnight + n * seconds;
}

} // namespace candlegraph::builtin

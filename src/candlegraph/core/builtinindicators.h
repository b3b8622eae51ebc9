#pragma once

#include "candlegraph/model/candle/candlemo.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The indicators the chart computes itself: MACD, KDJ, RSI, the session's volume-weighted
// average line and the bar grouping of transactions. Bars are newest first, as the chart
// holds them; each function writes its slots on the bars it is given.
namespace candlegraph::builtin {

// Needs 2 bars. Both averages start from the oldest close; the oldest bar is not written.
// `newestOnly` recomputes bar 0 from bar 1's stored values (a same-time live bar), and
// falls back to the whole walk when bar 1 holds nothing yet. The walk reads the closes from
// `closesOldestFirst` when given (the bars' closes, oldest first), else from the bars.
void computeMacd(const CandleList& bars, double fast, double slow, double signal, bool newestOnly = false,
                 const std::vector<double>* closesOldestFirst = nullptr);
// The same whole walk as lines, for a caller that puts them on the bars itself: over the closes
// (oldest first; at least 2), bar 1 (the second-oldest) on, block by block in rising order,
// fill(j0, j1, out) writes emaFast, emaSlow, dif, dea and macd of bars j0..j1-1 into
// out[0..4][j - j0], each value computeMacd's to the bit.
[[nodiscard]] std::function<void(size_t j0, size_t j1, double* const* out)>
macdLines(std::shared_ptr<const std::vector<double>> closesOldestFirst, double fast, double slow, double signal);

// Needs n bars (n >= 2, m1 >= 1, m2 >= 1); the seed bar L - n + 1 gets 50/50/50 and the
// newer bars follow it; older bars keep what they hold.
void computeKdj(const CandleList& bars, int n, int m1, int m2, bool newestOnly = false);

// Wilder's RSI of the closes (oldest first): one value per close from index n on, oldest
// first; nothing when n < 2 or there are fewer than n + 1 closes.
[[nodiscard]] std::optional<std::vector<double>> wilderRsi(const std::vector<double>& closes, int n);
// All three series or none: value k of a series (newest first) lands on bar k; bars without
// a value get the invalid marker. False when a series fails (nothing written).
bool computeRsi(const CandleList& bars, int n1, int n2, int n3);

// Wilder's averages behind the three RSI lines at the two newest bars, kept by a full run so
// that a live tick steps only the newest bar.
struct RsiTail {
    struct Averages {
        double gain = 0, loss = 0;
    };
    bool valid = false;
    std::array<int, 3> periods{};
    size_t count = 0;
    qint64 newestTime = 0, previousTime = 0;
    double newestClose = 0, previousClose = 0;
    std::array<Averages, 3> atPrevious{}, atNewest{};
};
// computeRsi, also filling `tail` (left invalid when the bars are too few for it).
bool computeRsi(const CandleList& bars, int n1, int n2, int n3, RsiTail& tail);
// The newest bar only, after a same-time update or one appended bar; false when `tail` does
// not describe the bars before it, and a full run is needed.
bool computeRsiNewest(const CandleList& bars, int n1, int n2, int n3, RsiTail& tail);

// "HH:mm" as minutes of the day; nullopt when the text is not that.
[[nodiscard]] std::optional<int> minuteOfDay(const QString& hhmm);
// The open of the session that contains t (local zone), epoch s.
[[nodiscard]] qint64 openTimeByCurTime(qint64 t, int openMinute, int closeMinute);
// The oldest bar of the session that contains the newest bar's time; bars.size() when the
// session starts before the oldest bar.
[[nodiscard]] int oneDayOpenIndex(const CandleList& bars, qint64 openTime, int openMinute, int closeMinute);
// avgPrice of bars openIndex..0: volume-weighted close from the open up to the bar, 0 when
// no volume has traded.
void computeAvg(const CandleList& bars, int openIndex);
// The session's sums over the bars before the newest, kept by a full run so that a live tick
// adds only the newest bar (in the same order, so the values are the full run's own).
struct AvgTail {
    bool valid = false;
    size_t count = 0;
    int start = 0;          // the session's oldest bar
    qint64 secondTime = 0;  // the bar below the newest
    double pv = 0, v = 0;   // sums over start..1
};
void computeAvg(const CandleList& bars, int openIndex, AvgTail& tail);
// The newest bar only, after a same-time update or one appended bar of the same session;
// false when `tail` does not describe the bars before it.
bool computeAvgNewest(const CandleList& bars, int openIndex, AvgTail& tail);

// Start of the bar of `seconds` that holds the local time, counted from local midnight.
[[nodiscard]] qint64 calculateStartTime(const QDateTime& local, int seconds);

} // namespace candlegraph::builtin

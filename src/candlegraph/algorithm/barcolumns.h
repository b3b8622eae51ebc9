#pragma once

#include "candlegraph/model/candle/candlemo.h"

#include "formulakit/formulaoption.h"

#include <limits>
#include <vector>

namespace candlegraph {

// The numbers of a run of bars, copied out of the shared candles: what a computation reads.
// A copy so that a computation can run away from the UI thread while the feed changes the
// candles; its results are written back onto the candles on the UI thread.
struct BarColumns {
    std::vector<double> open;
    std::vector<double> high;
    std::vector<double> low;
    std::vector<double> close;
    std::vector<qint64> volume;
    std::vector<qint64> time;

    [[nodiscard]] size_t size() const { return close.size(); }
    [[nodiscard]] bool empty() const { return close.empty(); }

    // The first `count` bars of the list, in the list's order.
    [[nodiscard]] static BarColumns of(const CandleList& list, size_t count = std::numeric_limits<size_t>::max());
    // Only the closes, for the computations that read nothing else: a long chart's columns
    // are megabytes, and each fresh block costs its page faults.
    [[nodiscard]] static BarColumns closesOf(const CandleList& list);

    // Bar i holds the same numbers in both.
    [[nodiscard]] bool sameBar(size_t i, const BarColumns& other, size_t j) const
    {
        return time[i] == other.time[j] && close[i] == other.close[j] && open[i] == other.open[j]
               && high[i] == other.high[j] && low[i] == other.low[j] && volume[i] == other.volume[j];
    }
    [[nodiscard]] bool operator==(const BarColumns&) const = default;
};

// One formula input bar per candle, in the list's order, numbered from 1.
[[nodiscard]] std::vector<formulakit::HistoryData> candlesToFormulaBars(const CandleList& list);
[[nodiscard]] std::vector<formulakit::HistoryData> formulaBars(const BarColumns& bars);
// The same, taking over the records of `previous` (made from `previousBars`) for every bar
// whose numbers did not change: the local-time conversion per bar is most of the cost.
[[nodiscard]] std::vector<formulakit::HistoryData> formulaBars(const BarColumns& bars, const BarColumns& previousBars,
                                                             const std::vector<formulakit::HistoryData>& previous);

} // namespace candlegraph

#pragma once

#include "candlegraph/model/candle/candlemo.h"

#include "formulakit/formulaoption.h"

#include <limits>
#include <vector>

namespace candlegraph {

// The numbers of a run of bars, copied out of the shared candles: what a computation reads.
// A copy so that a computation can run away from the UI thread while the feed changes the
// candles; its results are written back onto the candles on the UI thread. The formula
// engine reads the same columns as its input, not a copy of them.
struct BarColumns : formulakit::BarInput {
    // The first `count` bars of the list, in the list's order.
    [[nodiscard]] static BarColumns of(const CandleList& list, size_t count = std::numeric_limits<size_t>::max());
    // Only the closes, for the computations that read nothing else: a long chart's columns
    // are megabytes, and each fresh block costs its page faults.
    [[nodiscard]] static BarColumns closesOf(const CandleList& list);
};

// One formula input bar per candle, in the list's order, numbered from 1.
[[nodiscard]] std::vector<formulakit::HistoryData> candlesToFormulaBars(const CandleList& list);
[[nodiscard]] std::vector<formulakit::HistoryData> formulaBars(const BarColumns& bars);

} // namespace candlegraph

#pragma once

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/model/candle/candlemo.h"

#include <initializer_list>
#include <vector>

namespace algotest {

// What a computed slot holds where the line has no value.
inline constexpr double I = candlegraph::CandleMo::invalid;

struct Ohlc {
    double open, high, low, close;
    qint64 volume = 1000;
};

// One bar of the given prices at `time`.
[[nodiscard]] candlegraph::CandlePtr candle(qint64 time, const Ohlc& p);
// Bars from prices given oldest first, 15 minutes apart, returned newest first as the chart
// holds them; the oldest starts at `oldest`.
[[nodiscard]] candlegraph::CandleList chart(const std::vector<Ohlc>& oldestFirst, qint64 oldest = 1'700'000'100);
// Bars with these closes (open = previous close, a small wick each side), oldest first in,
// newest first out.
[[nodiscard]] candlegraph::CandleList closes(const std::vector<double>& oldestFirst, qint64 oldest = 1'700'000'100);
// A seeded random walk of n bars around `start`, newest first.
[[nodiscard]] candlegraph::CandleList walk(int n, unsigned seed, double start = 2000.0, qint64 oldest = 1'700'000'100);
// The bars oldest first (the same records).
[[nodiscard]] candlegraph::CandleList oldestFirst(const candlegraph::CandleList& newestFirst);

// 29 bars, oldest first, on a gentle rise (no pattern of its own), with a pin bar at 16, an
// engulfing pair at 19-20 and an inside bar at 24 in the range of 23. The newest bar (28) is
// a pin bar too, at a new low, and must stay unmarked. `lead` calm bars of the same shape
// come first and move every index up by as many.
[[nodiscard]] std::vector<Ohlc> patternBars(int lead = 0);

void selectMain(candlegraph::KLineChartController& c, std::initializer_list<const candlegraph::MainIndicatorEnum*> list);

} // namespace algotest

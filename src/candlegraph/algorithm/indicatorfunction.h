#pragma once

#include "candlegraph/algorithm/barcolumns.h"

#include <map>

namespace candlegraph {

// Routines the structure indicators share (and the supertrend's worker side): the true range
// and its average over bars oldest first. Pure, so they run wherever the bars are.
class IndicatorFunction {
public:
    // Keeps the accumulated value when it is greater than the candidate, else takes the
    // candidate: a NaN candidate therefore replaces what was accumulated.
    [[nodiscard]] static double calculateTrueRange(double accumulated, double candidate);
    // True range of bar j >= 1: high - low, |high - previous close|, |low - previous close|,
    // combined left to right.
    [[nodiscard]] static double trueRange(const BarColumns& bars, size_t j);
    // ATR by bar index, keys len .. n - 1. The seed (the ATR of bar len - 1) sums the true
    // ranges of bars 1 .. len - 1 (bar 0 has no previous close) but divides by len.
    // Fewer than len + 1 bars, or len below 1, give an empty map.
    [[nodiscard]] static std::map<qint64, double> calculateATR(const BarColumns& bars, qint64 len);
    // +0.0 for either zero, NaN stays NaN.
    [[nodiscard]] static double abs(double x);
};

} // namespace candlegraph

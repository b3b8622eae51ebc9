/*
 * Computes true ranges and their smoothed average from bar columns, with each average built on the
 * one before it.
 */
#include "candlegraph/algorithm/indicatorfunction.h"

#include <cmath>

namespace candlegraph {

double IndicatorFunction::calculateTrueRange(double accumulated, double candidate)
{
    return accumulated > candidate ? accumulated : candidate;
}

double IndicatorFunction::trueRange(const BarColumns& b, size_t j)
{
    // For j = 0 the unsigned index would wrap, so callers start at bar 1.
    const double previousClose = b.close[j - 1];
    double tr = b.high[j] - b.low[j];
    tr = calculateTrueRange(tr, abs(b.high[j] - previousClose));
    return calculateTrueRange(tr, abs(b.low[j] - previousClose));
}

std::map<qint64, double> IndicatorFunction::calculateATR(const BarColumns& bars, qint64 len)
{
    std::map<qint64, double> out;
    const qint64 n = qint64(bars.size());
    if (len < 1 || n < len)
        return out;
    double sum = 0;
    for (qint64 j = 1; j < len; ++j)
        sum += trueRange(bars, size_t(j));
    double atr = sum / double(len);
    for (qint64 j = len; j < n; ++j) {
        // With len 3, an average of 2 and a true range of 5 give (2 * 2 + 5) / 3 = 3.
        atr = (atr * double(len - 1) + trueRange(bars, size_t(j))) / double(len);
        out.emplace_hint(out.end(), j, atr);
    }
    return out;
}

double IndicatorFunction::abs(double x)
{
    // Negative zero compares equal to 0, so this turns it into +0.0.
    if (x == 0)
        return 0.0;
    return (x >= 0 || std::isnan(x)) ? x : -x;
}

} // namespace candlegraph

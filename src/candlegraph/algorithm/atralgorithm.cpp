/*
 * Computes the average true range per bar, either in full through handle, which passes compute's
 * result to apply, or for one live tick through computeNewest. Both use the same smoothing step,
 * so a tick carries on from the value already stored on the bar before.
 */
#include "candlegraph/algorithm/atralgorithm.h"

#include "candlegraph/holder/configholder.h"

namespace candlegraph {

AtrAlgorithm::AtrAlgorithm(KLineChartController* c, DataHolder* holder)
    : AbsAlgorithm(c, holder), config(configHolder->atrConfig)
{
}

AtrAlgorithm::Result AtrAlgorithm::compute(const BarColumns& bars, qint64 len)
{
    Result out;
    const qint64 n = qint64(bars.size());
    if (n < len)
        return out;
    out.write = true;
    out.atr.assign(size_t(n), CandleMo::invalid);
    if (len < 1)
        return out; // a length below 1 has no values
    double sum = bars.high[0] - bars.low[0];
    for (qint64 j = 1; j < len; ++j)
        sum += trueRange(bars, size_t(j));
    double atr = sum / double(len);
    out.atr[size_t(len - 1)] = atr;
    for (qint64 j = len; j < n; ++j) {
        // With len 3, true ranges 2, 4 and 3 seed 3; a next range of 6 gives (3 * 2 + 6) / 3 = 4.
        atr = (atr * double(len - 1) + trueRange(bars, size_t(j))) / double(len);
        out.atr[size_t(j)] = atr;
    }
    return out;
}

bool AtrAlgorithm::computeNewest(const CandleList& newestFirst, qint64 len)
{
    const qint64 n = qint64(newestFirst.size());
    if (len < 1 || n <= len || newestFirst[1]->atr == CandleMo::invalid)
        return false;
    // Put oldest first, so that index 1 finds the earlier bar at index 0. Only that bar's value
    // feeds the result, so repeated ticks on one bar do not build up.
    const BarColumns pair = BarColumns::of(CandleList{newestFirst[1], newestFirst[0]});
    newestFirst[0]->atr = (newestFirst[1]->atr * double(len - 1) + trueRange(pair, 1)) / double(len);
    return true;
}

void AtrAlgorithm::apply(const Result& result)
{
    if (!result.write)
        return;
    for (size_t i = 0; i < result.atr.size() && i < data.size(); ++i)
        data[i]->atr = result.atr[i];
}

void AtrAlgorithm::handle(Done done)
{
    apply(compute(columns(), config->len));
    done();
}

bool AtrAlgorithm::handleTick(bool)
{
    return computeNewest(dataHolder->candles, config->len);
}

} // namespace candlegraph

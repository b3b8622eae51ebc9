/*
 * Writes the spread onto bars from the paired series held beside them, for a full run, an older
 * page or a single updated bar. Each route checks the symbol first and then uses the same per-bar
 * step.
 */
#include "candlegraph/algorithm/fssalgorithm.h"

#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/dataholder.h"

namespace candlegraph {

bool FssAlgorithm::qualifies() const
{
    const QString code = dataHolder->fullCode.toLower();
    for (const QString& s : KLineGlobal::fssConfigs())
        if (s.toLower() == code)
            return true;
    return false;
}

void FssAlgorithm::spread(CandleMo& candle) const
{
    // Without a paired bar at this time the spread stays as it was. A paired close of 4010 against
    // 4000 gives 10.
    if (const CandlePtr paired = dataHolder->fssCandleAt(candle.time))
        candle.fss = paired->close - candle.close;
}

void FssAlgorithm::handle(Done done)
{
    handleData(dataHolder->candles);
    done();
}

void FssAlgorithm::handleData(const CandleList& list)
{
    if (!qualifies() || list.empty() || dataHolder->fssCandles.empty())
        return;
    for (const CandlePtr& c : list)
        spread(*c);
}

void FssAlgorithm::handleMoreData(const CandleList& page)
{
    if (!qualifies() || page.empty() || dataHolder->fssCandles.empty())
        return;
    for (auto it = page.rbegin(); it != page.rend(); ++it) {
        if ((*it)->fss != CandleMo::invalid)
            break;
        spread(**it);
    }
}

void FssAlgorithm::handleAddOrUpdate(const CandlePtr& candle)
{
    if (candle && qualifies())
        spread(*candle);
}

} // namespace candlegraph

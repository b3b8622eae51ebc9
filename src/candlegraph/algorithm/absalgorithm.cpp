#include "candlegraph/algorithm/absalgorithm.h"

#include "candlegraph/holder/dataholder.h"
#include "candlegraph/util/errorutil.h"

#include <memory>
#include <utility>

namespace candlegraph {

AbsAlgorithm::AbsAlgorithm(KLineChartController* c, DataHolder* holder)
    : controller(c), dataHolder(holder), configHolder(holder ? holder->configHolder.get() : nullptr)
{
}

AbsAlgorithm::~AbsAlgorithm() = default;

void AbsAlgorithm::takeSnapshot()
{
    data.clear();
    if (dataHolder)
        data.assign(dataHolder->candles.rbegin(), dataHolder->candles.rend());
}

void AbsAlgorithm::setData(const CandleList& list)
{
    guarded([&] { handleData(list); });
}

void AbsAlgorithm::addData(const CandleList& page)
{
    guarded([&] { handleMoreData(page); });
}

void AbsAlgorithm::addOrUpdate(const CandlePtr& candle)
{
    guarded([&] { handleAddOrUpdate(candle); });
}

bool AbsAlgorithm::calculateTick(bool appended)
{
    bool done = false;
    // A failure falls back to the full run, which reports it.
    guarded([&] { done = dataHolder && !dataHolder->candles.empty() && handleTick(appended); });
    return done;
}

void AbsAlgorithm::calculate(Done done)
{
    // Completes exactly once: when handle finishes, at once when there is nothing to do, or
    // when handle fails before it finished.
    auto finished = std::make_shared<bool>(false);
    const Done complete = [done, finished] {
        if (std::exchange(*finished, true))
            return;
        if (done)
            guarded(done);
    };
    const bool ok = guarded([&] {
        const bool copies = copiesBars();
        if (copies)
            takeSnapshot();
        if (copies ? data.empty() : (!dataHolder || dataHolder->candles.empty())) {
            complete();
            return;
        }
        handle(complete);
    });
    if (!ok)
        complete();
}

} // namespace candlegraph

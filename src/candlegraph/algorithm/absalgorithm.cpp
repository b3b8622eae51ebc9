#include "candlegraph/algorithm/absalgorithm.h"

#include "candlegraph/holder/dataholder.h"
#include "candlegraph/util/errorutil.h"

namespace candlegraph {

AbsAlgorithm::AbsAlgorithm(KLineChartController* c, DataHolder* holder)
    : controller(c), dataHolder(holder), configHolder(holder ? holder->configHolder.get() : nullptr)
{
    takeSnapshot();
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

void AbsAlgorithm::calculate(Done done)
{
    bool started = false;
    guarded([&] {
        takeSnapshot();
        if (data.empty())
            return;
        started = true;
        handle([done] {
            if (done)
                guarded(done);
        });
    });
    if (!started && done)
        guarded(done);
}

} // namespace candlegraph

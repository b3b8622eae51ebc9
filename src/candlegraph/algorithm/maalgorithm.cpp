#include "candlegraph/algorithm/maalgorithm.h"

#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

namespace candlegraph {
namespace {

constexpr std::array<double CandleMo::*, 4> kSlots{&CandleMo::ma1, &CandleMo::ma2, &CandleMo::ma3, &CandleMo::ma4};

} // namespace

void MaAlgorithm::reset()
{
    for (const CandlePtr& c : dataHolder->candles)
        for (double CandleMo::*slot : kSlots)
            (*c).*slot = CandleMo::invalid;
}

void MaAlgorithm::handle(Done done)
{
    const MaConfigMo& config = *configHolder->maConfig;
    const std::vector<double> close = BarColumns::closesOf(data).close;
    const std::array<const IndicatorConfigItemMo*, 4> lines{&config.ma1, &config.ma2, &config.ma3, &config.ma4};
    const size_t n = close.size();
    for (const IndicatorConfigItemMo* line : lines) {
        // Compared before the cut, so a value of 5.5 needs 6 bars and a NaN none.
        if (!(double(n) > line->value) || !line->enable || !(line->value >= 1))
            continue;
        const size_t p = size_t(line->value);
        size_t slot = 0;
        while (!(*lines[slot] == *line))
            ++slot;
        for (size_t j = p; j < n; ++j) {
            double sum = 0;
            for (size_t k = j + 1 - p; k <= j; ++k)
                sum += close[k];
            (*data[j]).*kSlots[slot] = sum / double(p);
        }
    }
    done();
}

} // namespace candlegraph

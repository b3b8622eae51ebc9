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

MaAlgorithm::Result MaAlgorithm::compute(const BarColumns& bars, const MaConfigMo& config)
{
    const std::array<const IndicatorConfigItemMo*, 4> lines{&config.ma1, &config.ma2, &config.ma3, &config.ma4};
    const size_t n = bars.size();
    Result out;
    for (const IndicatorConfigItemMo* line : lines) {
        // Compared before the cut, so a value of 5.5 needs 6 bars and a NaN none.
        if (!(double(n) > line->value) || !line->enable || !(line->value >= 1))
            continue;
        const size_t p = size_t(line->value);
        size_t slot = 0;
        while (!(*lines[slot] == *line))
            ++slot;
        Column& col = out.lines[slot];
        col.first = p;
        col.values.resize(n - p);
        for (size_t j = p; j < n; ++j) {
            double sum = 0;
            for (size_t k = j + 1 - p; k <= j; ++k)
                sum += bars.close[k];
            col.values[j - p] = sum / double(p);
        }
    }
    return out;
}

void MaAlgorithm::apply(const Result& result)
{
    for (size_t s = 0; s < kSlots.size(); ++s) {
        const Column& col = result.lines[s];
        for (size_t i = 0; i < col.values.size() && col.first + i < data.size(); ++i)
            (*data[col.first + i]).*kSlots[s] = col.values[i];
    }
}

void MaAlgorithm::handle(Done done)
{
    apply(compute(columns(), *configHolder->maConfig));
    done();
}

} // namespace candlegraph

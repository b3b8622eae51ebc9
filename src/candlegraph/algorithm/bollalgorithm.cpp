#include "candlegraph/algorithm/bollalgorithm.h"

#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include <cmath>

namespace candlegraph {

void BollAlgorithm::reset()
{
    for (const CandlePtr& c : dataHolder->candles)
        c->bollUp = c->bollMb = c->bollDn = CandleMo::invalid;
}

BollAlgorithm::Result BollAlgorithm::compute(const BarColumns& bars, const BollConfigMo& config)
{
    Result out;
    const size_t n = bars.size();
    const double value = config.period.value;
    // The cut period must fit the bars: a value in [n, n + 1) still gives n.
    if (!(value >= 1) || !(value < double(n) + 1))
        return out;
    const size_t p = size_t(value);
    out.first = p - 1;
    const size_t count = n - out.first;
    out.up.resize(count);
    out.middle.resize(count);
    out.down.resize(count);
    for (size_t j = out.first; j < n; ++j) {
        const size_t from = j + 1 - p;
        // Summed as offsets from the window's first close, so equal closes give their own
        // value back exactly and the bands close onto the middle line.
        const double base = bars.close[from];
        double offsets = 0;
        for (size_t k = from; k <= j; ++k)
            offsets += bars.close[k] - base;
        const double m = base + offsets / double(p);
        double squares = 0;
        for (size_t k = from; k <= j; ++k) {
            const double d = bars.close[k] - m;
            squares += d * d;
        }
        const double d = kWidth * std::sqrt(squares / double(p));
        out.up[j - out.first] = m + d;
        out.middle[j - out.first] = m;
        out.down[j - out.first] = m - d;
    }
    return out;
}

void BollAlgorithm::apply(const Result& result)
{
    for (size_t i = 0; i < result.middle.size() && result.first + i < data.size(); ++i) {
        CandleMo& c = *data[result.first + i];
        c.bollUp = result.up[i];
        c.bollMb = result.middle[i];
        c.bollDn = result.down[i];
    }
}

void BollAlgorithm::handle(Done done)
{
    apply(compute(columns(), *configHolder->bollConfig));
    done();
}

} // namespace candlegraph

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

void BollAlgorithm::handle(Done done)
{
    const std::vector<double> close = BarColumns::closesOf(data).close;
    const size_t n = close.size();
    const double value = configHolder->bollConfig->period.value;
    // The cut period must fit the bars: a value in [n, n + 1) still gives n.
    if (!(value >= 1) || !(value < double(n) + 1)) {
        done();
        return;
    }
    const size_t p = size_t(value);
    for (size_t j = p - 1; j < n; ++j) {
        const size_t from = j + 1 - p;
        // Summed as offsets from the window's first close, so equal closes give their own
        // value back exactly and the bands close onto the middle line.
        const double base = close[from];
        double offsets = 0;
        for (size_t k = from; k <= j; ++k)
            offsets += close[k] - base;
        const double m = base + offsets / double(p);
        double squares = 0;
        for (size_t k = from; k <= j; ++k) {
            const double d = close[k] - m;
            squares += d * d;
        }
        const double d = kWidth * std::sqrt(squares / double(p));
        CandleMo& c = *data[j];
        c.bollUp = m + d;
        c.bollMb = m;
        c.bollDn = m - d;
    }
    done();
}

} // namespace candlegraph

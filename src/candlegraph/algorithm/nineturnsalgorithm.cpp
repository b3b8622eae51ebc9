#include "candlegraph/algorithm/nineturnsalgorithm.h"

namespace candlegraph {

NineTurnsAlgorithm::Result NineTurnsAlgorithm::compute(const BarColumns& bars)
{
    Result out;
    const size_t n = bars.size();
    if (n < kMinBars)
        return out;
    out.write = true;
    out.up.assign(n, 0);
    out.down.assign(n, 0);
    int direction = 0;
    size_t run = 0;
    for (size_t i = 4; i < n; ++i) {
        const double c = bars.close[i];
        const double before = bars.close[i - 4];
        const int h = c > before ? 1 : (c < before ? -1 : 0); // equal or NaN ends a run
        if (direction == 0 || h != direction) {
            // The run that just ended unfinished loses its marks.
            for (size_t j = i - run; j < i; ++j)
                out.up[j] = out.down[j] = 0;
            run = 0;
        }
        const size_t l = h != 0 ? run + 1 : run;
        if (l >= 6 && l <= 9) {
            std::vector<qint8>& marks = h == 1 ? out.up : out.down;
            for (size_t j = i + 1 - l; j <= i; ++j)
                marks[j] = qint8(j + l - i);
        }
        direction = h;
        run = l == 9 ? 0 : l;
    }
    return out;
}

void NineTurnsAlgorithm::apply(const Result& result)
{
    if (!result.write)
        return;
    for (size_t i = 0; i < result.up.size() && i < data.size(); ++i) {
        CandleMo& c = *data[i];
        c.nineUp = result.up[i] ? QString::number(result.up[i]) : QString();
        c.nineDown = result.down[i] ? QString::number(result.down[i]) : QString();
    }
}

void NineTurnsAlgorithm::handle(Done done)
{
    apply(compute(columns()));
    done();
}

} // namespace candlegraph

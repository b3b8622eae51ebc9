#include "candlegraph/algorithm/nineturnsalgorithm.h"

#include "candlegraph/holder/dataholder.h"

#include <algorithm>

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
        c.nineUp = qint8(result.up[i]);
        c.nineDown = qint8(result.down[i]);
    }
}

bool NineTurnsAlgorithm::handleTick(bool)
{
    const CandleList& shown = dataHolder->candles; // newest first
    const size_t n = shown.size();
    if (n < std::max<size_t>(kMinBars, 6))
        return false;
    // Oldest-first index j; the same comparison as the full walk.
    const auto closeAt = [&](size_t j) { return shown[n - 1 - j]->close; };
    const auto sign = [&](size_t j) {
        const double c = closeAt(j), before = closeAt(j - 4);
        return c > before ? 1 : (c < before ? -1 : 0);
    };
    // The walk's state after the bar before the newest: its direction, and its run, which
    // is the length of the streak of that direction ending there, nine bars counting as none.
    const size_t last = n - 2;
    const int direction = sign(last);
    size_t streak = 0;
    if (direction != 0)
        for (size_t j = last; j >= 4 && sign(j) == direction; --j)
            ++streak;
    const size_t run = streak % 9;
    // The newest bar's step, as the full walk takes it, over the bars it can touch.
    const int h = sign(n - 1);
    const bool continues = direction != 0 && h == direction;
    const size_t l = continues ? run + 1 : (h != 0 ? 1 : 0);
    const size_t from = n - 1 - run; // oldest bar the step may rewrite
    for (size_t j = from; j < n; ++j) {
        qint8 up = 0, down = 0;
        const size_t firstOfRun = n - l; // l <= run + 1, so firstOfRun >= from
        if (l >= 6 && j >= firstOfRun)
            (h == 1 ? up : down) = qint8(j - firstOfRun + 1);
        CandleMo& c = *shown[n - 1 - j];
        c.nineUp = up;
        c.nineDown = down;
    }
    return true;
}

void NineTurnsAlgorithm::handle(Done done)
{
    apply(compute(columns()));
    done();
}

} // namespace candlegraph

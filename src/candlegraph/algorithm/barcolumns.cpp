/*
 * Copies candle fields into parallel columns, one slot per bar in list order, and turns such
 * columns into formula input rows.
 */
#include "candlegraph/algorithm/barcolumns.h"

#include <algorithm>

namespace candlegraph {

BarColumns BarColumns::of(const CandleList& list, size_t count)
{
    // A count past the end is cut to the list's length, which is how the default takes the whole
    // list.
    const size_t n = std::min(count, list.size());
    BarColumns b;
    b.open.resize(n);
    b.high.resize(n);
    b.low.resize(n);
    b.close.resize(n);
    b.volume.resize(n);
    b.time.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const CandleMo& c = *list[i];
        b.open[i] = c.open;
        b.high[i] = c.high;
        b.low[i] = c.low;
        b.close[i] = c.close;
        b.volume[i] = c.volume;
        b.time[i] = c.time;
    }
    return b;
}

BarColumns BarColumns::closesOf(const CandleList& list)
{
    // The other columns stay empty, so they must not be indexed by bar.
    BarColumns b;
    b.close.reserve(list.size());
    for (const CandlePtr& c : list)
        b.close.push_back(c->close);
    return b;
}

std::vector<formulakit::HistoryData> formulaBars(const BarColumns& bars)
{
    return bars.makeRows();
}

std::vector<formulakit::HistoryData> candlesToFormulaBars(const CandleList& list)
{
    return formulaBars(BarColumns::of(list));
}

} // namespace candlegraph

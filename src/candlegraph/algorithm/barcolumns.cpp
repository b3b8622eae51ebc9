#include "candlegraph/algorithm/barcolumns.h"

#include <algorithm>

namespace candlegraph {

BarColumns BarColumns::of(const CandleList& list, size_t count)
{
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
    BarColumns b;
    b.close.reserve(list.size());
    for (const CandlePtr& c : list)
        b.close.push_back(c->close);
    return b;
}

std::vector<formulakit::HistoryData> formulaBars(const BarColumns& bars)
{
    std::vector<formulakit::HistoryData> out;
    out.reserve(bars.size());
    corekit::LocalOffsets offsets;
    for (size_t i = 0; i < bars.size(); ++i)
        out.emplace_back(bars.close[i], bars.high[i], bars.low[i], bars.open[i], bars.volume[i], bars.time[i],
                         qint64(i) + 1, offsets);
    return out;
}

std::vector<formulakit::HistoryData> formulaBars(const BarColumns& bars, const BarColumns& previousBars,
                                                 const std::vector<formulakit::HistoryData>& previous)
{
    if (previous.size() != previousBars.size())
        return formulaBars(bars);
    // Bars keep their place oldest first: a live tick changes the tail, a new bar adds one.
    std::vector<formulakit::HistoryData> out;
    out.reserve(bars.size());
    corekit::LocalOffsets offsets;
    for (size_t i = 0; i < bars.size(); ++i) {
        if (i < previous.size() && bars.sameBar(i, previousBars, i))
            out.push_back(previous[i]);
        else
            out.emplace_back(bars.close[i], bars.high[i], bars.low[i], bars.open[i], bars.volume[i], bars.time[i],
                             qint64(i) + 1, offsets);
    }
    return out;
}

std::vector<formulakit::HistoryData> candlesToFormulaBars(const CandleList& list)
{
    return formulaBars(BarColumns::of(list));
}

} // namespace candlegraph

#include "candlegraph/algorithm/maalgorithm.h"

#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include <algorithm>
#include <array>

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

void MaAlgorithm::resetNewest()
{
    if (dataHolder->candles.empty())
        return;
    for (double CandleMo::*slot : kSlots)
        (*dataHolder->candles.front()).*slot = CandleMo::invalid;
}

namespace {

// Each selected line's value on the bars oldest-first index `from`..n-1; closeAt(k) and
// barAt(j) read that order. Full runs and live ticks share it, so both sum alike.
template <class CloseAt, class BarAt>
void maLines(const MaConfigMo& config, size_t n, size_t from, CloseAt closeAt, BarAt barAt)
{
    const std::array<const IndicatorConfigItemMo*, 4> lines{&config.ma1, &config.ma2, &config.ma3, &config.ma4};
    for (const IndicatorConfigItemMo* line : lines) {
        // Compared before the cut, so a value of 5.5 needs 6 bars and a NaN none.
        if (!(double(n) > line->value) || !line->enable || !(line->value >= 1))
            continue;
        const size_t p = size_t(line->value);
        size_t slot = 0;
        while (!(*lines[slot] == *line))
            ++slot;
        size_t j = std::max(p, from);
        // Four windows side by side, each summed in its own order: the same values as one at
        // a time, without waiting on one chain of additions per window.
        for (; j + 4 <= n; j += 4) {
            std::array<double, 4> sum{};
            for (size_t k = 0; k < p; ++k)
                for (size_t w = 0; w < 4; ++w)
                    sum[w] += closeAt(j + w + 1 - p + k);
            for (size_t w = 0; w < 4; ++w)
                barAt(j + w).*kSlots[slot] = sum[w] / double(p);
        }
        for (; j < n; ++j) {
            double sum = 0;
            for (size_t k = j + 1 - p; k <= j; ++k)
                sum += closeAt(k);
            barAt(j).*kSlots[slot] = sum / double(p);
        }
    }
}

// Every bar's four slots in one pass over the bars (oldest first through barAt): each
// selected line's value, summed window by window exactly as maLines sums it, and invalid
// where a slot has none; so a full run needs no reset before it.
template <class CloseAt, class BarAt>
void maAllSlots(const MaConfigMo& config, size_t n, CloseAt closeAt, BarAt barAt)
{
    const std::array<const IndicatorConfigItemMo*, 4> lines{&config.ma1, &config.ma2, &config.ma3, &config.ma4};
    std::array<size_t, 4> period{}; // 0: the slot gets no line
    for (const IndicatorConfigItemMo* line : lines) {
        if (!(double(n) > line->value) || !line->enable || !(line->value >= 1))
            continue;
        size_t slot = 0;
        while (!(*lines[slot] == *line))
            ++slot;
        period[slot] = size_t(line->value);
    }
    const auto window = [&](size_t j, size_t p) {
        double sum = 0;
        for (size_t k = j + 1 - p; k <= j; ++k)
            sum += closeAt(k);
        return sum / double(p);
    };
    for (size_t j = 0; j < n; j += 4) {
        const size_t width = std::min<size_t>(4, n - j);
        std::array<CandleMo*, 4> bar{};
        for (size_t w = 0; w < width; ++w)
            bar[w] = &barAt(j + w);
        for (size_t slot = 0; slot < 4; ++slot) {
            const size_t p = period[slot];
            if (p != 0 && width == 4 && j >= p) {
                std::array<double, 4> sum{};
                for (size_t k = 0; k < p; ++k)
                    for (size_t w = 0; w < 4; ++w)
                        sum[w] += closeAt(j + w + 1 - p + k);
                for (size_t w = 0; w < 4; ++w)
                    (*bar[w]).*kSlots[slot] = sum[w] / double(p);
                continue;
            }
            for (size_t w = 0; w < width; ++w)
                (*bar[w]).*kSlots[slot] = p != 0 && j + w >= p ? window(j + w, p) : CandleMo::invalid;
        }
    }
}

} // namespace

void MaAlgorithm::handle(Done done)
{
    const CandleList& shown = dataHolder->candles;
    const size_t n = shown.size();
    std::shared_ptr<const std::vector<double>> closes;
    try {
        closes = dataHolder->closesOldestFirst();
    } catch (...) {
        reset(); // the run left the reset out
        throw;
    }
    const std::vector<double>& close = *closes;
    maAllSlots(*configHolder->maConfig, n, [&](size_t k) { return close[k]; },
               [&](size_t j) -> CandleMo& { return *shown[n - 1 - j]; });
    done();
}

void MaAlgorithm::computeNewest(const CandleList& newestFirst, const MaConfigMo& config)
{
    const size_t n = newestFirst.size();
    if (n == 0)
        return;
    for (double CandleMo::*slot : kSlots)
        (*newestFirst.front()).*slot = CandleMo::invalid;
    maLines(config, n, n - 1, [&](size_t k) { return newestFirst[n - 1 - k]->close; },
            [&](size_t j) -> CandleMo& { return *newestFirst[n - 1 - j]; });
}

bool MaAlgorithm::handleTick(bool)
{
    computeNewest(dataHolder->candles, *configHolder->maConfig);
    return true;
}

} // namespace candlegraph

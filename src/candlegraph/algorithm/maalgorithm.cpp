#include "candlegraph/algorithm/maalgorithm.h"

#include "candlegraph/algorithm/packedpair.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include <algorithm>
#include <array>
#include <cstring>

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

// The sums of the eight windows of p values that start at c[0..7], each added from zero in
// rising order, as a window summed on its own is: four independent chains of packed additions,
// where one chain would wait on each addition's latency.
void windowSums8(const double* c, size_t p, double* out)
{
    PackedPair s0 = {0, 0}, s1 = {0, 0}, s2 = {0, 0}, s3 = {0, 0};
    for (size_t k = 0; k < p; ++k) {
        s0 += loadPair(c + k);
        s1 += loadPair(c + k + 2);
        s2 += loadPair(c + k + 4);
        s3 += loadPair(c + k + 6);
    }
    std::memcpy(out, &s0, sizeof s0);
    std::memcpy(out + 2, &s1, sizeof s1);
    std::memcpy(out + 4, &s2, sizeof s2);
    std::memcpy(out + 6, &s3, sizeof s3);
}

#if CANDLEGRAPH_WIDE_LANES
// windowSums8 for sixteen windows on the wider registers: each lane still adds its window from
// zero in rising order.
[[gnu::target("avx")]] void windowSums16Wide(const double* c, size_t p, double* out)
{
    PackedQuad s0 = {0, 0, 0, 0}, s1 = {0, 0, 0, 0}, s2 = {0, 0, 0, 0}, s3 = {0, 0, 0, 0};
    for (size_t k = 0; k < p; ++k) {
        s0 += loadQuad(c + k);
        s1 += loadQuad(c + k + 4);
        s2 += loadQuad(c + k + 8);
        s3 += loadQuad(c + k + 12);
    }
    std::memcpy(out, &s0, sizeof s0);
    std::memcpy(out + 4, &s1, sizeof s1);
    std::memcpy(out + 8, &s2, sizeof s2);
    std::memcpy(out + 12, &s3, sizeof s3);
}
#endif

// The sums of the sixteen windows of p values that start at c[0..15].
void windowSums16(const double* c, size_t p, double* out)
{
#if CANDLEGRAPH_WIDE_LANES
    if (wideLanes())
        return windowSums16Wide(c, p, out);
#endif
    windowSums8(c, p, out);
    windowSums8(c + 8, p, out + 8);
}

// The four slots' periods (0: the slot gets no line).
std::array<size_t, 4> slotPeriods(const MaConfigMo& config, size_t n)
{
    const std::array<const IndicatorConfigItemMo*, 4> lines{&config.ma1, &config.ma2, &config.ma3, &config.ma4};
    std::array<size_t, 4> period{};
    for (const IndicatorConfigItemMo* line : lines) {
        if (!(double(n) > line->value) || !line->enable || !(line->value >= 1))
            continue;
        size_t slot = 0;
        while (!(*lines[slot] == *line))
            ++slot;
        period[slot] = size_t(line->value);
    }
    return period;
}

// Bars j0..j1-1 (oldest first; j0 a multiple of sixteen) of every bar's four slots as four
// lines, closes oldest first in close: each selected line's value, summed window by window
// exactly as maLines sums it, and invalid where a slot has none; so a full run needs no reset
// before it.
void maAllSlots(const std::array<size_t, 4>& period, size_t n, const double* close, size_t j0, size_t j1,
                double* const* out)
{
    const auto window = [&](size_t j, size_t p) {
        double sum = 0;
        for (size_t k = j + 1 - p; k <= j; ++k)
            sum += close[k];
        return sum / double(p);
    };
    constexpr size_t kLanes = 16;
    for (size_t slot = 0; slot < 4; ++slot) {
        const size_t p = period[slot];
        for (size_t j = j0; j < j1; j += kLanes) {
            const size_t width = std::min<size_t>(kLanes, std::min(n, j1) - j);
            double* value = out[slot] + (j - j0);
            if (p != 0 && width == kLanes && j >= p) {
                windowSums16(close + j + 1 - p, p, value);
                const PackedPair div = {double(p), double(p)};
                for (size_t w = 0; w < kLanes; w += 2) {
                    const PackedPair mean = loadPair(value + w) / div;
                    std::memcpy(value + w, &mean, sizeof mean);
                }
                continue;
            }
            for (size_t w = 0; w < width; ++w)
                value[w] = p != 0 && j + w >= p ? window(j + w, p) : CandleMo::invalid;
        }
    }
}

} // namespace

void MaAlgorithm::handle(Done done)
{
    const size_t n = dataHolder->candles.size();
    try {
        const std::shared_ptr<const std::vector<double>> closes = dataHolder->closesOldestFirst();
        const std::array<size_t, 4> period = slotPeriods(*configHolder->maConfig, n);
        dataHolder->putResultLines({&CandleMo::ma1, &CandleMo::ma2, &CandleMo::ma3, &CandleMo::ma4}, 0,
                                   [closes, period, n](size_t j0, size_t j1, double* const* out) {
                                       maAllSlots(period, n, closes->data(), j0, j1, out);
                                   },
                                   DataHolder::Blocks::standAlone);
    } catch (...) {
        reset(); // the run left the reset out
        throw;
    }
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

#include "candlegraph/algorithm/bollalgorithm.h"

#include "candlegraph/algorithm/packedpair.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace candlegraph {

void BollAlgorithm::reset()
{
    for (const CandlePtr& c : dataHolder->candles)
        c->bollUp = c->bollMb = c->bollDn = CandleMo::invalid;
}

namespace {

// put(j, up, middle, down) takes the bands of bars from..end-1 (oldest first) of n bars.
template <class CloseAt, class Put>
void bollBands(double value, size_t n, size_t from, size_t end, CloseAt closeAt, Put put)
{
    // The cut period must fit the bars: a value in [n, n + 1) still gives n.
    if (!(value >= 1) || !(value < double(n) + 1))
        return;
    const size_t p = size_t(value);
    size_t j = std::max(p - 1, from);
    // Four windows side by side, each summed in its own order: the same values as one at a
    // time, without waiting on one chain of additions per window.
    for (; j + 4 <= end; j += 4) {
        const size_t first = j + 1 - p;
        std::array<double, 4> base{}, offsets{}, m{}, squares{};
        for (size_t w = 0; w < 4; ++w)
            base[w] = closeAt(first + w);
        for (size_t k = 0; k < p; ++k)
            for (size_t w = 0; w < 4; ++w)
                offsets[w] += closeAt(first + w + k) - base[w];
        for (size_t w = 0; w < 4; ++w)
            m[w] = base[w] + offsets[w] / double(p);
        for (size_t k = 0; k < p; ++k)
            for (size_t w = 0; w < 4; ++w) {
                const double d = closeAt(first + w + k) - m[w];
                squares[w] += d * d;
            }
        for (size_t w = 0; w < 4; ++w) {
            const double d = BollAlgorithm::kWidth * std::sqrt(squares[w] / double(p));
            put(j + w, m[w] + d, m[w], m[w] - d);
        }
    }
    for (; j < end; ++j) {
        const size_t first = j + 1 - p;
        // Summed as offsets from the window's first close, so equal closes give their own
        // value back exactly and the bands close onto the middle line.
        const double base = closeAt(first);
        double offsets = 0;
        for (size_t k = first; k <= j; ++k)
            offsets += closeAt(k) - base;
        const double m = base + offsets / double(p);
        double squares = 0;
        for (size_t k = first; k <= j; ++k) {
            const double d = closeAt(k) - m;
            squares += d * d;
        }
        const double d = BollAlgorithm::kWidth * std::sqrt(squares / double(p));
        put(j, m + d, m, m - d);
    }
}

// The bands of the eight bars whose windows of p closes start at c[0..7]: bollBands's steps,
// lane by lane in the same order, on four independent chains of packed operations.
void bollBlock8(const double* c, size_t p, double* mid, double* squares)
{
    const PackedPair b0 = loadPair(c), b1 = loadPair(c + 2), b2 = loadPair(c + 4), b3 = loadPair(c + 6);
    PackedPair o0 = {0, 0}, o1 = {0, 0}, o2 = {0, 0}, o3 = {0, 0};
    for (size_t k = 0; k < p; ++k) {
        o0 += loadPair(c + k) - b0;
        o1 += loadPair(c + k + 2) - b1;
        o2 += loadPair(c + k + 4) - b2;
        o3 += loadPair(c + k + 6) - b3;
    }
    const PackedPair n = {double(p), double(p)};
    const PackedPair m0 = b0 + o0 / n, m1 = b1 + o1 / n, m2 = b2 + o2 / n, m3 = b3 + o3 / n;
    PackedPair q0 = {0, 0}, q1 = {0, 0}, q2 = {0, 0}, q3 = {0, 0};
    for (size_t k = 0; k < p; ++k) {
        const PackedPair d0 = loadPair(c + k) - m0, d1 = loadPair(c + k + 2) - m1;
        const PackedPair d2 = loadPair(c + k + 4) - m2, d3 = loadPair(c + k + 6) - m3;
        q0 += d0 * d0;
        q1 += d1 * d1;
        q2 += d2 * d2;
        q3 += d3 * d3;
    }
    const PackedPair m[] = {m0, m1, m2, m3};
    const PackedPair q[] = {q0, q1, q2, q3};
    std::memcpy(mid, m, sizeof m);
    std::memcpy(squares, q, sizeof q);
}

#if CANDLEGRAPH_WIDE_LANES
// bollBlock8 for sixteen bars on the wider registers, each lane in the same order.
[[gnu::target("avx")]] void bollBlock16Wide(const double* c, size_t p, double* mid, double* squares)
{
    const PackedQuad b0 = loadQuad(c), b1 = loadQuad(c + 4), b2 = loadQuad(c + 8), b3 = loadQuad(c + 12);
    PackedQuad o0 = {0, 0, 0, 0}, o1 = {0, 0, 0, 0}, o2 = {0, 0, 0, 0}, o3 = {0, 0, 0, 0};
    for (size_t k = 0; k < p; ++k) {
        o0 += loadQuad(c + k) - b0;
        o1 += loadQuad(c + k + 4) - b1;
        o2 += loadQuad(c + k + 8) - b2;
        o3 += loadQuad(c + k + 12) - b3;
    }
    const PackedQuad n = {double(p), double(p), double(p), double(p)};
    const PackedQuad m0 = b0 + o0 / n, m1 = b1 + o1 / n, m2 = b2 + o2 / n, m3 = b3 + o3 / n;
    PackedQuad q0 = {0, 0, 0, 0}, q1 = {0, 0, 0, 0}, q2 = {0, 0, 0, 0}, q3 = {0, 0, 0, 0};
    for (size_t k = 0; k < p; ++k) {
        const PackedQuad d0 = loadQuad(c + k) - m0, d1 = loadQuad(c + k + 4) - m1;
        const PackedQuad d2 = loadQuad(c + k + 8) - m2, d3 = loadQuad(c + k + 12) - m3;
        q0 += d0 * d0;
        q1 += d1 * d1;
        q2 += d2 * d2;
        q3 += d3 * d3;
    }
    const PackedQuad m[] = {m0, m1, m2, m3};
    const PackedQuad q[] = {q0, q1, q2, q3};
    std::memcpy(mid, m, sizeof m);
    std::memcpy(squares, q, sizeof q);
}
#endif

// The bands of the sixteen bars whose windows start at c[0..15].
void bollBlock16(const double* c, size_t p, double* mid, double* squares)
{
#if CANDLEGRAPH_WIDE_LANES
    if (wideLanes())
        return bollBlock16Wide(c, p, mid, squares);
#endif
    bollBlock8(c, p, mid, squares);
    bollBlock8(c + 8, p, mid + 8, squares + 8);
}

} // namespace

void BollAlgorithm::resetNewest()
{
    if (dataHolder->candles.empty())
        return;
    CandleMo& c = *dataHolder->candles.front();
    c.bollUp = c.bollMb = c.bollDn = CandleMo::invalid;
}

void BollAlgorithm::handle(Done done)
{
    const size_t n = dataHolder->candles.size();
    try {
        const std::shared_ptr<const std::vector<double>> closes = dataHolder->closesOldestFirst();
        const double value = configHolder->bollConfig->period.value;
        dataHolder->putResultLines({&CandleMo::bollUp, &CandleMo::bollMb, &CandleMo::bollDn}, 0,
                                   [closes, value, n](size_t j0, size_t j1, double* const* out) {
                                       bands(*closes, value, n, j0, j1, out);
                                   },
                                   DataHolder::Blocks::standAlone);
    } catch (...) {
        reset(); // the run left the reset out
        throw;
    }
    done();
}

void BollAlgorithm::bands(const std::vector<double>& close, double value, size_t n, size_t j0, size_t j1,
                          double* const* out)
{
    double* const upLine = out[0];
    double* const midLine = out[1];
    double* const dnLine = out[2];
    // The bars before the first band get none, as a reset leaves them.
    const size_t first = value >= 1 && value < double(n) + 1 ? size_t(value) - 1 : n;
    size_t j = j0;
    for (; j < std::min(first, j1); ++j)
        upLine[j - j0] = midLine[j - j0] = dnLine[j - j0] = CandleMo::invalid;
    if (j < j1) {
        const size_t p = first + 1;
        const PackedPair div = {double(p), double(p)};
        const PackedPair bandWidth = {kWidth, kWidth};
        constexpr size_t kLanes = 16;
        for (; j + kLanes <= j1; j += kLanes) {
            double* const mid = midLine + (j - j0);
            double* const dn = dnLine + (j - j0);
            double* const up = upLine + (j - j0);
            // The squares wait in the lower band's line until the bands are worked out.
            bollBlock16(close.data() + (j + 1 - p), p, mid, dn);
            // The scalar steps lane by lane, two lanes an instruction: the division and the
            // root are correctly rounded either way.
            for (size_t w = 0; w < kLanes; w += 2) {
                const PackedPair m = loadPair(mid + w);
                const PackedPair d = bandWidth * sqrtPair(loadPair(dn + w) / div);
                const PackedPair u = m + d, l = m - d;
                std::memcpy(up + w, &u, sizeof u);
                std::memcpy(dn + w, &l, sizeof l);
            }
        }
    }
    bollBands(value, n, j, j1, [&](size_t k) { return close[k]; },
              [&](size_t at, double up, double mid, double dn) {
                  upLine[at - j0] = up;
                  midLine[at - j0] = mid;
                  dnLine[at - j0] = dn;
              });
}

void BollAlgorithm::computeNewest(const CandleList& newestFirst, double period)
{
    const size_t n = newestFirst.size();
    if (n == 0)
        return;
    CandleMo& newest = *newestFirst.front();
    newest.bollUp = newest.bollMb = newest.bollDn = CandleMo::invalid;
    bollBands(period, n, n - 1, n, [&](size_t k) { return newestFirst[n - 1 - k]->close; },
              [&](size_t j, double up, double mid, double dn) {
                  CandleMo& c = *newestFirst[n - 1 - j];
                  c.bollUp = up;
                  c.bollMb = mid;
                  c.bollDn = dn;
              });
}

bool BollAlgorithm::handleTick(bool)
{
    computeNewest(dataHolder->candles, configHolder->bollConfig->period.value);
    return true;
}

} // namespace candlegraph

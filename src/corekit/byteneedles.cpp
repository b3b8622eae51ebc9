#include "corekit/byteneedles.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace corekit {

ByteNeedles::ByteNeedles(const std::vector<QByteArray>& needles)
{
    for (const QByteArray& n : needles) {
        if (n.isEmpty()) {
            m_hasEmpty = true;
            continue;
        }
        const std::size_t length = std::size_t(n.size());
        auto g = std::find_if(m_groups.begin(), m_groups.end(), [length](const Group& x) { return x.length == length; });
        if (g == m_groups.end()) {
            m_groups.push_back({});
            g = m_groups.end() - 1;
            g->length = length;
        }
        g->needles.push_back(n);
#if defined(__SSE2__)
        g->firsts.push_back({_mm_set1_epi8(n.front())});
        g->lasts.push_back({_mm_set1_epi8(n.back())});
#endif
    }
}

bool ByteNeedles::anyIn(QByteArrayView text) const
{
    if (m_hasEmpty)
        return true;
    for (const Group& g : m_groups)
        if (groupIn(g, text.data(), std::size_t(text.size())))
            return true;
    return false;
}

bool ByteNeedles::groupIn(const Group& g, const char* h, std::size_t n)
{
    const std::size_t k = g.length;
    if (k > n)
        return false;
    const auto wholeAt = [&g, h, k](std::size_t at) {
        for (const QByteArray& v : g.needles)
            if (std::memcmp(h + at, v.constData(), k) == 0)
                return true;
        return false;
    };
#if defined(__SSE2__)
    if (n >= k + 15) {
        const std::size_t count = g.needles.size();
        const auto blockHolds = [&](std::size_t at) {
            const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + at));
            const __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + at + k - 1));
            __m128i hits = _mm_setzero_si128();
            for (std::size_t j = 0; j < count; ++j)
                hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpeq_epi8(g.firsts[j].bytes, atFirst),
                                                        _mm_cmpeq_epi8(g.lasts[j].bytes, atLast)));
            for (unsigned mask = unsigned(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1)
                if (wholeAt(at + unsigned(std::countr_zero(mask))))
                    return true;
            return false;
        };
        std::size_t i = 0;
        for (; i + 15 + k <= n; i += 16)
            if (blockHolds(i))
                return true;
        // The last places, in one block that overlaps the one before.
        return i + k <= n && blockHolds(n - k - 15);
    }
#endif
    for (std::size_t i = 0; i + k <= n; ++i)
        for (const QByteArray& v : g.needles)
            if (h[i] == v.front() && h[i + k - 1] == v.back() && std::memcmp(h + i, v.constData(), k) == 0)
                return true;
    return false;
}

} // namespace corekit

#pragma once

#include <QStringView>

#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corekit::textscan {

// Whether the text holds `a`, and whether it holds `b`, in one pass over it: the feed's
// readers ask both of every item's content, and most contents hold neither.
[[nodiscard]] inline std::pair<bool, bool> holdsEach(QStringView text, char16_t a, char16_t b)
{
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    bool foundA = false;
    bool foundB = false;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    __m128i anyA = _mm_setzero_si128();
    __m128i anyB = _mm_setzero_si128();
    for (; end - p >= 8; p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        anyA = _mm_or_si128(anyA, _mm_cmpeq_epi16(v, va));
        anyB = _mm_or_si128(anyB, _mm_cmpeq_epi16(v, vb));
    }
    foundA = _mm_movemask_epi8(anyA) != 0;
    foundB = _mm_movemask_epi8(anyB) != 0;
#endif
    for (; p < end; ++p) {
        foundA |= *p == a;
        foundB |= *p == b;
    }
    return {foundA, foundB};
}

// Whether the text holds `c`.
[[nodiscard]] inline bool holds(QStringView text, char16_t c) { return holdsEach(text, c, c).first; }

} // namespace corekit::textscan

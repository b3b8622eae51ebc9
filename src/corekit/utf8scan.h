#pragma once

#include <cstddef>

namespace corekit {

// An ASCII digit: JSON numbers take no other.
[[nodiscard]] inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the well-formed UTF-8 sequence of two or more bytes at p (RFC 3629), 0 when it
// is not one: what the general JSON parser takes inside a string.
[[nodiscard]] inline std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    const auto isCont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    const unsigned char c = *p;
    const std::size_t avail = std::size_t(end - p);
    if (c >= 0xC2 && c <= 0xDF)
        return avail >= 2 && isCont(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (avail < 3 || !isCont(p[1]) || !isCont(p[2]))
            return 0;
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F))
            return 0; // overlong, or a surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (avail < 4 || !isCont(p[1]) || !isCont(p[2]) || !isCont(p[3]))
            return 0;
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))
            return 0; // overlong, or past U+10FFFF
        return 4;
    }
    return 0;
}

} // namespace corekit

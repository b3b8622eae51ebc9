#pragma once

#include <QtGlobal>

namespace candlegraph {

inline constexpr qint64 kDay = 86400; // seconds

// a mod b taking the sign of b, so a time before the epoch still falls in its own day.
[[nodiscard]] inline qint64 floorMod(qint64 a, qint64 b)
{
    const qint64 m = a % b;
    return m < 0 ? m + b : m;
}

} // namespace candlegraph

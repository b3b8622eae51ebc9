#pragma once

#include "corekit/json.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace candlegraph {

// A floating value truncated toward zero, held inside the 64-bit range (a huge stored value
// must not turn into an undefined conversion).
[[nodiscard]] inline qint64 truncToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (v <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(v));
}

// A JSON number as a 64-bit integer: integers as they are, floating values truncated.
[[nodiscard]] inline qint64 numberToInt64(const ordered_json& v)
{
    if (v.is_number_unsigned())
        return static_cast<qint64>(v.get<quint64>());
    if (v.is_number_integer())
        return v.get<qint64>();
    return truncToInt64(v.get<double>());
}

// The low 32 bits of an integer, as an ARGB colour.
[[nodiscard]] inline quint32 lowColorBits(qint64 v) { return static_cast<quint32>(static_cast<quint64>(v) & 0xFFFFFFFFu); }

// Colours are stored as the unsigned 32-bit ARGB integer.
[[nodiscard]] inline ordered_json colorJson(quint32 argb) { return ordered_json(static_cast<std::uint64_t>(argb)); }

} // namespace candlegraph

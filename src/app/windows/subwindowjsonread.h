/*
 * Lenient lookups in a JSON object: a non-object argument, a missing key or a value of another
 * type gives a fallback instead of an exception.
 */
#pragma once

#include "corekit/json.h"

#include <optional>

// Readers of call arguments shared by the float windows' channel ends.
namespace app::swjson {

// A number held as a float, such as 5.0, gives nullopt; an absent key stays distinct from a stored
// 0.
[[nodiscard]] inline std::optional<qint64> intAt(const ordered_json& j, const char* key)
{
    if (!j.is_object())
        return std::nullopt;
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

[[nodiscard]] inline bool boolAt(const ordered_json& j, const char* key)
{
    if (!j.is_object())
        return false;
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

[[nodiscard]] inline double numberAt(const ordered_json& j, const char* key)
{
    if (!j.is_object())
        return 0.0;
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
}

} // namespace app::swjson

#pragma once

#include "corekit/json.h"

#include <QString>

#include <optional>

namespace formulakit {

// How far a script's value at one bar reaches: `back` bars before it and `ahead` bars after.
// A run over a tail window gives the whole run's values on every bar that has its reach
// inside the window.
struct ScriptReach {
    int back = 0;
    int ahead = 0;
    [[nodiscard]] bool operator==(const ScriptReach&) const = default;
};

// The reach of a script whose every name and function is one with a bounded reach (the
// prices, its arguments and variables, element-wise arithmetic and conditions, fixed shifts
// and fixed-length means, per-bar drawings); nullopt when anything else appears (a recursive
// average, a count since the first bar, a bar number, a lookup of another series), or the
// script does not parse. `arguments` is the run's "Args" list (entries with "Name" and "Value").
[[nodiscard]] std::optional<ScriptReach> scriptReach(const QString& script, const ordered_json& arguments);

} // namespace formulakit

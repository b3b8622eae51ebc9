#pragma once

#include "corekit/json.h"

namespace formulakit {

// The built-in pattern formulas. Every call builds a new definition map with the keys
// "Name", "Description", "IsMainIndex", "Args", ("Enum"), "Script".
[[nodiscard]] ordered_json epiDefinition();
[[nodiscard]] ordered_json pglDefinition();
[[nodiscard]] ordered_json pinbarDefinition();

} // namespace formulakit

#pragma once

#include "corekit/json.h"

namespace corekit {

// The same result as parseJsonText, read in one pass that builds the value directly, for
// the flash feed's many small bodies. What that pass does not take (any error, a byte-order
// mark, an integer of more than 18 digits, nesting past the limit) goes to parseJsonText,
// so values, errors and their texts are those of parseJsonText.
[[nodiscard]] JsonParseResult parseJsonTextQuick(const char* data, qsizetype size, const JsonLimits& limits = {});

} // namespace corekit

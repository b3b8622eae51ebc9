#pragma once

#include <QString>

namespace candlegraph {

// Seconds of one bar of a period code: 2 = 300, 3 = 1800, 4 = 3600, 5 = 86400,
// 6 = 604800, 7 = 2592000, 8 = 7776000, 9 = 31104000, 13 = 600, 14 = 900, 16 = 7200,
// 18 = 14400, 19 = 21600, 20 = 28800, 21 = 43200; any other code (1, 22, 220 ...) 60.
[[nodiscard]] int periodToSeconds(int period);

// A double in its shortest round-trip decimal form, whole values with ".0" ("0.0", "1.5",
// "-0.0000101"): the text form records use for their numbers.
[[nodiscard]] QString formatDouble(double v);

} // namespace candlegraph

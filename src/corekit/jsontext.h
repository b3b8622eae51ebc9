#pragma once

#include "corekit/json.h"

#include <QByteArrayView>

namespace corekit {

// True when `text`, valid UTF-8 that parsed into `parsed`, is exactly what dumpJson(parsed)
// writes, so the text can stand for the dump (a log line need not write the value again).
// Conservative: false whenever unsure (white space, reals, "\u" and "\/" escapes, very long
// integers, repeated keys, a byte-order mark).
[[nodiscard]] bool isDumpOf(QByteArrayView text, const ordered_json& parsed);

} // namespace corekit

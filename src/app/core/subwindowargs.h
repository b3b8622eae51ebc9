#pragma once

#include "corekit/json.h"

#include <QStringList>
#include <optional>

namespace app {

// True when the process was started as a floating window engine ("multi_window" first).
[[nodiscard]] bool isSubWindowProcess(const QStringList& args);

// The argument map of a floating window: {"windowId": id} merged with the JSON object of the
// third argument, the id of the second argument winning when it parsed.
[[nodiscard]] std::optional<ordered_json> parseSubWindowArguments(const QStringList& args);

} // namespace app

#pragma once

#include "corekit/net/headermap.h"

namespace app::detail {

// The headers every detail tab sends: "x-token" even when signed out, "x-app-ver" with the
// desktop prefix, "x-udid" the stored install id or "".
[[nodiscard]] corekit::HeaderMap detailCommonHeaders(const QString& version);
// The pivot service's own set: no token.
[[nodiscard]] corekit::HeaderMap pivotHeaders();
// The stored install id, "" when there is none yet.
[[nodiscard]] QString storedUdid();

} // namespace app::detail

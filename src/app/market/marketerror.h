#pragma once

#include "corekit/jsonfields.h"

#include <QString>
#include <exception>
#include <functional>

namespace app {

// How the market calls and the bootstrap fail: the exception the call would throw, which
// is corekit::ApiError (envelope status not 200), corekit::NetError (transport, HTTP) or
// corekit::jsonfield::FormatError (a payload of the wrong shape: not an object where a record
// is expected, an order book without its price fields). Callers that care rethrow it and catch the kind they handle.
using MarketFailure = std::function<void(const std::exception_ptr& error)>;

// One line for logs and views: the exception's own text.
[[nodiscard]] QString describeError(const std::exception_ptr& error);

} // namespace app

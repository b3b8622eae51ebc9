#pragma once

#include "corekit/jsonfields.h"

namespace app {

// A feed value of the wrong type: the whole item is refused. The field readers of
// corekit/jsonfields.h throw its FieldError kind.
using NewsFormatError = corekit::jsonfield::FormatError;

} // namespace app

#pragma once

#include "corekit/net/bytebufferhelper.h"

namespace app {

// The handlers read one unscrambled frame through the shared packet cursor.
using FlashBodyReader = corekit::ByteBufferHelper;

} // namespace app

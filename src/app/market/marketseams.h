#pragma once

#include "corekit/net/bytebuffer.h"

#include <QString>
#include <exception>
#include <functional>

namespace app {

// What the market dispatcher hands to subsystems built elsewhere: the home top slides'
// hot events (5001) and the price alerts' operations (10017). Unfilled seams log and drop.
struct MarketSeams {
    std::function<void(const QString& json)> hotEvent;
    // The buffer stands right after the message code.
    std::function<void(corekit::ByteBuffer& packet)> warnOperation;
    // After each accepted login on the market socket (the alert lists are asked for then).
    std::function<void()> marketOpened;
    // The market refused the signed-in user's token; the user centre has the last word on it.
    std::function<void()> tokenRefused;

    static MarketSeams& current();
};

// The toolkit's error report for an exception of the feed: a crash-log block with the
// context and the stack, at most one a minute for the same context and error type.
void reportMarketError(const std::exception& e, const QString& context);

} // namespace app

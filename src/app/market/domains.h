#pragma once

#include <QString>

namespace app {

// One market REST service: its origin and the two headers it expects.
struct Domain {
    QString baseUrl; // scheme and host, no trailing "/"
    QString version; // "x-version"
    QString appId;   // "x-app-id"
    bool operator==(const Domain&) const = default;
};

// The five market services, rebuilt from the configuration and the debug switches at every
// bootstrap. A debug switch changes only the version header, never the address.
class Domains {
public:
    static void refresh();

    static Domain dingPan;     // quote header configuration: "1.0.0", "99.0.0" in debug
    static Domain order;       // order book: "1.0.0"
    static Domain indicators;  // indicator data: "1.0.0", "0.1.0.0" in debug
    static Domain marketMsg;   // market messages: "1.0.0", "0.1.1.1" in debug
    static Domain capitalFlow; // capital flow: "1.2", "0.1" in debug
};

} // namespace app

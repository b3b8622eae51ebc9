#pragma once

#include <QString>
#include <functional>

namespace corekit {

// Diagnostic lines of the network layer and the image cache: standard output through the
// one console (Console::out), never the app log.
class NetConsole {
public:
    using Hook = std::function<void(const QString&)>;
    static void write(const QString& line);
    // Tests: every console line (masked) goes to the hook instead; an empty hook ends that.
    static void setHook(Hook hook);
};

} // namespace corekit

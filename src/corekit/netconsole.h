#pragma once

#include <QString>
#include <functional>

namespace corekit {

// Diagnostic console lines of the network layer (standard output, never the app log).
// Tests install a recorder.
class NetConsole {
public:
    using Hook = std::function<void(const QString&)>;
    static void write(const QString& line);
    static void setHook(Hook hook);
};

} // namespace corekit

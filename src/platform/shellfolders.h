#pragma once

#include <QString>

namespace platform {

// The per-user folders the app keeps its files in. Each folder exists when returned.
class ShellFolders {
public:
    virtual ~ShellFolders() = default;
    [[nodiscard]] virtual QString roamingAppData() const = 0; // settings, logs
    [[nodiscard]] virtual QString temp() const = 0;           // this app's temporary files
    [[nodiscard]] virtual QString cache() const = 0;          // app-owned caches
};

} // namespace platform

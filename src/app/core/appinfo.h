#pragma once

#include <QString>

namespace app {

// Build constants of the desktop client.
struct AppInfo {
    static QString productName() { return QStringLiteral("Quvio"); }
    static QString version() { return QStringLiteral("1.0.0"); }
};

} // namespace app

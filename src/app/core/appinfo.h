#pragma once

#include <QString>

namespace app {

// Build constants of the desktop client.
struct AppInfo {
    static QString productName() { return QStringLiteral("Quvio"); }
    static QString version() { return QStringLiteral("1.0.0"); }
    // The service line the about page shows.
    static QString contactNumber() { return QStringLiteral("400-000-0000"); }
};

} // namespace app

#pragma once

#include "corekit/appversion.h"

#include <QString>

namespace app {

// Build constants of the desktop client.
struct AppInfo {
    static QString productName() { return QStringLiteral("Quvio"); }
    // The app's own version text: the about page, the usage posts, the crash log's header and
    // the service headers that carry the app's version all give this one.
    static QString version() { return QString::fromLatin1(corekit::kAppVersion); }
    // The service line the about page shows.
    static QString contactNumber() { return QStringLiteral("400-000-0000"); }
};

} // namespace app

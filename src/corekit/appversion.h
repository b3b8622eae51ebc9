#pragma once

#include <QString>

namespace corekit {

// The client's own version: the about panel, the usage statistics and the crash log say it.
inline constexpr const char kAppVersion[] = "1.3.17";

// The application object's version when one was set, else this build's.
[[nodiscard]] inline QString appVersionText(const QString& applicationVersion)
{
    return applicationVersion.isEmpty() ? QString::fromLatin1(kAppVersion) : applicationVersion;
}

} // namespace corekit

#pragma once

#include <QString>

#include <cerrno>
#include <cstring>

namespace corekit {

// Why the last failed system call failed, as the system words it.
[[nodiscard]] inline QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace corekit

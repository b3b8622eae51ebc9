#pragma once

#include <QString>

namespace corekit {

class NetUtil {
public:
    // "0 B" below 1; else bytes / 1024^i with two decimals and B, KB, ... YB.
    [[nodiscard]] static QString formatFileSize(double bytes);
    // The same rule with the units cut at index maxUnit (0 = B ... 8 = YB); larger sizes
    // stay in the last unit instead of running past the table.
    [[nodiscard]] static QString formatSize(double bytes, int maxUnit);
};

} // namespace corekit

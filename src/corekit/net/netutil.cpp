/*
 * Turns a byte count into display text by dividing by 1024 until the value is below 1024 or the
 * unit limit is reached: 1536 becomes "1.50 KB".
 */
#include "corekit/net/netutil.h"

#include <array>

namespace corekit {

QString NetUtil::formatFileSize(double bytes) { return formatSize(bytes, 8); }

QString NetUtil::formatSize(double bytes, int maxUnit)
{
    static const std::array<const char*, 9> units{"B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    // Negated on purpose: a comparison with NaN is false, so NaN gives "0 B" as well.
    if (!(bytes >= 1))
        return QStringLiteral("0 B");
    maxUnit = qBound(0, maxUnit, int(units.size()) - 1);
    // Whole-number steps instead of ln(b)/ln(1024), which lands just under 2.0 for 1 MiB.
    int i = 0;
    double scaled = bytes;
    while (i < maxUnit && scaled >= 1024.0) {
        scaled /= 1024.0;
        ++i;
    }
    return QString::number(scaled, 'f', 2) + QLatin1Char(' ') + QLatin1String(units[size_t(i)]);
}

} // namespace corekit

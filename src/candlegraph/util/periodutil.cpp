/*
 * Turns period codes into bar lengths and doubles into text.
 */
#include "candlegraph/util/periodutil.h"

#include <QLocale>

#include <cmath>

namespace candlegraph {

int periodToSeconds(int period)
{
    switch (period) {
    case 2: return 300;
    case 3: return 1800;
    case 4: return 3600;
    case 5: return 86400;
    case 6: return 604800;
    // Codes 7, 8 and 9 are fixed spans of 30, 90 and 360 days.
    case 7: return 2592000;
    case 8: return 7776000;
    case 9: return 31104000;
    case 13: return 600;
    case 14: return 900;
    case 16: return 7200;
    case 18: return 14400;
    case 19: return 21600;
    case 20: return 28800;
    case 21: return 43200;
    default: return 60;
    }
}

QString formatDouble(double v)
{
    // NaN and infinities leave early, as they would otherwise get ".0" appended.
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    // The 'f' format has no exponent, so a missing point means a whole value: 5 gives "5.0".
    if (!s.contains(QLatin1Char('.')))
        s += QStringLiteral(".0");
    return s;
}

} // namespace candlegraph

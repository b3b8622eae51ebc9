#include "candlegraph/model/candle/resultmos.h"

#include "candlegraph/util/periodutil.h"

namespace candlegraph {

QString PglMo::toString() const
{
    return QStringLiteral("PglMo{top: ") + formatDouble(top) + QStringLiteral(", bottom: ") + formatDouble(bottom)
        + QLatin1Char('}');
}

} // namespace candlegraph

/*
 * Masks values for log lines: from 16 characters on the first two are shown, below that only the
 * length, and an empty value stays empty.
 */
#include "corekit/stringutil.h"

namespace corekit {

QString StringUtil::maskSecret(const QString& value)
{
    if (value.isEmpty())
        return {};
    const QString len = QLatin1Char('(') + QString::number(value.size()) + QLatin1Char(')');
    if (value.size() < 16)
        return QStringLiteral("****") + len;
    return value.left(2) + QStringLiteral("****") + len;
}

} // namespace corekit

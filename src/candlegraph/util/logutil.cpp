#include "candlegraph/util/logutil.h"

#include "corekit/console.h"
#include "corekit/logutils.h"

namespace candlegraph {

QString LogUtil::compose(const QString& message, const QString& tag)
{
    // The dash stays without a tag, so every chart line starts alike.
    return corekit::LogUtils::redact(QStringLiteral("tag: candlegraph-") + tag + QLatin1Char(' ') + message);
}

void LogUtil::e(const QString& message, const QString& tag)
{
#ifdef NDEBUG
    Q_UNUSED(message);
    Q_UNUSED(tag);
#else
    corekit::Console::warning(compose(message, tag));
#endif
}

} // namespace candlegraph

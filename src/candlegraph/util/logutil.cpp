#include "candlegraph/util/logutil.h"

#include "corekit/console.h"
#include "corekit/logutils.h"

namespace candlegraph {
namespace {
LogUtil::Sink& sink()
{
    static LogUtil::Sink s;
    return s;
}
} // namespace

QString LogUtil::compose(const QString& message, const QString& tag)
{
    // The dash stays without a tag, so every chart line starts alike.
    return corekit::LogUtils::redact(QStringLiteral("tag: candlegraph-") + tag + QLatin1Char(' ') + message);
}

void LogUtil::setSink(Sink s) { sink() = std::move(s); }

void LogUtil::e(const QString& message, const QString& tag)
{
    if (sink()) {
        sink()(compose(message, tag));
        return;
    }
#ifdef NDEBUG
    Q_UNUSED(message);
    Q_UNUSED(tag);
#else
    corekit::Console::warning(compose(message, tag));
#endif
}

} // namespace candlegraph

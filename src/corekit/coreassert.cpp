#include "corekit/coreassert.h"

#include "corekit/console.h"
#include "corekit/logutils.h"

namespace corekit::detail {

void coreAssertFailed(const char* condition, const char* file, int line)
{
    // The build may hand the compiler paths relative to the build folder.
    QString where = QString::fromUtf8(file);
    while (where.startsWith(QLatin1String("../")))
        where.remove(0, 3);
    const QString text = QStringLiteral("CORE_ASSERT(%1) failed at %2:%3")
                             .arg(QString::fromUtf8(condition), where)
                             .arg(line);
    Console::warning(text);
    LogUtils::e(text);
}

} // namespace corekit::detail

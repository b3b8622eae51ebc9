/*
 * Applies skin-dependent settings now and again on each skin change, and picks the asset path that
 * suits the current skin.
 */
#include "app/common/skinmgr.h"

namespace app {

// The first run is immediate, so callers need no separate initial setup. The connection ends with
// `context`; an empty `apply` yields an invalid connection.
QMetaObject::Connection SkinMgr::follow(QObject* context, std::function<void()> apply)
{
    if (!apply)
        return {};
    apply();
    return QObject::connect(&SkinRegistry::main(), &SkinController::skinChanged, context,
                            [apply = std::move(apply)] { apply(); });
}

// Falls back to the light path when no dark one is given. A path that already starts with ":/" is
// not prefixed twice, and an empty one stays empty.
QString SkinMgr::assetPath(const QString& lightPath, const QString& darkPath)
{
    const QString& p = (isDark() && !darkPath.isEmpty()) ? darkPath : lightPath;
    if (p.startsWith(QLatin1String(":/")) || p.isEmpty())
        return p;
    return QStringLiteral(":/") + p;
}

} // namespace app

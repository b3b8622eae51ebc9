#include "corekit/apppaths.h"

#include <QDir>
#include <QStandardPaths>

namespace corekit {
namespace {
QString& supportOverride() { static QString s; return s; }
QString& cacheOverride() { static QString s; return s; }

QString ensured(const QString& dir)
{
    QDir().mkpath(dir);
    return dir;
}
} // namespace

QString AppPaths::supportDir()
{
    if (!supportOverride().isEmpty())
        return ensured(supportOverride());
    const QString env = qEnvironmentVariable("ORVANTA_SUPPORT_DIR");
    if (!env.isEmpty())
        return ensured(env);
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                   + QStringLiteral("/orvanta"));
}

QString AppPaths::cacheDir()
{
    if (!cacheOverride().isEmpty())
        return ensured(cacheOverride());
    const QString env = qEnvironmentVariable("ORVANTA_CACHE_DIR");
    if (!env.isEmpty())
        return ensured(env);
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                   + QStringLiteral("/orvanta"));
}

QString AppPaths::tempDir()
{
    return ensured(cacheDir() + QStringLiteral("/tmp"));
}

void AppPaths::setSupportDirOverride(const QString& dir) { supportOverride() = dir; }
void AppPaths::setCacheDirOverride(const QString& dir) { cacheOverride() = dir; }

} // namespace corekit

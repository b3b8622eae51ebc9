#include "corekit/apppaths.h"

#include <QDir>
#include <QFile>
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

QString ensuredPrivate(const QString& dir)
{
    AppPaths::ensurePrivateDir(dir);
    return dir;
}
} // namespace

bool AppPaths::ensurePrivateDir(const QString& dir)
{
    if (!QDir().mkpath(dir))
        return false;
    // Also narrows a folder an earlier version created with the default mode.
    return QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString AppPaths::supportDir() { return ensuredPrivate(supportDirPath()); }

QString AppPaths::supportDirPath()
{
    if (!supportOverride().isEmpty())
        return supportOverride();
    const QString env = qEnvironmentVariable("ORVANTA_SUPPORT_DIR");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/orvanta");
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

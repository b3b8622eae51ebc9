/*
 * Resolves the support, cache and temp folders afresh on each call: an override wins, then a
 * non-empty environment variable, then the platform default. Apart from supportDirPath(), the
 * getters try to create the folder first, and they return the path even if that fails. The support
 * folder is also narrowed to its owner, while the others keep the mode mkpath gives them.
 */
#include "corekit/apppaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shlobj.h>
#endif

namespace corekit {
namespace {
// Built at first use, so static initialisers elsewhere can already ask for paths. There is no
// lock: set overrides before other threads read them.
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
#ifdef Q_OS_WIN
    // Roaming AppData + "\com.quvio\Quvio", the folder the restore program reads too.
    wchar_t appData[MAX_PATH] = {};
    // A failed lookup falls through to the generic data location below.
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)))
        return QDir::fromNativeSeparators(QString::fromWCharArray(appData)) + QStringLiteral("/com.quvio/Quvio");
#endif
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
    // Follows the cache override too: "/x" gives "/x/tmp".
    return ensured(cacheDir() + QStringLiteral("/tmp"));
}

void AppPaths::setSupportDirOverride(const QString& dir) { supportOverride() = dir; }
void AppPaths::setCacheDirOverride(const QString& dir) { cacheOverride() = dir; }

} // namespace corekit

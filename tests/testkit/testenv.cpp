/*
 * Shields a test from the machine it runs on, and locates or writes the files tests use. The
 * scoped classes note both the value and the presence of an environment variable before changing
 * it, and their destructors put it back. The environment belongs to the whole process, so scopes
 * touching the same variable have to end in the reverse order of their creation. The snapshot
 * helpers render or take a picture and write it as a PNG under one build folder, while the path
 * helpers join build-time roots with a relative name.
 */
#include "testenv.h"

#include "corekit/apppaths.h"
#include "corekit/clock.h"
#include "corekit/sputil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <ctime>
#include <cstdlib>

namespace testkit {

ScopedTestDirs::ScopedTestDirs()
{
    QDir root(m_dir.path());
    for (const char* sub : {"home", "config", "data", "cache", "support", "runtime"})
        root.mkpath(QString::fromLatin1(sub));
    // mkpath leaves the mode to the umask, so access for the owner alone is set explicitly.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setEnv("HOME", home());
    setEnv("XDG_CONFIG_HOME", m_dir.path() + QStringLiteral("/config"));
    setEnv("XDG_DATA_HOME", m_dir.path() + QStringLiteral("/data"));
    setEnv("XDG_CACHE_HOME", cacheDir());
    corekit::AppPaths::setSupportDirOverride(supportDir());
    // Only the parent cache folder was created above; this subfolder is not made here.
    corekit::AppPaths::setCacheDirOverride(cacheDir() + QStringLiteral("/orvanta"));
}

// The body runs before the members are destroyed, so the temporary folder still exists while the
// store is dropped and the paths are reset. QTemporaryDir removes it afterwards.
ScopedTestDirs::~ScopedTestDirs()
{
    // The preference store opens on first use in the support folder of that moment: it must
    // not outlive this one, or the next test writes into a removed folder.
    corekit::SpUtil::resetForTests();
    corekit::AppPaths::setSupportDirOverride({});
    corekit::AppPaths::setCacheDirOverride({});
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        // qgetenv returns an empty value both for an unset variable and for one set to nothing;
        // the flag tells them apart, so an unset one is removed again.
        if (it->had)
            qputenv(it->name.constData(), it->value);
        else
            qunsetenv(it->name.constData());
    }
}

void ScopedTestDirs::setEnv(const char* name, const QString& value)
{
    // The old state has to be recorded before the next line overwrites it.
    m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    qputenv(name, value.toUtf8());
}

QString ScopedTestDirs::root() const { return m_dir.path(); }
QString ScopedTestDirs::home() const { return m_dir.path() + QStringLiteral("/home"); }
QString ScopedTestDirs::supportDir() const { return m_dir.path() + QStringLiteral("/support"); }
QString ScopedTestDirs::cacheDir() const { return m_dir.path() + QStringLiteral("/cache"); }
QString ScopedTestDirs::runtimeDir() const { return m_dir.path() + QStringLiteral("/runtime"); }

// The initialisers read the old zone before the body replaces it. The order after that matters:
// tzset makes the C library reread TZ, and only then is the clock told, so that it meets the new
// zone.
ScopedTimeZone::ScopedTimeZone(const char* tz)
    : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
{
    qputenv("TZ", tz);
    tzset();
    corekit::Clock::zoneMayHaveChanged();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (m_had)
        qputenv("TZ", m_old);
    else
        qunsetenv("TZ");
    tzset();
    corekit::Clock::zoneMayHaveChanged();
}

// The name is copied into a QByteArray, so the caller's buffer need not outlive the object. An
// empty, non-null value goes to qputenv and does not remove the variable.
ScopedEnv::ScopedEnv(const char* name, const char* value)
    : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
{
    if (value)
        qputenv(name, value);
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        qputenv(m_name.constData(), m_old);
    else
        qunsetenv(m_name.constData());
}

ScopedOfflineServices::ScopedOfflineServices()
{
    // Variables outside these two lists are left as they are, so the address of a new service has
    // to be added here to be redirected.
    static const char* const http[] = {
        "QUVIO_MAIN_URL", "QUVIO_USER_URL", "QUVIO_APPSERVER_URL", "QUVIO_FLASH_URL", "QUVIO_FLASH_EXTRAS_URL",
        "QUVIO_MARKET_URL", "QUVIO_LOG_URL", "QUVIO_FILES_URL", "QUVIO_DATA_URL", "QUVIO_USERCONFIG_URL",
        "QUVIO_REFERENCE_URL", "QUVIO_COMMENT_URL", "QUVIO_LOGOUT_URL", "QUVIO_PRIVACY_URL", "QUVIO_WEB_URL",
        "QUVIO_MARKET_CAPITALFLOW_URL", "QUVIO_MARKET_DINGPAN_URL", "QUVIO_MARKET_INDICATORS_URL",
        "QUVIO_MARKET_MSG_URL", "QUVIO_MARKET_ORDER_URL", "QUVIO_REMOTE_CONFIG_URL", "QUVIO_CALENDAR_URL",
        "QUVIO_SEARCH_API_URL", "QUVIO_COMMUNITY_URL", "QUVIO_BOOKMARK_URL"};
    static const char* const sockets[] = {"QUVIO_FLASH_WS_URL", "QUVIO_MARKET_WS_URL", "QUVIO_CLASSIFY_WS_URL"};
    auto set = [this](const char* name, const char* value) {
        m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    };
    for (const char* name : http)
        set(name, "http://127.0.0.1:1");
    for (const char* name : sockets)
        set(name, "ws://127.0.0.1:1/");
}

ScopedOfflineServices::~ScopedOfflineServices()
{
    // Newest first, so a name listed twice would still end at the value it had before the object
    // existed.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->had)
            qputenv(it->name.constData(), it->value);
        else
            qunsetenv(it->name.constData());
    }
}

namespace {

// Creates the snapshot folder on demand, as saving an image does not. A slash in name would need
// its subfolder to exist already, and a repeated name overwrites the earlier picture.
QString snapshotPath(const QString& name)
{
    const QString dir = QStringLiteral(ORVANTA_SNAPSHOT_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

} // namespace

QImage grabSnapshot(QWidget* widget, const QString& name)
{
    // A hidden widget is shown first so that it gets its show and layout events; the attribute
    // must be set before show() to keep it off the screen. The widget stays shown afterwards.
    if (!widget->isVisible()) {
        widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        widget->show();
    }
    const QImage image = widget->grab().toImage();
    image.save(snapshotPath(name), "PNG");
    return image;
}

QString saveSnapshot(QWidget* widget, const QString& name)
{
    grabSnapshot(widget, name);
    return snapshotPath(name);
}

QString saveSnapshot(const QImage& image, const QString& name)
{
    const QString path = snapshotPath(name);
    image.save(path, "PNG");
    return path;
}

QString fixturePath(const QString& rel)
{
    // rel is joined unchanged, so "../src" reaches the folder beside the tests.
    return QStringLiteral(ORVANTA_TESTS_SOURCE_DIR) + QLatin1Char('/') + rel;
}

QString simulatorBinary()
{
    // The variable wins over the built path; an empty one counts as unset. Neither path is checked
    // for existence.
    const QString env = qEnvironmentVariable("QUVIO_SIM_BINARY");
    if (!env.isEmpty())
        return env;
    return QStringLiteral(ORVANTA_BINARY_DIR) + QStringLiteral("/tools/sim/quvio-sim");
}

} // namespace testkit

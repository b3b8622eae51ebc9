#include "platform/fake/fakebackends.h"

#include <QDir>
#include <QWidget>

namespace platform::fake {

std::optional<RegValue> FakeRegistry::value(const QString& key, const QString& name) const
{
    return m_doc.value(key, name);
}

bool FakeRegistry::setValue(const QString& key, const QString& name, const RegValue& value)
{
    // A refused write changes neither the document nor writeCount.
    if (failWrites)
        return false;
    ++writeCount;
    m_doc.setValue(key, name, value);
    return true;
}

bool FakeRegistry::removeValue(const QString& key, const QString& name)
{
    if (failWrites)
        return false;
    // The result is true whether or not the value existed, and removals are not added to
    // writeCount.
    m_doc.removeValue(key, name);
    return true;
}

bool FakeRegistry::removeKey(const QString& key)
{
    if (failWrites)
        return false;
    m_doc.removeKey(key);
    return true;
}

QStringList FakeRegistry::valueNames(const QString& key) const { return m_doc.valueNames(key); }

void FakeWallpaper::setWallpaper(const QString& imagePath, QObject*, SetDone done)
{
    // Recorded before the outcome is known, so refused attempts appear in history too.
    history << imagePath;
    // When refuse is set, the && stops before the registry is touched.
    const bool ok = !refuse
                    && m_platform.registry().setValue(QString::fromLatin1(kDesktopKey), QString::fromLatin1(kWallpaperValue),
                                                      RegValue::string(imagePath));
    if (done)
        done(ok);
}

QString FakeWallpaper::currentWallpaper() const
{
    return m_platform.registry()
        .stringValue(QString::fromLatin1(kDesktopKey), QString::fromLatin1(kWallpaperValue))
        .value_or(QString());
}

void FakeWallpaper::clearWallpaper()
{
    // A clear appears in history as an empty string, and it ignores refuse.
    history << QString();
    ++clears;
    m_platform.registry().setValue(QString::fromLatin1(kDesktopKey), QString::fromLatin1(kWallpaperValue),
                                   RegValue::string(QString()));
}

std::vector<WallpaperMonitor> FakeWallpaper::monitors() const
{
    // An explicit list wins, even an empty one; otherwise a single monitor is built from the
    // registry.
    if (shown)
        return *shown;
    Registry& reg = m_platform.registry();
    return {wallpaperMonitorFromRegistry(reg)};
}

bool FakeWallpaper::watch(QObject* context, std::function<void()> changed)
{
    // Counted before the checks, so failed attempts are included.
    ++watchCalls;
    if (failWatch || !context)
        return false;
    m_watches.emplace_back(QPointer<QObject>(context), std::move(changed));
    return true;
}

void FakeWallpaper::whenSettled(QObject* context, std::function<void()> done)
{
    if (context && done)
        done();
}

void FakeWallpaper::notifyChanged()
{
    // Iterates over a copy because a callback may call watch(), and growing m_watches would
    // invalidate the loop.
    const auto watches = m_watches;
    for (const auto& [ctx, fn] : watches)
        if (ctx && fn)
            fn();
}

int FakeWallpaper::liveWatches() const
{
    int n = 0;
    // Entries are not erased when their context dies; the QPointer turns null and stops counting.
    for (const auto& w : m_watches)
        n += w.first ? 1 : 0;
    return n;
}

void FakeWallpaper::useFolders(const QString& cachedDir, const QString& defaultDir)
{
    places = {};
    // Builds 3 x 5 x 5 = 75 candidates with the extension varying fastest: the first two are
    // cachedDir/TranscodedWallpaper and cachedDir/TranscodedWallpaper.jpg.
    for (const char* folder : {"", "/CachedFiles", "/RoamedThemeFiles/DesktopBackground"})
        for (const char* name : {"TranscodedWallpaper", "Transcoded_000", "Transcoded_001", "Transcoded_002", "Transcoded_003"})
            for (const char* ext : {"", ".jpg", ".jpeg", ".bmp", ".png"})
                places.cachedCopies << cachedDir + QLatin1String(folder) + QLatin1Char('/') + QLatin1String(name) + QLatin1String(ext);
    for (const char* name : {"img19.png", "img0.png", "img19.jpg", "img0.jpg"})
        places.defaultPictures << defaultDir + QLatin1Char('/') + QLatin1String(name);
    places.defaultFolder = defaultDir;
}

namespace {
QString made(const QString& dir)
{
    // Created on request, so callers can write into the returned folder straight away.
    QDir().mkpath(dir);
    return dir;
}
} // namespace

QString FakeShellFolders::roamingAppData() const { return made(m_root + QStringLiteral("/roaming")); }
QString FakeShellFolders::temp() const { return made(m_root + QStringLiteral("/temp")); }
QString FakeShellFolders::cache() const { return made(m_root + QStringLiteral("/cache")); }

bool FakeProcessLauncher::startDetached(const QString& program, const QStringList& arguments, const QString&)
{
    // Logged even when detachedResult reports failure; the last field separates these calls from
    // those made by run().
    calls.append({program, arguments, true});
    return detachedResult;
}

void FakeProcessLauncher::run(const QString& program, const QStringList& arguments, QObject*, Done done, int)
{
    const Call call{program, arguments, false};
    calls.append(call);
    ProcessResult r;
    r.started = true;
    r.exitCode = 0;
    // respond replaces the whole result, so it must set started and exitCode itself.
    if (respond)
        r = respond(call);
    if (done)
        done(r);
}

std::optional<QByteArray> FakeSecretProtector::seal(const QByteArray& plain)
{
    if (unavailable)
        return std::nullopt;
    QByteArray out = plain;
    // XOR with a fixed byte is its own inverse: 'A' (0x41) becomes 0x1b, and unseal() turns 0x1b
    // back into 0x41.
    for (char& c : out)
        c = static_cast<char>(c ^ 0x5a);
    return QByteArrayLiteral("fake-sealed:") + out;
}

std::optional<QByteArray> FakeSecretProtector::unseal(const QByteArray& sealed)
{
    const QByteArray prefix = QByteArrayLiteral("fake-sealed:");
    // Data without the prefix is rejected, so plain text passed in by mistake fails instead of
    // coming back scrambled.
    if (unavailable || !sealed.startsWith(prefix))
        return std::nullopt;
    QByteArray out = sealed.mid(prefix.size());
    for (char& c : out)
        c = static_cast<char>(c ^ 0x5a);
    return out;
}

void FakeWindowManager::bringToFront(QWidget* w)
{
    if (!w)
        return;
    states[w].minimized = false;
    w->show();
    w->raise();
    w->activateWindow();
}

FakeScreens::FakeScreens()
{
    ScreenDesc s;
    s.name = QStringLiteral("fake-0");
    s.geometry = QRect(0, 0, 1920, 1080);
    // The work area is 40 pixels shorter than the screen, so code that mixes up the two gives
    // different numbers.
    s.workArea = QRect(0, 0, 1920, 1040);
    s.primary = true;
    list << s;
}

ScreenDesc FakeScreens::primary() const
{
    for (const ScreenDesc& s : list) {
        if (s.primary)
            return s;
    }
    // With no screen marked primary the first one serves, and an empty list gives a default
    // description.
    return list.isEmpty() ? ScreenDesc{} : list.constFirst();
}

ScreenDesc FakeScreens::screenAt(const QPoint& point) const
{
    for (const ScreenDesc& s : list) {
        // The first match wins where screens overlap. With the default screen, x = 1919 is inside
        // and x = 1920 falls through to primary().
        if (s.geometry.contains(point))
            return s;
    }
    return primary();
}

void FakeColorScheme::start()
{
    if (m_started)
        return;
    m_started = true;
    // Light is the assumed starting point, so only a different scheme is announced.
    if (m_system != ColorScheme::Light)
        emit changed(m_system);
}

void FakeColorScheme::setSystemScheme(ColorScheme scheme)
{
    const ColorScheme before = current();
    m_system = scheme;
    // Before start() a change is stored silently, and start() then announces it if it is not
    // Light.
    if (m_started && current() != before)
        emit changed(scheme);
}

} // namespace platform::fake

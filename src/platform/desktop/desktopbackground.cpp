/*
 * Keeps the emulated registry in step with the wallpaper picked in the desktop's own settings. A
 * timer starts one reading at a time, through the settings portal or gsettings on GNOME and
 * through readDesktopPictures() on the other known desktops. The readings are asynchronous; a
 * successful one ends in apply(), which compares it with the last one and with the registry,
 * writes only differences and then calls the change callback. A second, faster timer compares the
 * registry file's stamp and calls the same callback. Neither timer runs before start().
 */
#include "platform/desktop/desktopbackground.h"

#include "corekit/console.h"
#include "platform/desktop/desktoppicture.h"
#include "platform/desktop/jsonfileregistry.h"
#include "platform/platform.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

namespace platform::desktop {
namespace {
const QString kBgPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kBgPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kBgInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kBgNamespace = QStringLiteral("org.gnome.desktop.background");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
constexpr int kBgCallTimeoutMs = 1000;
constexpr int kBgPollMs = 1000;
constexpr int kFileLookMs = 250;

// The value arrives as a variant, wrapped once more by the older Read method.
QVariant unwrapBackground(QVariant v)
{
    // Peels at most three layers and stops at the first plain value. A string inside two variants
    // takes two rounds and leaves the loop in the third.
    for (int i = 0; i < 3; ++i) {
        if (v.userType() == qMetaTypeId<QDBusVariant>())
            v = v.value<QDBusVariant>().variant();
        else if (v.userType() == qMetaTypeId<QDBusArgument>()) {
            QDBusVariant inner;
            v.value<QDBusArgument>() >> inner;
            v = inner.variant();
        } else
            break;
    }
    return v;
}

// gsettings prints GVariant text: 'file:///a.png'
QString gsettingsText(const QByteArray& out)
{
    QString s = QString::fromUtf8(out).trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\'')))
        s = s.mid(1, s.size() - 2);
    return s;
}

QString wallpaperKey(const char* key) { return QString::fromLatin1(key); }
} // namespace

DesktopBackgroundWatch::DesktopBackgroundWatch(Platform& platform, QDBusConnection bus, std::function<void()> changed,
                                               QObject* parent)
    : QObject(parent), m_platform(platform), m_bus(std::move(bus)), m_changed(std::move(changed))
{
    m_tick.setInterval(kBgPollMs);
    connect(&m_tick, &QTimer::timeout, this, &DesktopBackgroundWatch::poll);
    m_fileTick.setInterval(kFileLookMs);
    connect(&m_fileTick, &QTimer::timeout, this, &DesktopBackgroundWatch::lookAtFile);
}

bool DesktopBackgroundWatch::start()
{
    if (const auto* file = dynamic_cast<const JsonFileRegistry*>(&m_platform.registry())) {
        m_registryFile = file->filePath();
        const QString dir = QFileInfo(m_registryFile).absolutePath();
        if (!QDir().mkpath(dir)) {
            corekit::Console::warning(QStringLiteral("wallpaper: cannot watch ") + dir);
            return false;
        }
        // The stamp is taken before the first poll, so the file as it is now counts as seen and
        // only later changes are reported.
        m_fileSeen = corekit::fileStampOf(m_registryFile);
        m_fileTick.start();
    }
    poll();
    m_tick.start();
    return true;
}

// Looked at a few times a second rather than watched: an inotify instance holds up the
// process's exit by a kernel grace period (10-20 ms) when it is released.
void DesktopBackgroundWatch::lookAtFile()
{
    const corekit::FileStamp now = corekit::fileStampOf(m_registryFile);
    if (now == m_fileSeen)
        return;
    // Stored before the callback, so that a change made to the file during the callback still
    // counts as new at the next look.
    m_fileSeen = now;
    m_changed();
}

void DesktopBackgroundWatch::poll()
{
    // One reading at a time: a tick or signal that comes while answers are outstanding is dropped,
    // and a later tick catches up.
    if (m_reading)
        return;
    // The portal and gsettings answer with GNOME's setting whatever desktop runs: another
    // desktop is read through its own tool, and one without a road has nothing to follow.
    if (const DesktopKind kind = currentDesktopKind(); kind != DesktopKind::Gnome) {
        if (kind == DesktopKind::Unknown) {
            if (m_source == Source::Unknown)
                corekit::Console::info(QStringLiteral("wallpaper: no desktop setting to follow, the registry alone counts"));
            m_source = Source::None;
            m_tick.stop();
            return;
        }
        readFamily(kind);
        return;
    }
    if (m_source == Source::Unknown || m_source == Source::Portal)
        readPortal();
    else if (m_source == Source::Gsettings)
        readGsettings();
}

void DesktopBackgroundWatch::readPortal()
{
    if (!m_bus.isConnected()) {
        settleSource(false);
        return;
    }
    // All five values are asked at once and the replies come back on the event loop.
    struct Pending {
        std::optional<QVariant> options, scheme, uri, uriDark, primary;
        int left = 5;
    };
    auto pending = std::make_shared<Pending>();
    m_reading = true;
    // Runs once for each of the five keys, and the last run does the work. Its copies of the
    // shared pointer also keep alive the slots that ask() writes to through its into pointers.
    auto finished = [this, pending] {
        if (--pending->left > 0)
            return;
        // Cleared before settleSource(), which may start readGsettings() and set the flag again.
        // Clearing it afterwards would let a second reading overlap that one.
        m_reading = false;
        // picture-options stands for the whole background namespace: without it the portal is no
        // source. If it is missing once the portal is settled, this reading is dropped and the
        // next tick asks again.
        if (!pending->options) {
            settleSource(false);
            return;
        }
        settleSource(true);
        // A color-scheme of 1 is the portal's preference for dark; no answer counts as light.
        const bool dark = pending->scheme && pending->scheme->toUInt() == 1;
        Reading r;
        r.options = pending->options->toString();
        r.uri = (dark ? pending->uriDark : pending->uri).value_or(QVariant()).toString();
        r.primaryColor = pending->primary.value_or(QVariant()).toString();
        apply(r);
    };
    // Sends one query. The inner lambda gets itself as an argument so that it can run a second
    // time with the older method. On both routes finished() runs exactly once for the key, which
    // the countdown in Pending relies on.
    auto ask = [this, finished](const QString& ns, const QString& key, std::optional<QVariant>* into, bool older) {
        auto self = [](auto&& me, DesktopBackgroundWatch* w, QString ns, QString key, std::optional<QVariant>* into, bool older,
                       std::function<void()> finished) -> void {
            QDBusMessage call = QDBusMessage::createMethodCall(kBgPortalService, kBgPortalPath, kBgInterface,
                                                               older ? QStringLiteral("Read") : QStringLiteral("ReadOne"));
            call << ns << key;
            // The watcher is a child of this object, which is also the context of its callback, so
            // w is still valid whenever the callback runs.
            auto* watcher = new QDBusPendingCallWatcher(w->m_bus.asyncCall(call, kBgCallTimeoutMs), w);
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, w,
                             [me, w, ns, key, into, older, finished](QDBusPendingCallWatcher* done) {
                                 done->deleteLater();
                                 const QDBusMessage reply = done->reply();
                                 if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                                     *into = unwrapBackground(reply.arguments().constFirst());
                                 } else if (!older && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
                                     // Only an older portal without ReadOne is worth a second try.
                                     me(me, w, ns, key, into, true, finished);
                                     return;
                                 }
                                 // An error or a timeout counts down too; its slot just stays
                                 // empty.
                                 finished();
                             });
        };
        self(self, this, ns, key, into, older, finished);
    };
    ask(kBgNamespace, QStringLiteral("picture-options"), &pending->options, false);
    ask(kAppearanceNamespace, QStringLiteral("color-scheme"), &pending->scheme, false);
    ask(kBgNamespace, QStringLiteral("picture-uri"), &pending->uri, false);
    ask(kBgNamespace, QStringLiteral("picture-uri-dark"), &pending->uriDark, false);
    ask(kBgNamespace, QStringLiteral("primary-color"), &pending->primary, false);
}

void DesktopBackgroundWatch::readFamily(DesktopKind kind)
{
    m_reading = true;
    // The reader is given no context object, so this guarded pointer is what keeps a late answer
    // from reaching a deleted watch.
    readDesktopPictures(m_platform.processes(), kind, [self = QPointer<DesktopBackgroundWatch>(this)](const DesktopPictureReading& r) {
        if (!self)
            return;
        self->m_reading = false;
        // The main monitor's picture, as Windows records one.
        if (r.ok && !r.pictures.isEmpty())
            self->apply(Reading{r.pictures.first().value, QString(), QString()});
    });
}

void DesktopBackgroundWatch::settleSource(bool portalAnswered)
{
    // The source is decided once. A later portal failure does not switch to gsettings, and the
    // signal below is connected a single time.
    if (m_source != Source::Unknown)
        return;
    if (portalAnswered) {
        m_source = Source::Portal;
        m_bus.connect(kBgPortalService, kBgPortalPath, kBgInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        return;
    }
    m_source = QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty() ? Source::None : Source::Gsettings;
    if (m_source == Source::None)
        corekit::Console::info(QStringLiteral("wallpaper: no desktop setting to follow, the registry alone counts"));
    else
        readGsettings();
}

void DesktopBackgroundWatch::readGsettings()
{
    // Two processes a look: the background schema's keys in one listing, and the colour
    // scheme. A key an older desktop lacks (the dark picture, the colour scheme) stays
    // empty; only a background schema that cannot be listed means no setting to follow.
    struct Pending {
        Reading reading;
        bool dark = false;
        QString uriDark;
        int left = 2;
        bool failed = false;
    };
    auto pending = std::make_shared<Pending>();
    m_reading = true;
    auto finish = [this, pending] {
        if (--pending->left > 0)
            return;
        m_reading = false;
        if (pending->failed) {
            m_source = Source::None;
            corekit::Console::info(QStringLiteral("wallpaper: no desktop setting to follow, the registry alone counts"));
            return;
        }
        if (pending->dark && !pending->uriDark.isEmpty())
            pending->reading.uri = pending->uriDark;
        apply(pending->reading);
    };
    m_platform.processes().run(
        QStringLiteral("gsettings"), {QStringLiteral("list-recursively"), kBgNamespace}, this,
        [pending, finish](const ProcessResult& r) {
            bool options = false;
            if (r.started && r.exitCode == 0) {
                // "org.gnome.desktop.background picture-uri 'file:///a b.png'"
                for (const QString& line : QString::fromUtf8(r.standardOutput).split(QLatin1Char('\n'))) {
                    // Splits at the first two spaces only, so spaces in the value survive. In the
                    // line above k is 28 and v is 40, which gives the 11 characters of picture-uri
                    // as the key and everything from position 41 as the value.
                    const qsizetype k = line.indexOf(QLatin1Char(' '));
                    const qsizetype v = k < 0 ? -1 : line.indexOf(QLatin1Char(' '), k + 1);
                    if (v < 0)
                        continue;
                    const QString key = line.mid(k + 1, v - k - 1);
                    const QString value = gsettingsText(line.mid(v + 1).toUtf8());
                    if (key == QLatin1String("picture-uri"))
                        pending->reading.uri = value;
                    else if (key == QLatin1String("picture-uri-dark"))
                        pending->uriDark = value;
                    else if (key == QLatin1String("picture-options")) {
                        pending->reading.options = value;
                        options = true;
                    } else if (key == QLatin1String("primary-color"))
                        pending->reading.primaryColor = value;
                }
            }
            // A listing without picture-options counts as failed, just like a process that did not
            // start or ended with an error.
            if (!options)
                pending->failed = true;
            finish();
        },
        5000);
    m_platform.processes().run(
        QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme")},
        this,
        [pending, finish](const ProcessResult& r) {
            pending->dark = r.started && r.exitCode == 0 && gsettingsText(r.standardOutput) == QLatin1String("prefer-dark");
            finish();
        },
        5000);
}

void DesktopBackgroundWatch::onSettingChanged(const QString& ns, const QString&, const QDBusVariant&)
{
    // The signal's own value is not used: the result depends on several keys together, so a change
    // in either namespace reads them all again.
    if (ns == kBgNamespace || ns == kAppearanceNamespace)
        poll();
}

QString DesktopBackgroundWatch::registryColor(const QString& hex)
{
    // Seven characters are three pairs of digits; nine carry a fourth pair that the loop never
    // reads, so #112233ff gives 17 34 51.
    if (!hex.startsWith(QLatin1Char('#')) || (hex.size() != 7 && hex.size() != 9))
        return {};
    QStringList parts;
    for (int i = 1; i < 7; i += 2) {
        bool ok = false;
        const int n = hex.mid(i, 2).toInt(&ok, 16);
        if (!ok)
            return {};
        parts << QString::number(n);
    }
    return parts.join(QLatin1Char(' '));
}

void DesktopBackgroundWatch::apply(const Reading& reading)
{
    // A repeated reading is skipped, so another picture put into the registry in the meantime
    // stays until the desktop's own setting changes.
    if (m_last && *m_last == reading)
        return;
    m_last = reading;
    Registry& reg = m_platform.registry();
    const QString desktopKey = wallpaperKey(kDesktopKey);
    const QString typesKey = wallpaperKey(kWallpapersKey);
    const auto type = reg.dwordValue(typesKey, wallpaperKey(kBackgroundTypeValue));
    bool wrote = false;
    if (reading.options == QLatin1String("none")) {
        const QString color = registryColor(reading.primaryColor);
        const QString stored = reg.stringValue(wallpaperKey(kColorsKey), wallpaperKey(kBackgroundValue)).value_or(QString());
        // A missing type differs from 1 as well, so the first plain colour is written even if the
        // colour text already matches.
        if (type != 1u || stored != color) {
            reg.setValue(typesKey, wallpaperKey(kBackgroundTypeValue), RegValue::dword(1));
            reg.setValue(wallpaperKey(kColorsKey), wallpaperKey(kBackgroundValue), RegValue::string(color));
            wrote = true;
        }
    } else {
        const QUrl url(reading.uri);
        const QString path = url.isLocalFile() ? url.toLocalFile()
                                               : (reading.uri.startsWith(QLatin1Char('/')) ? reading.uri : QString());
        if (path.isEmpty())
            return;
        const QString stored = reg.stringValue(desktopKey, wallpaperKey(kWallpaperValue)).value_or(QString());
        // Here a missing type passes for a picture, so only a stored type other than 0 forces a
        // write when the path is the same.
        if (stored != path || (type && *type != 0)) {
            reg.setValue(desktopKey, wallpaperKey(kWallpaperValue), RegValue::string(path));
            reg.setValue(typesKey, wallpaperKey(kBackgroundTypeValue), RegValue::dword(0));
            wrote = true;
        }
    }
    if (wrote) {
        corekit::Console::info(QStringLiteral("wallpaper: the desktop's own setting changed, recorded"));
        m_changed();
    }
}

} // namespace platform::desktop

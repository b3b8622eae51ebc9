/*
 * Picks one source for the light or dark scheme and reports changes from it. start() makes a
 * blocking read of the portal: an answer selects the change signal, no usable answer selects the
 * polling timer, and that choice is not revisited. Initial reads, signals and timer ticks all end
 * in update(), which filters out repeats, so listeners hear only real changes.
 */
#include "platform/desktop/portalcolorscheme.h"
#include "platform/native/themerule.h"
#include "platform/nativeadapters.h"

#include "corekit/console.h"
#include "platform/platform.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDebug>

namespace platform::desktop {
namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kCallTimeoutMs = 1000;

// The value arrives as a variant, wrapped once more by the older Read method.
std::optional<uint> unwrapUint(QVariant v)
{
    // Peels one wrapper per pass, whether it is a ready variant or a still marshalled argument. A
    // plain number leaves the loop at once, a doubly wrapped one takes two passes, and the bound
    // of three stops deeper nesting.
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
    bool ok = false;
    const uint n = v.toUInt(&ok);
    // A value that does not convert gives no result, so it isn't mistaken for 0, which would read
    // as Light.
    if (!ok)
        return std::nullopt;
    return n;
}

// Only 1 gives Dark; 0, 2 and unknown numbers all give Light.
ColorScheme fromPortal(uint value) { return value == 1 ? ColorScheme::Dark : ColorScheme::Light; }
} // namespace

PortalColorScheme::PortalColorScheme(Platform& platform, QDBusConnection bus, QObject* parent)
    : ColorSchemeSource(parent), m_platform(platform), m_bus(std::move(bus))
{
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, [this] { update(readRegistry()); });
}

std::optional<ColorScheme> PortalColorScheme::readPortal() const
{
    if (!m_bus.isConnected())
        return std::nullopt;
    for (const char* method : {"ReadOne", "Read"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kInterface, QString::fromLatin1(method));
        call << kNamespace << kKey;
        // This blocks the calling thread. A timeout is not an UnknownMethod error, so a silent
        // portal costs about one second and Read is not tried.
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            if (const auto v = unwrapUint(reply.arguments().constFirst()))
                return fromPortal(*v);
            // A reply of an unusable type counts as no portal, which sends start() to the
            // registry.
            return std::nullopt;
        }
        // Only an older portal without ReadOne is worth a second try.
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            return std::nullopt;
    }
    return std::nullopt;
}

ColorScheme PortalColorScheme::readRegistry() const
{
    const QtRegistryStore store(m_platform.registry());
    return native::appsUseDarkTheme(store) ? ColorScheme::Dark : ColorScheme::Light;
}

void PortalColorScheme::start()
{
    if (m_started)
        return;
    m_started = true;
    if (const auto scheme = readPortal()) {
        m_portal = true;
        m_bus.connect(kPortalService, kPortalPath, kInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        // m_current begins as Light, so a first reading of Light emits nothing and only Dark is
        // announced.
        update(*scheme);
        return;
    }
    corekit::Console::info(QStringLiteral("color scheme: no desktop portal, following the registry value"));
    update(readRegistry());
    m_poll.start();
}

void PortalColorScheme::onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value)
{
    // The signal covers every portal setting, so others are dropped here.
    if (ns != kNamespace || key != kKey)
        return;
    if (const auto v = unwrapUint(value.variant()))
        update(fromPortal(*v));
}

void PortalColorScheme::update(ColorScheme scheme)
{
    if (scheme == m_current)
        return;
    // Stored before the emit, so a slot calling current() already sees the new scheme.
    m_current = scheme;
    corekit::Console::info(QStringLiteral("系统主题已切换: ")
                           + (scheme == ColorScheme::Dark ? QStringLiteral("深色") : QStringLiteral("浅色")));
    emit changed(scheme);
}

} // namespace platform::desktop

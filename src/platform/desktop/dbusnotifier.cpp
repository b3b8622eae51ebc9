/*
 * Sends desktop notifications over D-Bus without waiting for the answer to Notify. Both show
 * methods meet in notify(), which gives up silently if no notification service can be reached, and
 * the id in a toast's reply is kept in m_toastId so that the next toast can replace it.
 */
#include "platform/desktop/dbusnotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QGuiApplication>
#include <QVariantMap>

namespace platform::desktop {
namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int kToastTimeoutMs = 5000;
} // namespace

DBusNotifier::DBusNotifier(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {}

bool DBusNotifier::serviceAvailable() const
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    if (m_bus.interface()->isServiceRegistered(kService))
        return true;
    // A service that is not running still counts when the bus can start it on demand, so the
    // activatable names are asked too.
    const QDBusReply<QStringList> activatable = m_bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(kService);
}

void DBusNotifier::showToast(const QString& title, const QString& body) { notify(title, body, true); }
// The freedesktop form has no heading field: the title is the summary.
void DBusNotifier::showLocalNotification(const LocalNotification& n) { notify(n.title, n.body, false); }

void DBusNotifier::notify(const QString& title, const QString& body, bool toast)
{
    if (!serviceAvailable())
        return;
    QString appName = QGuiApplication::applicationDisplayName();
    if (appName.isEmpty())
        appName = QCoreApplication::applicationName();
    QVariantMap hints;
    // The hint must travel as a D-Bus byte, hence uchar; a plain 1 would go out as an int.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    if (toast)
        hints.insert(QStringLiteral("transient"), true);
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // Passing the last id replaces that toast, while 0 asks for a new notification. A timeout of
    // -1 leaves the duration to the service.
    msg << appName << (toast ? m_toastId : 0u) << QString() << title << body << QStringList() << hints
        << (toast ? kToastTimeoutMs : -1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(msg), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, toast] {
        const QDBusPendingReply<uint> reply = *watcher;
        if (toast && reply.isValid())
            m_toastId = reply.value();
        watcher->deleteLater();
    });
}

} // namespace platform::desktop

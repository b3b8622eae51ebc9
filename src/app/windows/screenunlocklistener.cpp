/*
 * Turns the lock state of the logind session into a stream of text events. The feed first asks
 * logind over the system bus which session is ours, then subscribes to that session's signals and
 * reads its current hint. Explicit Lock and Unlock signals and property changes arrive as separate
 * slots, and they share one remembered state that lets the hint stay silent when it brings nothing
 * new. The D-Bus method calls are asynchronous, so starting the feed does not wait for logind.
 */
#include "app/windows/screenunlocklistener.h"

#include "corekit/logutils.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariantMap>

namespace app {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
// Used in three roles: the interface of the Lock and Unlock signals, the first argument of the
// property read, and the filter for property changes.
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

ScreenUnlockListener& ScreenUnlockListener::instance()
{
    static ScreenUnlockListener listener;
    return listener;
}

ScreenUnlockListener::ScreenUnlockListener(QObject* parent) : QObject(parent) {}

void ScreenUnlockListener::post(const QString& text) { emit events(text); }

// Posts even when the state is already locked. Setting the state first means a LockedHint of true
// that follows finds no change and posts nothing.
void ScreenUnlockListener::onSessionLock()
{
    m_locked = true;
    post(kLocked);
}

void ScreenUnlockListener::onSessionUnlock()
{
    m_locked = false;
    post(kUnlocked);
}

void ScreenUnlockListener::onLockedHint(bool locked)
{
    // After onSessionLock() the state is true, so a hint of true stops here, while a later false
    // passes and posts "unlocked".
    if (locked == m_locked)
        return;
    m_locked = locked;
    post(locked ? kLocked : kUnlocked);
}

void ScreenUnlockListener::startLogindFeed()
{
    if (m_feedStarted)
        return;
    // Set before the bus is checked, so a call that finds no bus or no session also counts as the
    // one start and later calls return at once.
    m_feedStarted = true;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        corekit::LogUtils::i(QStringLiteral("screen lock events: no system bus"));
        return;
    }
    // "auto" is the caller's own session (or the user's display session).
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("GetSession"));
    call << QStringLiteral("auto");
    // The watcher is a child of this listener, so it goes away with it if no reply has come;
    // otherwise the handler deletes it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            corekit::LogUtils::i(QStringLiteral("screen lock events: no logind session: ") + reply.error().message());
            return;
        }
        subscribe(reply.value().path());
    });
}

// The signals are connected before the hint is read, so a change that happens while the read is
// under way is still delivered. The slots are named as strings, so their signatures must match the
// declarations in the header and the argument types of the D-Bus signals.
void ScreenUnlockListener::subscribe(const QString& path)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    bus.connect(kService, path, kSession, QStringLiteral("Lock"), this, SLOT(onSessionLock()));
    bus.connect(kService, path, kSession, QStringLiteral("Unlock"), this, SLOT(onSessionUnlock()));
    bus.connect(kService, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                SLOT(onPropertiesChanged(QString,QVariantMap,QStringList)));

    QDBusMessage get = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("Get"));
    get << kSession << QStringLiteral("LockedHint");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError())
            m_locked = reply.value().variant().toBool(); // the starting state posts nothing
    });
}

// PropertiesChanged covers every interface of the session object, hence the filter. A change that
// does not carry a LockedHint value leaves the state alone.
void ScreenUnlockListener::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                               const QStringList&)
{
    if (interface != kSession)
        return;
    const auto it = changed.constFind(QStringLiteral("LockedHint"));
    if (it != changed.constEnd())
        onLockedHint(it->toBool());
}

} // namespace app

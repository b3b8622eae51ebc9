/*
 * Starts a dbus-daemon child, reads its address from standard output and lets tests connect
 * clients or export objects on it. An empty address marks failure, so callers check ok() first.
 */
#include "dbusfixture.h"

#include <QDBusConnectionInterface>

PrivateBus::PrivateBus()
{
    // --nofork keeps the daemon our direct child, so kill() reaches it.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // The thread is not started then; quit() and wait() in the destructor return at once.
    if (!m_daemon.waitForStarted(5000))
        return;
    // At most 50 waits of 100 ms, about five seconds.
    for (int i = 0; i < 50 && !m_daemon.canReadLine(); ++i)
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    m_thread.start();
}

PrivateBus::~PrivateBus()
{
    if (!m_serviceConnection.isEmpty())
        QDBusConnection::disconnectFromBus(m_serviceConnection);
    m_thread.quit();
    m_thread.wait();
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

QDBusConnection PrivateBus::client(const QString& name) const
{
    return QDBusConnection::connectToBus(m_address, name);
}

bool PrivateBus::serve(const QString& service, const QString& path, QObject* object)
{
    // Later calls share this one connection.
    if (m_serviceConnection.isEmpty()) {
        m_serviceConnection = QStringLiteral("private-bus-service");
        QDBusConnection::connectToBus(m_address, m_serviceConnection);
    }
    QDBusConnection bus(m_serviceConnection);
    // Register first: exporting signals gives the object a helper child, which moves with it.
    const bool ok = bus.isConnected()
        && bus.registerObject(path, object, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && bus.registerService(service);
    object->moveToThread(&m_thread);
    return ok;
}

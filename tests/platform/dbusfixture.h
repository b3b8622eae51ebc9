#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QThread>
#include <memory>

// A private session bus for one test: a dbus-daemon child and a service connection whose
// objects live on their own thread, so blocking calls from the test thread get answered.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    [[nodiscard]] bool ok() const { return !m_address.isEmpty(); }
    [[nodiscard]] QString address() const { return m_address; }
    // A new client connection to this bus.
    [[nodiscard]] QDBusConnection client(const QString& name) const;
    // Registers the service name and exports the object (moved to the service thread).
    bool serve(const QString& service, const QString& path, QObject* object);

private:
    QProcess m_daemon;
    QString m_address;
    QThread m_thread;
    QString m_serviceConnection;
};

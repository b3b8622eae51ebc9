#pragma once

#include "platform/notifier.h"

#include <QDBusConnection>
#include <QObject>

namespace platform::desktop {

// Notifications through the desktop's org.freedesktop.Notifications service. Nothing
// happens when the bus or the service is missing.
class DBusNotifier final : public QObject, public Notifier {
    Q_OBJECT
public:
    explicit DBusNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void showToast(const QString& title, const QString& body) override;
    void showLocalNotification(const LocalNotification& n) override;
    // The service's id of the last toast (0 before the first answer).
    [[nodiscard]] uint lastToastId() const { return m_toastId; }

private:
    QDBusConnection m_bus;
    uint m_toastId = 0; // the last toast, replaced by the next one
    [[nodiscard]] bool serviceAvailable() const;
    void notify(const QString& title, const QString& body, bool toast);
};

} // namespace platform::desktop

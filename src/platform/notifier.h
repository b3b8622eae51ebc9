#pragma once

#include <QString>

namespace platform {

// Desktop notifications. Both calls return at once and never fail loudly: without a
// notification service they do nothing.
class Notifier {
public:
    virtual ~Notifier() = default;
    // A toast: transient, replaces the previous toast of this app.
    virtual void showToast(const QString& title, const QString& body) = 0;
    // A local notification: kept in the desktop's notification list.
    virtual void showLocalNotification(const QString& title, const QString& body) = 0;
};

} // namespace platform

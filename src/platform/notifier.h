#pragma once

#include <QString>

namespace platform {

// A notification kept in the desktop's list: a heading (the sender line where the desktop
// has one), a title, a body and the caller's id.
struct LocalNotification {
    QString heading;
    QString title;
    QString body;
    int id = 0;
};

// Desktop notifications. Both calls return at once and never fail loudly: without a
// notification service they do nothing.
class Notifier {
public:
    virtual ~Notifier() = default;
    // A toast: transient, replaces the previous toast of this app.
    virtual void showToast(const QString& title, const QString& body) = 0;
    // A local notification: kept in the desktop's notification list.
    virtual void showLocalNotification(const LocalNotification& n) = 0;
};

} // namespace platform

#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

namespace platform {

struct TrayMenuItem {
    QString key;   // reported by menuItemTriggered
    QString label;
};

// The notification-area icon with its context menu.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayIcon() override = default;

    [[nodiscard]] virtual bool isAvailable() const = 0;
    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& text) = 0;
    virtual void setMenuItems(const QList<TrayMenuItem>& items) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    [[nodiscard]] virtual bool isVisible() const = 0;

signals:
    void clicked();                              // left click (or activation)
    void menuItemTriggered(const QString& key);
};

} // namespace platform

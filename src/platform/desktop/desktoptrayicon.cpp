/*
 * Puts a QSystemTrayIcon and a QMenu behind the TrayIcon interface, turning activations into
 * clicked() and menu choices into menuItemTriggered() with the item's key.
 */
#include "platform/desktop/desktoptrayicon.h"

namespace platform::desktop {

DesktopTrayIcon::DesktopTrayIcon(QObject* parent)
    : TrayIcon(parent), m_menu(std::make_unique<QMenu>()), m_tray(this)
{
    m_tray.setContextMenu(m_menu.get());
    connect(&m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit clicked();
    });
}

DesktopTrayIcon::~DesktopTrayIcon()
{
    // The tray does not own the menu, so the pointer is taken back before the members are
    // destroyed.
    m_tray.setContextMenu(nullptr);
}

bool DesktopTrayIcon::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }
void DesktopTrayIcon::setIcon(const QIcon& icon) { m_tray.setIcon(icon); }
void DesktopTrayIcon::setToolTip(const QString& text) { m_tray.setToolTip(text); }

void DesktopTrayIcon::setMenuItems(const QList<TrayMenuItem>& items)
{
    // clear() deletes the old actions the menu owns, and their connections go with them.
    m_menu->clear();
    for (const TrayMenuItem& item : items) {
        QAction* action = m_menu->addAction(item.label);
        // Copied, because the lambda outlives the caller's list.
        const QString key = item.key;
        connect(action, &QAction::triggered, this, [this, key] { emit menuItemTriggered(key); });
    }
}

void DesktopTrayIcon::show() { m_tray.show(); }
void DesktopTrayIcon::hide() { m_tray.hide(); }
bool DesktopTrayIcon::isVisible() const { return m_tray.isVisible(); }

} // namespace platform::desktop

/*
 * Declares the tray icon built on Qt Widgets, holding the icon and its context menu together.
 */
#pragma once

#include "platform/trayicon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <memory>

namespace platform::desktop {

class DesktopTrayIcon final : public TrayIcon {
    Q_OBJECT
public:
    explicit DesktopTrayIcon(QObject* parent = nullptr);
    ~DesktopTrayIcon() override;

    [[nodiscard]] bool isAvailable() const override;
    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& text) override;
    void setMenuItems(const QList<TrayMenuItem>& items) override;
    void show() override;
    void hide() override;
    [[nodiscard]] bool isVisible() const override;

private:
    // Declared before m_tray, so it is destroyed after it; the tray keeps a plain pointer to this
    // menu.
    const std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon m_tray;
};

} // namespace platform::desktop

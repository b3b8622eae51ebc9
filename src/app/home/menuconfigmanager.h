#pragma once

#include "app/home/homepageindex.h"

#include <QList>
#include <QString>
#include <optional>

namespace app {

// One entry of the home menu, built anew on every build of the panel.
struct MenuItemConfig {
    QString label;
    HomeTab tab = HomeTab::news;
    QString icon;        // shown normally
    QString activeIcon;  // shown while hovered or selected
    bool isVip = false;  // the VIP entry: its own text colour
    std::optional<QString> badge;   // membership image over the avatar
    std::optional<QString> avatar;  // network address: shown in a circle instead of the icon
};

class MenuConfigManager {
public:
    // The entries in menu order for the current skin, window mode and user: the five
    // main tabs, the login entry (wide window only) and settings.
    [[nodiscard]] static QList<MenuItemConfig> buildMenuItems();
};

} // namespace app

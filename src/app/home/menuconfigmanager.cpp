/*
 * Builds the home menu's entries as plain data from the current skin, window mode and user.
 * Nothing is cached, so a skin switch, a login or a change of window mode reaches the menu only
 * when buildMenuItems() runs again. Each entry starts in entry(), and the login entry alone then
 * gets a badge and an avatar.
 */
#include "app/home/menuconfigmanager.h"

#include "app/account/userinfomag.h"
#include "uikit/skinmgr.h"
#include "app/core/windowutil.h"

namespace app {
namespace {

// Lets a missing badge or avatar be recognised by the optional alone, without a second test for an
// empty string.
std::optional<QString> nonEmpty(const QString& s)
{
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

MenuItemConfig entry(QString label, HomeTab tab, QString icon, QString activeIcon, bool isVip = false)
{
    MenuItemConfig c;
    c.label = std::move(label);
    c.tab = tab;
    c.icon = std::move(icon);
    c.activeIcon = std::move(activeIcon);
    c.isVip = isVip;
    return c;
}

} // namespace

QList<MenuItemConfig> MenuConfigManager::buildMenuItems()
{
    const bool dark = SkinMgr::isDark();
    // The skin is read once, so one list never mixes light and dark choices. Besides the normal
    // icons, only the VIP entry picks its active icon by skin; the others use one active icon for
    // both.
    const auto pick = [dark](const char* light, const char* darkPath) {
        return QString::fromLatin1(dark ? darkPath : light);
    };

    QList<MenuItemConfig> items;
    items << entry(QStringLiteral("快讯"), HomeTab::news, pick("assets/svg/h_log01.svg", "assets/dark/dark_news.svg"),
                   QStringLiteral("assets/svg/h_log.svg"));
    items << entry(QStringLiteral("VIP专区"), HomeTab::vip,
                   pick("assets/svg/vip_menu_sel.svg", "assets/dark/dark_vip_menu_sel.svg"),
                   pick("assets/svg/vip_menu.svg", "assets/dark/dark_vip_menu.svg"), true);
    items << entry(QStringLiteral("行情"), HomeTab::quotation, pick("assets/svg/h_shuju.svg", "assets/dark/dark_h_shuju.svg"),
                   QStringLiteral("assets/svg/quotation.svg"));
    items << entry(QStringLiteral("数据库"), HomeTab::database,
                   pick("assets/svg/database_icon.svg", "assets/dark/dark_database_icon.svg"),
                   QStringLiteral("assets/svg/sel_database_icon.svg"));
    items << entry(QStringLiteral("日历"), HomeTab::calendar, pick("assets/svg/h_rili.svg", "assets/dark/dark_calend.svg"),
                   QStringLiteral("assets/svg/h_rili01.svg"));

    // The narrow window's bottom bar has no room for the account entry.
    if (!WindowUtil::instance().isMiniWindow()) {
        const UserInfoMag& user = UserInfoMag::instance();
        const QString nick = user.strNick();
        const QString head = QStringLiteral("assets/svg/log_head.svg");
        // The nickname becomes the label as soon as there is one. The same head image is passed as
        // normal and active icon, so hovering or selecting the entry does not swap the picture.
        MenuItemConfig login = entry(nick.isEmpty() ? QStringLiteral("登录") : nick, HomeTab::login, head, head);
        login.badge = nonEmpty(user.strVipHeadImage());
        login.avatar = nonEmpty(user.strAvatar());
        items << login;
    }

    items << entry(QStringLiteral("设置"), HomeTab::settings, pick("assets/svg/h_setting.svg", "assets/dark/dark_setting.svg"),
                   QStringLiteral("assets/svg/h_setting01.svg"));
    return items;
}

} // namespace app

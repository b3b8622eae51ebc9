#include "app/account/settingspage.h"

namespace app {

SettingsPage::SettingsPage(QWidget* parent)
    : PlaceholderPage(QStringLiteral("SettingsPage"), parent)
{
}

SettingBar::SettingBar(QWidget* parent)
    : PlaceholderBar(QStringLiteral("SettingBar"), parent)
{
}

} // namespace app

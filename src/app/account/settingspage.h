#pragma once

#include "uikit/widgets/placeholderpage.h"

namespace app {

// The settings tab: its page and its bar; empty until the settings screens are built.
class SettingsPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);
};

class SettingBar : public PlaceholderBar {
    Q_OBJECT
public:
    explicit SettingBar(QWidget* parent = nullptr);
};

} // namespace app

#pragma once

#include "platform/autostart.h"

namespace platform::desktop {

// An XDG autostart entry "orvanta.desktop" in $XDG_CONFIG_HOME/autostart.
class XdgAutoStart : public AutoStart {
public:
    [[nodiscard]] static QString autostartFilePath();
    QString setEnabled(bool enabled) override;
    bool isEnabled() override;
};

} // namespace platform::desktop

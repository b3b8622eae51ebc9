#pragma once

#include "app/core/windowutil.h"

namespace app {

// The desktop's window features for core code: pages open as tabs of the web mini window,
// the dark mode reaches its pages while it is open, and the window bar's "浮窗" action opens
// or restores the news float window. Installing it also gives the mini windows their page.
class DesktopWindowBridgeImpl : public DesktopWindowBridge {
public:
    DesktopWindowBridgeImpl();
    void openWebMiniWindow(const QString& title, const QString& url) override;
    void openOrRestoreNewsFloatWindow() override;
    void syncWebMiniDarkMode(bool dark) override;
};

} // namespace app

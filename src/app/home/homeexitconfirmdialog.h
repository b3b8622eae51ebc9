#pragma once

class QWidget;

namespace app {

// "确认退出": keep the floating windows / run in the background, or close the program.
class HomeExitConfirmDialog {
public:
    static void show(QWidget* context);
    [[nodiscard]] static bool isShowing();
};

} // namespace app

#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace app {

// The tray icon and the close and exit flow of the main window.
class TrayService : public QObject {
    Q_OBJECT
public:
    static TrayService& instance();
    TrayService();

    // The window that hide/show/destroy act on; set at start-up.
    void setMainWindow(QWidget* window) { m_window = window; }
    void init();

    void showMainWindow();
    void hideMainWinToTray();            // completely, also from the task bar
    void noSubWindowHideMainWinToTray(); // to the tray only
    void closeWindow();
    void performExitAction();
    void destroyWin();

    void onTrayIconMouseDown();
    void onTrayMenuItemClick(const QString& key);

    [[nodiscard]] bool isHiddenWithSubWindows() const { return m_hiddenWithSubWindows; }

    // What ends the app once everything is closed (tests replace it).
    void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }

private:
    void reinitTray();
    void copyVoiceBackground();

    QPointer<QWidget> m_window;
    bool m_hiddenWithSubWindows = false;
    bool m_trayReady = false;
    std::function<void()> m_quit;
};

} // namespace app

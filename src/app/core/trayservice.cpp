/*
 * Runs the tray icon and decides whether closing the main window hides it or ends the app.
 * closeWindow() either posts a notification so the user can be asked, or applies the stored exit
 * action at once. Hiding has two forms, and m_hiddenWithSubWindows remembers the one used while
 * news windows are open, which changes what a tray click does. Showing or hiding the window also
 * rewrites the "appVoicePlay" setting. destroyWin() is the full shutdown path and ends in the quit
 * handler.
 */
#include "app/core/trayservice.h"

#include "app/core/neighbours.h"
#include "corekit/console.h"
#include "corekit/crashlogger.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QIcon>
#include <QWidget>

namespace app {
namespace {
// A missing setting counts as on, so a fresh profile asks before exiting.
bool askEachClose()
{
    return corekit::LocalStorageUtil::getBool(QStringLiteral("exit_ask_each_close_enabled")).value_or(true);
}
const QString kNews = QStringLiteral("news");
} // namespace

TrayService& TrayService::instance()
{
    static TrayService s;
    return s;
}

TrayService::TrayService()
    : m_quit([] { QCoreApplication::quit(); })
{
}

void TrayService::init()
{
    auto& tray = platform::Platform::instance().trayIcon();
    // init() may run again: the signals are connected once, since a second connection would make
    // each click act twice, while icon and menu are set anew.
    if (!m_trayReady) {
        connect(&tray, &platform::TrayIcon::clicked, this, &TrayService::onTrayIconMouseDown);
        connect(&tray, &platform::TrayIcon::menuItemTriggered, this, &TrayService::onTrayMenuItemClick);
        m_trayReady = true;
    }
    reinitTray();
}

void TrayService::reinitTray()
{
    try {
        auto& tray = platform::Platform::instance().trayIcon();
        tray.setIcon(QIcon(QStringLiteral(":/assets/icon.svg")));
        tray.setToolTip(QStringLiteral("Quvio"));
        tray.setMenuItems({{QStringLiteral("show"), QStringLiteral("打开Quvio")},
                           {QStringLiteral("exit"), QStringLiteral("退出")}});
        if (tray.isAvailable())
            tray.show();
        // Cleared on failure too, so a tray click then leads to the main window.
        m_hiddenWithSubWindows = false;
        corekit::Console::debug(QStringLiteral("托盘已重新初始化"));
    } catch (const std::exception& e) {
        m_hiddenWithSubWindows = false;
        corekit::Console::debug(QStringLiteral("重新初始化托盘失败:  ") + QString::fromUtf8(e.what()));
    }
}

void TrayService::showMainWindow()
{
    // The flag and the voice setting are updated even when no window is set or it has been
    // destroyed; QPointer makes m_window null in that case.
    m_hiddenWithSubWindows = false;
    // The voice broadcast reads again in the foreground, whatever the background setting.
    corekit::LocalStorageUtil::setData(QStringLiteral("appVoicePlay"), true);
    if (!m_window)
        return;
    auto& windows = platform::Platform::instance().windows();
    // Undoes the task bar hiding of hideMainWinToTray(); otherwise the window would come back
    // without a task bar entry.
    windows.setSkipTaskbar(m_window, false);
    // Also from minimised: show() alone leaves a minimised window where it is.
    windows.bringToFront(m_window);
}

void TrayService::copyVoiceBackground()
{
    // While hidden, voice play follows the background setting, which counts as off when missing.
    // showMainWindow() turns play on again.
    const bool bg = corekit::LocalStorageUtil::getBool(QStringLiteral("voiceBackground")).value_or(false);
    corekit::LocalStorageUtil::setData(QStringLiteral("appVoicePlay"), bg);
}

void TrayService::hideMainWinToTray()
{
    if (m_window) {
        platform::Platform::instance().windows().setSkipTaskbar(m_window, true);
        m_window->hide();
    }
    // Makes the next tray click raise a news window rather than the main one.
    m_hiddenWithSubWindows = true;
    corekit::LogUtils::i(QStringLiteral("检测到子窗口，主窗口已完全隐藏（包括托盘）"));
    copyVoiceBackground();
}

// Leaves m_hiddenWithSubWindows and the task bar setting untouched, so the next tray click
// normally shows the main window.
void TrayService::noSubWindowHideMainWinToTray()
{
    if (m_window)
        m_window->hide();
    corekit::LogUtils::i(QStringLiteral("没有子窗口，主窗口已隐藏至托盘"));
    copyVoiceBackground();
}

void TrayService::closeWindow()
{
    if (askEachClose())
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strWindowDestroy);
    else
        performExitAction();
}

void TrayService::performExitAction()
{
    const qint64 action = corekit::LocalStorageUtil::getInt(QStringLiteral("exit_close_action")).value_or(0);
    const bool hasNews = Neighbours::subWindows().hasWindowOfKind(kNews);
    // Actions 1 and 2 both hide; open news windows decide which way. Any other value, including
    // the 0 used when nothing is stored, shuts the app down.
    if (action == 1 || action == 2) {
        if (hasNews)
            hideMainWinToTray();
        else
            noSubWindowHideMainWinToTray();
    } else {
        destroyWin();
    }
}

void TrayService::destroyWin()
{
    // Each guarded step catches its own standard exceptions, so an error in closing windows does
    // not keep the sockets from closing or the crash log from being flushed.
    try {
        const auto ids = Neighbours::subWindows().getAllWindowIds();
        if (!ids.isEmpty()) {
            corekit::LogUtils::i(QStringLiteral("关闭所有子窗口，共 %1 个").arg(ids.size()));
            Neighbours::subWindows().closeAllWindows();
        }
    } catch (const std::exception& e) {
        corekit::LogUtils::i(QStringLiteral("关闭子窗口时出错: ") + QString::fromUtf8(e.what()));
    }
    Neighbours::usage().forceFlush();
    try {
        Neighbours::news().closeSockets();
    } catch (const std::exception& e) {
        const QString line = QStringLiteral("清理 WebSocket 连接时出错: ") + QString::fromUtf8(e.what());
        corekit::Console::debug(line);
        corekit::LogUtils::i(line);
    }
    try {
        corekit::CrashLogger::instance().flush();
    } catch (const std::exception& e) {
        const QString line = QStringLiteral("刷新崩溃日志失败: ") + QString::fromUtf8(e.what());
        corekit::Console::debug(line);
        corekit::LogUtils::i(line);
    }
    platform::Platform::instance().trayIcon().hide();
    corekit::LogUtils::i(QStringLiteral("销毁托盘"));
    // Flushed after the last log line of the shutdown and before quitting, so that line is written
    // out too.
    corekit::LogUtils::flush();
    if (m_window)
        m_window->hide();
    if (m_quit)
        m_quit();
}

void TrayService::onTrayIconMouseDown()
{
    // The news windows may have been closed since the main window was hidden; with none left, the
    // click falls through to the main window.
    if (m_hiddenWithSubWindows) {
        const auto ids = Neighbours::subWindows().windowIdsOfKind(kNews);
        if (!ids.isEmpty()) {
            Neighbours::subWindows().bringSubWindowToFront(ids.front());
            return;
        }
    }
    showMainWindow();
}

void TrayService::onTrayMenuItemClick(const QString& key)
{
    if (key == QLatin1String("show")) {
        showMainWindow();
    } else if (key == QLatin1String("exit")) {
        // With asking off, the menu's exit shuts down directly and ignores the stored exit action,
        // which may only say to hide.
        if (!askEachClose()) {
            destroyWin();
        } else {
            // Asking is on: bring the window back so the home page can ask.
            showMainWindow();
            // Asking is on in this branch, so this posts the notification instead of performing
            // the exit action.
            closeWindow();
        }
    }
}

} // namespace app

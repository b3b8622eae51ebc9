/*
 * Passes core code's window requests on to the mini window manager, the news float button and the
 * web mini tabs, keeping no state of its own.
 */
#include "app/windows/desktopwindowbridgeimpl.h"

#include "app/windows/alonebtn.h"
#include "app/windows/myminiwindowmag.h"
#include "app/windows/webminipage.h"
#include "app/windows/webminitabs.h"
#include "corekit/logutils.h"

namespace app {

DesktopWindowBridgeImpl::DesktopWindowBridgeImpl()
{
    // The factory gives a null page for newsMini; only webMini gets a widget from here.
    MyMiniWindowMag::instance().setPageFactory([](MiniWindowKind kind) -> QWidget* {
        return kind == MiniWindowKind::webMini ? new WebMiniPage(kind) : nullptr;
    });
}

void DesktopWindowBridgeImpl::openWebMiniWindow(const QString& title, const QString& url)
{
    MyMiniWindowMag::instance().openWebMiniWindow(title, url);
}

void DesktopWindowBridgeImpl::openOrRestoreNewsFloatWindow()
{
    // An empty error text means success, so only failures reach the log.
    AloneBtn::openOrRestoreNewsFloatWindow([](const QString& error) {
        if (!error.isEmpty())
            corekit::LogUtils::e(QStringLiteral("打开新闻浮窗失败: ") + error);
    });
}

void DesktopWindowBridgeImpl::syncWebMiniDarkMode(bool dark)
{
    if (MyMiniWindowMag::instance().isOpen())
        WebMiniWebController::instance().syncDarkModeToAll(dark);
}

} // namespace app

#include "app/home/homeexitconfirmdialog.h"

#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/modaloverlay.h"
#include "app/core/neighbours.h"
#include "app/core/trayservice.h"
#include "corekit/localstorageutil.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace app {
namespace {
bool& showing()
{
    static bool s = false;
    return s;
}
} // namespace

bool HomeExitConfirmDialog::isShowing() { return showing(); }

void HomeExitConfirmDialog::show(QWidget* context)
{
    if (showing() || !context || !context->isVisible())
        return;
    showing() = true;
    QPointer<QWidget> ctx(context);
    // One turn of the event loop first, so a request made while the context is going away
    // shows nothing.
    QTimer::singleShot(0, context, [ctx] {
        if (!ctx || !ctx->isVisible()) {
            showing() = false;
            return;
        }
        // The question is modal: the profile card must not stay above or beside it.
        ModalOverlay::hideProfile();
        const bool hasNews = Neighbours::subWindows().hasWindowOfKind(QStringLiteral("news"));
        const QString confirm = hasNews ? QStringLiteral("保留浮窗") : QStringLiteral("退到后台");
        const QString message = hasNews ? QStringLiteral("是否保留浮窗？") : QStringLiteral("是否退到后台运行？");
        DialogUtils::showConfirmDialogWithRemember(
            confirm, message, ctx, [hasNews](std::optional<ConfirmDialogWithRememberResult> r) {
                showing() = false;
                if (!r)
                    return;
                if (r->result == DialogResult::confirm) {
                    if (r->remember)
                        corekit::LocalStorageUtil::setData(QStringLiteral("exit_close_action"), hasNews ? 1 : 2);
                    if (hasNews)
                        TrayService::instance().hideMainWinToTray();
                    else
                        TrayService::instance().noSubWindowHideMainWinToTray();
                } else if (r->result == DialogResult::cancel) {
                    if (r->remember)
                        corekit::LocalStorageUtil::setData(QStringLiteral("exit_close_action"), 0);
                    // Started after the dialog has gone.
                    QTimer::singleShot(0, &TrayService::instance(), [] { TrayService::instance().destroyWin(); });
                }
            });
    });
}

} // namespace app

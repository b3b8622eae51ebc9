#include "app/root/mainwindow.h"

#include "uikit/myglobal.h"
#include "app/core/windowutil.h"
#include "app/root/approuter.h"
#include "app/home/homeexitconfirmdialog.h"
#include "corekit/notifycenter.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace app {

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Quvio"));
    setMinimumSize(500, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_router = new AppRouter(AppRouter::desktopRoutePages(), this);
    layout->addWidget(m_router);
    MyGlobal::setRootWindow(this);
    // The home page asks about closing; before it exists (bootstrap, a failed connection)
    // the window asks, so the program can always be closed.
    m_destroyObserver = corekit::NotifyCenter::instance().addObserver(
        corekit::NotifyKey::strWindowDestroy, [this](const QVariant&) {
            if (m_router->currentRoute() != QLatin1String("/homeRoute"))
                HomeExitConfirmDialog::show(this);
        });
}

MainWindow::~MainWindow()
{
    corekit::NotifyCenter::instance().removeCallback(m_destroyObserver);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The close flow decides (ask, hide or exit); the system never closes the window directly.
    event->ignore();
    WindowUtil::instance().myOnWindowClose();
}

} // namespace app

#include "app/core/subwindowargs.h"
#include "app/root/startup.h"
#include "uikit/fonttable.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quvio"));
    QApplication::setOrganizationName(QStringLiteral("orvanta"));
    QApplication::setQuitOnLastWindowClosed(false);
    app::FontTable::install();

    const QStringList args = qapp.arguments().mid(1);
    qDebug().noquote() << "isSubWindow: " << (app::isSubWindowProcess(args) ? "true" : "false");
    return app::Startup(args).run();
}

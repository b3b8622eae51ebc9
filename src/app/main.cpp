#include "app/core/subwindowargs.h"
#include "app/root/startup.h"
#include "corekit/appversion.h"
#include "corekit/console.h"
#include "uikit/fonttable.h"
#include "uikit/toolkittranslations.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char* argv[])
{
    // The browser engine, loaded on the first page, draws through a context shared with the
    // application's; the sharing must be asked for before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quvio"));
    QApplication::setOrganizationName(QStringLiteral("orvanta"));
    QApplication::setApplicationVersion(QString::fromLatin1(corekit::kAppVersion));
    QApplication::setQuitOnLastWindowClosed(false);
    app::FontTable::install();
    QFuture<void> fonts = app::FontTable::warmUp();
    app::installToolkitTranslations(&qapp);

    const QStringList args = qapp.arguments().mid(1);
    corekit::Console::debug(QStringLiteral("isSubWindow:  ") + (app::isSubWindowProcess(args) ? QStringLiteral("true") : QStringLiteral("false")));
    const int rc = app::Startup(args).run();
    fonts.waitForFinished();
    return rc;
}

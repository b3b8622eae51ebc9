#include "app/account/loginmanager.h"
#include "app/account/updatechecker.h"
#include "app/common/appthemecubit.h"
#include "app/common/fonttable.h"
#include "app/common/myglobal.h"
#include "app/core/appinit.h"
#include "app/core/subwindowargs.h"
#include "app/core/trayservice.h"
#include "app/core/windowplacement.h"
#include "app/core/windowutil.h"
#include "app/home/homepageindex.h"
#include "app/windows/childprocesssubwindows.h"
#include "app/common/controls/shotwidget.h"
#include "app/news/newrechandle.h"
#include "app/news/newsengine.h"
#include "sdl2/soundmgr.h"
#include "app/root/approuter.h"
#include "app/root/mainwindow.h"
#include "app/windows/childprocesssubwindows.h"
#include "corekit/crashlogger.h"
#include "corekit/logutils.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

// Quits after the first painted frame of the bootstrap page (start-up benchmark).
class FirstFrameProbe : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("/bootstrapRoute")) {
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

int runSubWindow(const QStringList& args)
{
    // The floating window itself comes with the sub-window work; for now an empty window of
    // that kind, so the branch runs end to end.
    const auto map = app::parseSubWindowArguments(args);
    corekit::LogUtils::init();
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Quvio"));
    window->setObjectName(QStringLiteral("subWindow:") + (map ? corekit::fromStd(map->dump()) : QString()));
    window->resize(380, 160);
    // The frame comes in physical pixels of the primary screen.
    if (const auto frame = map ? app::ChildProcessSubWindows::frameOfCreationArguments(*map) : std::nullopt) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double dpr = screen ? screen->devicePixelRatio() : 1.0;
        window->setGeometry(qRound(frame->x() / dpr), qRound(frame->y() / dpr), qRound(frame->width() / dpr),
                            qRound(frame->height() / dpr));
    }
    window->show();
    return qApp->exec();
}

void initWindowSize(QWidget* window)
{
    const QRectF frame = app::MainWindowPositionGuard::startFrame(app::WindowUtil::instance().loadWindowBounds(),
                                                                  app::MainWindowPositionGuard::workAreas());
    const double dpr = window->devicePixelRatioF();
    // Work areas are in screen pixels; widgets are placed in logical ones.
    const QRect logical(qRound(frame.x() / dpr), qRound(frame.y() / dpr), qRound(frame.width() / dpr),
                        qRound(frame.height() / dpr));
    corekit::LogUtils::i(QStringLiteral("set frame size: %1,%2 %3x%4, dpi: %5")
                             .arg(logical.x()).arg(logical.y()).arg(logical.width()).arg(logical.height()).arg(dpr));
    window->setGeometry(logical);
}

// Everything after the URL-scheme hand-off check.
void startMainWindow(app::MainWindow* window, const QStringList& args)
{
    auto& crash = corekit::CrashLogger::instance();
    corekit::LogUtils::init();
    corekit::LogUtils::i(QStringLiteral("主窗口初始化完成"));
    corekit::LogUtils::i(QStringLiteral("主窗口参数: ") + args.join(QLatin1Char(' ')));

    if (!app::SingleInstanceApp::instance().ensureSingleInstance()) {
        QCoreApplication::exit(0);
        return;
    }
    QObject::connect(&app::SingleInstanceApp::instance(), &app::SingleInstanceApp::showMainWindowRequested,
                     &app::TrayService::instance(), [] { app::TrayService::instance().showMainWindow(); });

    app::AppInit::init();
    app::AppInit::setHomeTabProvider([] { return app::HomeMag::instance().value(); });
    app::wireNewsEngine();
    // One chime for the kit's effect sound and for a new flash item.
    app::SoundEffectPlayer::install([] { sdl2::SoundMgr::instance().playEffect(); });
    app::NewsSideEffects::current().playChime = [] { sdl2::SoundMgr::instance().playEffect(); };
    app::MyGlobal::installToastSink();
    app::ScreenInfo::initialize();
    app::UpdateChecker::instance().init();

    auto& scheme = platform::Platform::instance().colorScheme();
    scheme.start();
    auto* theme = new app::AppThemeCubit(scheme.current() == platform::ColorScheme::Dark, nullptr, window);
    QObject::connect(&scheme, &platform::ColorSchemeSource::changed, theme,
                     [theme](platform::ColorScheme s) { theme->onSystemDarkChanged(s == platform::ColorScheme::Dark); });

    crash.init();
    crash.initZoneErrorHandling();

    app::WindowUtil::instance().init();
    const auto saved = app::WindowUtil::instance().loadWindowBounds();
    corekit::LogUtils::i(QStringLiteral("sWindSize%1x%2")
                             .arg(saved ? saved->width() : app::MyGlobal::sInitWindSize.width())
                             .arg(saved ? saved->height() : app::MyGlobal::sInitWindSize.height()));
    platform::Platform::instance().windows().setFrameless(window, true);
    initWindowSize(window);

    app::TrayService::instance().setMainWindow(window);
    app::TrayService::instance().init();
    corekit::LogUtils::i(QStringLiteral("入口程序已启动"));

    window->router()->pushNamed(QStringLiteral("/bootstrapRoute"));
    window->show();
    window->activateWindow();
    corekit::LogUtils::i(QStringLiteral("界面树已启动"));
}

int runMainWindow(const QStringList& args)
{
    auto* window = new app::MainWindow;
    app::installDesktopSubWindows();
    app::registerWindowUtilDesktopOps(std::make_shared<app::WindowUtilDesktopOpsImpl>(window));
    if (args.contains(QStringLiteral("--quit-after-first-frame")))
        qApp->installEventFilter(new FirstFrameProbe(qApp));

    // A process started with a callback URL hands it to the running instance and ends.
    app::MyProtocolHandler::registerProtocol(args, qApp, [window, args](bool handedOver) {
        if (handedOver) {
            QCoreApplication::exit(0);
            return;
        }
        corekit::CrashLogger::instance().runGuarded([&] { startMainWindow(window, args); });
    });

    int rc = 0;
    corekit::CrashLogger::instance().runGuarded([&] { rc = qApp->exec(); });
    delete window;
    return rc;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quvio"));
    QApplication::setOrganizationName(QStringLiteral("orvanta"));
    QApplication::setQuitOnLastWindowClosed(false);
    app::FontTable::install();

    const QStringList args = qapp.arguments().mid(1);
    const bool sub = app::isSubWindowProcess(args);
    qDebug().noquote() << "isSubWindow: " << (sub ? "true" : "false");
    return sub ? runSubWindow(args) : runMainWindow(args);
}

#include "app/root/startup.h"

#include "app/account/feedbackpage.h"
#include "app/account/headwidget.h"
#include "app/account/settingspage.h"
#include "app/account/login/loginscreens.h"
#include "app/alerts/alertssetup.h"
#include "app/indicators/indicatorseams.h"
#include "app/account/loginmanager.h"
#include "app/account/loginverifyhandler.h"
#include "app/account/loginrequestmag.h"
#include "app/account/membership.h"
#include "app/account/privacypolicyupdatedialog.h"
#include "app/account/updatechecker.h"
#include "app/account/userinfomag.h"
#include "app/calendar/calendarclockmanager.h"
#include "app/calendar/calendardamag.h"
#include "app/calendar/calendarprotocol.h"
#include "app/core/collectdatamag.h"
#include "app/core/net/servicecall.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/net/socketserver.h"
#include "app/core/neighbours.h"
#include "app/core/session.h"
#include "app/core/stateproviders.h"
#include "app/newsview/bookmarkcardviews.h"
#include "app/newsview/newsfilterpanel.h"
#include "app/core/subwindowargs.h"
#include "app/core/systeminfoservice.h"
#include "app/core/trayservice.h"
#include "app/core/utils.h"
#include "app/core/windowplacement.h"
#include "app/core/windowutil.h"
#include "app/home/homepageindex.h"
#include "app/account/openwebviewmag.h"
#include "app/market/initializetask.h"
#include "app/market/marketseams.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/market/socketfactory.h"
#include "app/news/flashdispatcher.h"
#include "app/news/newrechandle.h"
#include "app/news/newsmag.h"
#include "app/news/newwebsocket1.h"
#include "app/news/newwebsocket2.h"
#include "app/news/plusedition.h"
#include "app/news/plusfilter.h"
#include "app/news/topslides.h"
#include "app/news/voicemag.h"
#include "app/root/approuter.h"
#include "app/root/chartlayoutsymbols.h"
#include "app/root/mainwindow.h"
#include "app/root/quoteschartboard.h"
#include "app/wallpaper/calendarwallpaperservice.h"
#include "app/wallpaper/paperweeksource.h"
#include "app/calendar/calendarwallpaperhandoff.h"
#include "app/wallpaper/walllistenmag.h"
#include "app/wallpaper/wallpapergenerator.h"
#include "app/wallpaper/wallpaperstyles.h"
#include "app/windows/alonebtn.h"
#include "app/windows/desktopwindowbridgeimpl.h"
#include "app/windows/maintosubchannel.h"
#include "app/windows/multimainipcserver.h"
#include "app/windows/multiwindowmag.h"
#include "app/windows/myminiwindowmag.h"
#include "app/windows/screenunlocklistener.h"
#include "app/windows/subwindowinitializer.h"
#include "candlegraph/algorithm/deltaalgorithm.h"
#include "corekit/clock.h"
#include "corekit/crashlogger.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "corekit/quitsignals.h"
#include "platform/desktop/desktopbackends.h"
#include "platform/platform.h"
#include "app/account/userwebauth.h"
#include "app/detail/probrowserpage.h"
#include "webpane/enginemodule.h"
#include "webpane/webauth.h"
#include "platform/pluginhost.h"
#include "sdl2/soundmgr.h"
#include "uikit/appthemecubit.h"
#include "uikit/controls/shotwidget.h"
#include "uikit/imagecacheutil.h"
#include "uikit/myglobal.h"
#include "uikit/skinqtpalette.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/modaloverlay.h"
#include "uikit/widgets/statusviews.h"
#include "webpane/webviewpanel.h"

#include <QPointer>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace app {
namespace {

// The calendar's finished week becomes the desktop wallpaper through the wallpaper's own
// classes: the chosen style's picture, the generator, then the change listener.
class WallpaperHandoffOverGenerator final : public CalendarWallpaperHandoff {
public:
    void backgroundFileForComposition(FileReply reply) override
    {
        reply(WallpaperStyleDownloadMag::instance().backgroundFileForComposition());
    }
    void setWallpaper(const std::optional<QString>& background, bool bIsShowMsg, FileReply reply) override
    {
        WallpaperGenerator::instance().setWallpaper(background, bIsShowMsg, nullptr, std::move(reply));
    }
    void startListenWallpaperChanges() override { WallListenMag::instance().startListenWallpaperChanges(); }
};
// App core's calendar seam over the calendar managers.
class CalendarAdapter : public CalendarService {
public:
    void loadReminders() override { CalendarClockManager::_getInstance().loadData(); }
    void checkCalenderWarring(const QDateTime& now) override { CalendarClockManager::_getInstance().checkCalenderWarring(now); }
    void reqRiliByWeekBySocket() override { CalendarDaMag::instance().reqRiliByWeekBySocket(); }
    void updateRiliDate(const ordered_json& newsItem) override { CalendarDaMag::instance().updateRiliDate(newsItem); }
    [[nodiscard]] int paperDayCount() const override { return CalendarDaMag::instance().paperDayCount(); }
};

// App core's account seam: the user refresh and the companion's commands.
class AccountAdapter : public AccountService {
public:
    void requestUserInfo(bool changeSocket) override { LoginRequestMag::instance().requestUserInfo(changeSocket); }
    void setQuvioWebViewState(const QString& key, const QString& value) override
    {
        ordered_json command = ordered_json::object();
        command[key.toStdString()] = value.toStdString();
        OpenWebViewMag::instance().setQuvioWebViewSate(command);
    }
};

using corekit::LogUtils;

// Runs its work once the bootstrap page has painted its first frame (or after a while,
// should no frame ever come), and goes.
class AfterFirstFrame : public QObject {
public:
    static void run(std::function<void()> work, int fallbackMs = 3000)
    {
        auto* watch = new AfterFirstFrame(std::move(work));
        qApp->installEventFilter(watch);
        if (fallbackMs >= 0)
            QTimer::singleShot(fallbackMs, watch, [watch] { watch->fire(); });
    }
    // A start that wants only its first frame (--quit-after-first-frame) leaves before the
    // work that waits for that frame: the frame is what it measures.
    static void quitAfterIt()
    {
        auto* watch = new AfterFirstFrame([] { QCoreApplication::exit(0); });
        watch->m_leaves = true;
        qApp->installEventFilter(watch);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || watched->objectName() != QLatin1String("/bootstrapRoute"))
            return false;
        if (m_leaves)
            leaving() = true; // before any watch's work runs: the last filter installed sees it first
        QTimer::singleShot(0, this, [this] { fire(); }); // after the frame, not inside its paint
        return false;
    }

private:
    explicit AfterFirstFrame(std::function<void()> work) : QObject(qApp), m_work(std::move(work)) {}
    void fire()
    {
        if (!m_work)
            return;
        qApp->removeEventFilter(this);
        const std::function<void()> work = std::exchange(m_work, nullptr);
        if (m_leaves || !leaving())
            work();
        deleteLater();
    }
    static bool& leaving()
    {
        static bool b = false;
        return b;
    }
    std::function<void()> m_work;
    bool m_leaves = false;
};

struct CollectUsage : UsageService {
    void forceFlush() override { CollectDataMag::instance().forceFlush(); }
    void addEventData(const ordered_json& record) override { CollectDataMag::instance().addEvent(record); }
};

// What the app core asks of the news feed.
struct NewsFeedAdapter : NewsFeedService {
    void reconnectToNetwork() override { NewsMag::instance().reconnectToNetwork(); }
    void checkFlashActionExpiration(const QDateTime&) override { NewsMag::instance().checkFlashActionExpiration(); }
    void closeSockets() override
    {
        NewWebSocket1::instance().closeSocket1();
        NewWebSocket2::instance().closeSocket2();
    }
};

// What the app core asks of the market feed: forced reconnects (unlock, network back) and
// the quotation tab's state for the quote subscriptions.
struct MarketFeedAdapter : MarketFeedService {
    void reConnectMarketSocket() override { SocketFactory::instance().reConnectMarketSocket(); }
    void setQuotationTabActive(bool active) override
    {
        QuoteSubscriptionManager::instance().setQuotationTabActive(active);
    }
};

} // namespace

Startup::Startup(QStringList args) : m_args(std::move(args))
{
    // Requests and feeds read the session from their first call on.
    Session::install(&UserInfoMag::instance());
    HeadWidget::installProfileCard();
    ModalOverlay::setMiniWindowQuery([] { return WindowUtil::instance().isMiniWindow(); });
}

Startup::~Startup()
{
    webpane::WebAuth::install(nullptr);
    detail::setProWebPageFactory({});
    m_webOwner.reset();
    GlobalTimer::instance().dispose();
    Session::install(nullptr);
    HeadWidget::uninstallProfileCard();
    ModalOverlay::setMiniWindowQuery({});
}

int Startup::run() { return isSubWindowProcess(m_args) ? runSubWindow() : runMainWindow(); }

int Startup::runSubWindow()
{
    // A float window engine: its own process, reached by the main window over the
    // multi-window engine; closing its window ends it.
    const auto map = parseSubWindowArguments(m_args);
    if (map && map->contains("windowId") && (*map)["windowId"].is_number_integer())
        platform::Platform::instance().setMultiWindows(
            platform::desktop::makeSubWindowEngine((*map)["windowId"].get<qint64>()));
    auto running = SubWindowInitializer::initialize(map);
    const int rc = qApp->exec();
    running.reset();
    return rc;
}

int Startup::runMainWindow()
{
    // The mini windows' event stream is bound before the main window exists.
    MyMiniWindowMag::ensureEventChannelBound();
    m_window = new MainWindow;
    MyMiniWindowMag::instance().setParentView(m_window);
    installDesktopSubWindows();
    registerWindowUtilDesktopOps(std::make_shared<WindowUtilDesktopOpsImpl>(m_window));
    // The start-up benchmark and the start-up order test quit after the first frame.
    if (m_args.contains(QStringLiteral("--quit-after-first-frame")))
        AfterFirstFrame::quitAfterIt();
    installQuitSignals();

    // A process started with a callback URL hands it to the running instance and ends.
    MyProtocolHandler::registerProtocol(m_args, qApp, [this](bool handedOver) {
        if (handedOver) {
            QCoreApplication::exit(0);
            return;
        }
        corekit::CrashLogger::instance().runGuarded([&] { startMainWindow(); });
    });

    int rc = 0;
    corekit::CrashLogger::instance().runGuarded([&] { rc = qApp->exec(); });
    delete m_window;
    m_window = nullptr;
    return rc;
}

// Told to end from outside (SIGTERM, SIGINT, SIGHUP): leave the way the tray's "退出" does,
// so the float windows end with us and the crash log closes its run.
void Startup::installQuitSignals()
{
    auto& quit = corekit::QuitSignals::instance();
    if (!quit.install())
        return;
    auto quitting = std::make_shared<bool>(false);
    QObject::connect(&quit, &corekit::QuitSignals::requested, qApp, [quitting](int sig) {
        if (std::exchange(*quitting, true))
            return;
        LogUtils::i(QStringLiteral("收到退出信号 %1，正在退出").arg(sig));
        TrayService::instance().destroyWin();
    });
}

void Startup::initWindowSize()
{
    const QRectF frame = MainWindowPositionGuard::startFrame(WindowUtil::instance().loadWindowBounds(),
                                                             MainWindowPositionGuard::workAreas());
    const double dpr = m_window->devicePixelRatioF();
    // Work areas are in screen pixels; widgets are placed in logical ones.
    const QRect logical(qRound(frame.x() / dpr), qRound(frame.y() / dpr), qRound(frame.width() / dpr),
                        qRound(frame.height() / dpr));
    LogUtils::i(QStringLiteral("set frame size: %1,%2 %3x%4, dpi: %5")
                    .arg(logical.x()).arg(logical.y()).arg(logical.width()).arg(logical.height()).arg(dpr));
    m_window->setGeometry(logical);
}

void Startup::startMainWindow()
{
    auto& crash = corekit::CrashLogger::instance();
    LogUtils::init();
    LogUtils::i(QStringLiteral("主窗口初始化完成"));
    LogUtils::i(QStringLiteral("主窗口参数: ") + m_args.join(QLatin1Char(' ')));

    if (!SingleInstanceApp::instance().ensureSingleInstance()) {
        QCoreApplication::exit(0);
        return;
    }
    QObject::connect(&SingleInstanceApp::instance(), &SingleInstanceApp::showMainWindowRequested,
                     &TrayService::instance(), [] { TrayService::instance().showMainWindow(); });

    loadPlugins();
    injection();
    SettingUtils::followRunningCopyForAutoStart();
    wireNewsEngine();
    wireMarketFeed();
    installSeams();
    ScreenInfo::initialize();
    // The version fetch opens HTTPS; its prompt comes 2 s after start, so nothing of it
    // needs to come before the first frame.
    AfterFirstFrame::run([] { UpdateChecker::instance().init(); });

    auto& scheme = platform::Platform::instance().colorScheme();
    scheme.start();
    auto* theme = new AppThemeCubit(scheme.current() == platform::ColorScheme::Dark, nullptr, m_window);
    // Qt's own controls (scroll bars, check boxes, menus, inputs) paint in the skin too.
    followSkinInApplication(qApp);
    QObject::connect(&scheme, &platform::ColorSchemeSource::changed, theme,
                     [theme](platform::ColorScheme s) { theme->onSystemDarkChanged(s == platform::ColorScheme::Dark); });
    // Pages of the web mini window follow the app's dark mode.
    QObject::connect(theme, &AppThemeCubit::themeApplied, theme,
                     [](int idark) { desktopWindowBridge().syncWebMiniDarkMode(idark != 0); });
    wireCompanion(theme);
    NewsFilterPanel::setThemeApplier([theme = QPointer<AppThemeCubit>(theme)](int index) {
        if (theme)
            theme->updateTheme(index);
    });

    crash.init();
    crash.initZoneErrorHandling();

    WindowUtil::instance().init();
    const auto saved = WindowUtil::instance().loadWindowBounds();
    LogUtils::i(QStringLiteral("sWindSize%1x%2")
                    .arg(saved ? saved->width() : MyGlobal::sInitWindSize.width())
                    .arg(saved ? saved->height() : MyGlobal::sInitWindSize.height()));
    platform::Platform::instance().windows().setFrameless(m_window, true);
    initWindowSize();

    TrayService::instance().setMainWindow(m_window);
    TrayService::instance().init();
    // The float windows' channel (made with their registry) and the local IPC way in.
    (void)MainToSubChannel::instance();
    MultiMainIpcServer::instance().start();
    LogUtils::i(QStringLiteral("入口程序已启动"));

    m_window->router()->pushNamed(QStringLiteral("/bootstrapRoute"));
    m_window->show();
    m_window->activateWindow();
    LogUtils::i(QStringLiteral("界面树已启动"));
}

void Startup::loadPlugins()
{
    // The main engine's plug-ins, before anything can listen on their channels; the float
    // windows never load them.
    auto& p = platform::Platform::instance();
    m_plugins = std::make_unique<platform::PluginHost>(p, p.channels().pluginEnd());
    QStringList loaded;
    for (const QString& name : {QStringLiteral("backdrop_sentry"), QStringLiteral("soundbridge")})
        if (m_plugins->load(name))
            loaded << name;
    LogUtils::i(QStringLiteral("plugins loaded: ") + loaded.join(QLatin1Char(' ')));
}

void Startup::wireUsageVersion()
{
    // Usage reports carry the offered release's version text once the version file is read.
    CollectDataMag::instance().setVersionTextProvider([] {
        const auto& record = UpdateChecker::instance().cached();
        return record ? record->version_ex : QString();
    });
}

void Startup::injection()
{
    corekit::LocalStorageUtil::init();
    SystemInfoService::initMachineId();
    ImageCacheUtil::configureImageCache();
    ImageCacheUtil::autoCleanCacheIfNeeded();
    corekit::CollectStorageUtil::init();
    Neighbours::setUsage(std::make_shared<CollectUsage>());
    Neighbours::setWallpaper(std::make_shared<CalendarWallpaperService>());
    wireUsageVersion();
    CollectDataMag::instance().setUserProvider([] {
        const UserInfoMag& u = UserInfoMag::instance();
        UsageUser user;
        if (!u.hasUser())
            return user;
        user.userId = u.strUserId();
        user.normalUser = u.isNormalUser();
        user.vipTypePosition = int(u.getVipTypeEnum());
        user.vipNameZh = QString::fromUtf8(vipTypeInfo(u.getVipTypeEnum()).name);
        user.vipNameEn = vipTypeName(u.getVipTypeEnum());
        return user;
    });
    PageStayTracker::setSink([](const QString& page, qint64 seconds) {
        UsageEventArgs args;
        args.opt = QStringLiteral("停留时长");
        args.pt = double(seconds);
        CollectDataMag::instance().addEventData(QStringLiteral("1"), page, args);
    });
    // Old crash logs wait for the first frame: their folder is listed and each file's age read.
    AfterFirstFrame::run([] { corekit::CrashLogger::instance().cleanOldLogs(); });

    // Defaults for what the user has not set, in one rewrite.
    // The window opens in the foreground: a hide to the tray in an earlier run no longer holds.
    corekit::LocalStorageUtil::store().setAbsent({{QStringLiteral("bNewsStack"), true},
                                                   {QStringLiteral("voiceBroadcastOrder"), 0}});
    if (corekit::LocalStorageUtil::getBool(QStringLiteral("appVoicePlay")) != true)
        corekit::LocalStorageUtil::setData(QStringLiteral("appVoicePlay"), true);

    UserInfoMag::instance().setToken(
        corekit::LocalStorageUtil::getString(QStringLiteral("quvio_token")).value_or(QString()));
    LoginRequestMag::instance().requestUserInfo(false);

    // The engine is going away: stop the tick, close the crash log's run.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
        GlobalTimer::instance().dispose();
        corekit::CrashLogger::instance().logAppShutdown();
        corekit::CrashLogger::instance().flush();
        LogUtils::flush();
    });

    Neighbours::setCalendar(std::make_shared<CalendarAdapter>());
    Neighbours::calendar().loadReminders();

    m_tick = std::make_unique<AppTickRoutine>(tickHooks());
    m_tick->reset(corekit::Clock::now());
    GlobalTimer::instance().start([this] { m_tick->tick(corekit::Clock::now()); });

    // The style list comes over TLS, whose first use loads the crypto libraries; nothing of
    // it shows in the first frame.
    AfterFirstFrame::run([] { Neighbours::wallpaper().refreshCurrentStyleForWeekIfNeeded(corekit::Clock::now()); });
}

void Startup::wireCompanion(AppThemeCubit* theme)
{
    // Whether the companion runs is told by the connection itself: nothing listening on the
    // loopback port refuses at once and the command is dropped. The token still goes only to
    // a companion the platform layer has verified.
    OpenWebViewMag::instance().setCompanionProbe([] {
        return OpenWebViewMag::CompanionState{true, SocketClient::platformCompanionVerified(SocketClient::kDefaultPort)};
    });
    OpenWebViewMag::instance().setCommandSender(
        [](const ordered_json& command) { SocketClient::sendMessage(command, qApp, {}); });
    Neighbours::setAccount(std::make_shared<AccountAdapter>());
    if (theme) {
        QObject::connect(theme, &AppThemeCubit::themeApplied, theme, [](int idark) {
            ordered_json command = ordered_json::object();
            command["idark"] = idark;
            OpenWebViewMag::instance().setQuvioWebViewSate(command);
        });
    }
}

AppTickRoutine::Hooks Startup::tickHooks()
{
    AppTickRoutine::Hooks h;
    h.checkReminders = [](const QDateTime& now) { Neighbours::calendar().checkCalenderWarring(now); };
    h.checkFlashActions = [](const QDateTime& now) { Neighbours::news().checkFlashActionExpiration(now); };
    h.forceFlush = [] { Neighbours::usage().forceFlush(); };
    h.requestWeekCalendar = [] { Neighbours::calendar().reqRiliByWeekBySocket(); };
    h.refreshWallpaperStyle = [](const QDateTime& now) { Neighbours::wallpaper().refreshCurrentStyleForWeekIfNeeded(now); };
    h.repostHomeTab = [] {
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strHomeSwitch, HomeMag::instance().value());
    };
    return h;
}

void Startup::installSeams()
{
    // One chime for the kit's effect sound and for a new flash item.
    SoundEffectPlayer::install([] { sdl2::SoundMgr::instance().playEffect(); });
    NewsSideEffects::current().playChime = [] { sdl2::SoundMgr::instance().playEffect(); };
    MyGlobal::installToastSink();
    // The bookmark cards borrow the flash screens' calendar view, folded text and share card.
    installBookmarkCardViews();
    // New chart cells are filled from the quotes board's favourites and hot stocks.
    chart::ChartLayoutSymbolSource::install(std::make_shared<FavoriteChartLayoutSymbols>());
    // The chart screens reach the favourites, the full-screen flag, the recent symbols and the
    // board's panels through this.
    chart::ChartBoard::install(std::make_shared<QuotesChartBoard>());
    // The chart's indicator picker and settings dialogs.
    indicators::installIndicatorSeams();
    // A guest's sign-in opens the login card; its phone rows get the country picker, the
    // SMS road its captcha page, and a login closes the card.
    LoginScreens::install();
    // An unanswered privacy-policy version shows its dialog at start-up and before a login.
    PrivacyPolicyUpdateDialog::install();
    // The settings tab's feedback row opens the hosted feedback page.
    SettingsPage::setFeedbackOpener([](QWidget* context) { FeedbackPopup::open(context); });
    // The captcha page is a browser panel; its posted results go to the verify handler.
    LoginVerifyWebViewPage::setPanelFactory([](const QString& url, LoginVerifyWebViewPage::VerifyCallback onVerify) -> QWidget* {
        webpane::WebViewPanel::Options o;
        o.url = url;
        o.visible = true;
        o.vipAuth = false;
        o.onVerifyCallback = std::move(onVerify);
        return new webpane::WebViewPanel(o);
    });
    // Hosted pages see the signed-in user's token; the browser engine starts with the first page.
    m_webAuth = std::make_unique<UserWebAuth>();
    webpane::WebAuth::install(m_webAuth.get());
    m_webOwner = std::make_unique<QObject>();
    webpane::EngineModule::installLazily(m_webOwner.get());
    // The market detail's PRO tab shows its page in that browser.
    detail::setProWebPageFactory([](QWidget* parent) { return detail::makeBrowserProPage(parent); });
    // Pages opened in their own window become tabs of the web mini window, and say so in the
    // usage log.
    OpenWebViewMag::instance().setMiniWindowOpener(
        [](const QString& title, const QString& url) { desktopWindowBridge().openWebMiniWindow(title, url); });
    OpenWebViewMag::instance().setUsageRecorder([](const QString& opn, const QString& pn, const QString& opt, const QString& opp) {
        UsageEventArgs args;
        args.opt = opt;
        args.opp = corekit::parseJson(opp.toUtf8());
        CollectDataMag::instance().addEventData(opn, pn, args);
    });
    // The chart's delta alerts are a market service; the chart package cannot reach the
    // app's services, so it asks through this seam.
    candlegraph::DeltaAlgorithm::setFetcher([](QObject* context, const ordered_json& body,
                                               std::function<void(const ordered_json&)> done,
                                               std::function<void(const std::exception_ptr&)> failed) {
        ServiceCall::send({ServiceFamily::MarketDelta, "POST", QString::fromLatin1(candlegraph::DeltaAlgorithm::kPath),
                           ordered_json::object(), body},
                          context, std::move(done), std::move(failed));
    });
}

// The hub opens the flash socket, login and logout clear the history and reconnect, 4005
// signs the user out, and the flash socket coming back online refreshes the feed.
void Startup::wireNewsEngine()
{
    Neighbours::setNews(std::make_shared<NewsFeedAdapter>());
    NewsMag& mag = NewsMag::instance();
    NewWebSocket1& socket = NewWebSocket1::instance();
    UserInfoMag& user = UserInfoMag::instance();
    wireCalendar();
    mag.connectFlashSocket = [&socket] { socket.connectToWebSocket1(); };
    // The category on screen gets its own live feed.
    mag.subscribeClassify = [](qint64 id) {
        NewWebSocket2& classify = NewWebSocket2::instance();
        if (classify.hasChannel())
            classify.setSubcribeID(id);
        else
            classify.connectToWebSocket2(id);
    };
    FlashMessageSinks::current().plusTopFlashUpdate = [](const QString& text) { PlusTopFlashMag::instance().update(text); };
    PlusFilterMag::instance().resendFlashLogin = [&socket] { socket.setLongInfo(); };
    // Voices of message 1006 go to the broadcast queue; the login reply names its speaker.
    FlashMessageSinks::current().voiceIntake = [](const QString& text) { VoiceMag::instance().parseServerVoiceData(text); };
    socket.speakerRoleProvider = [] { return VoiceMag::getSpeakerRole(); };
    QObject::connect(&user, &UserInfoMag::plusEditionResetRequested, &mag,
                     [] { PlusEditionMag::instance().resetOnLogout(); });
    QObject::connect(&user, &UserInfoMag::membershipChanged, &mag, [] { PlusFilterBridge::onMembershipChanged(); });
    QObject::connect(&user, &UserInfoMag::newsHistoryClearRequested, &mag, [&mag] { mag.cleanHistData(); });
    QObject::connect(&user, &UserInfoMag::flashSocketReconnectRequested, &socket, [&socket] { socket.reConnectSocket1(); });
    FlashMessageSinks::current().tokenExpired = [&user] {
        user.clearnUserInfo();
        TokenStateProvider::instance().setTokenExpired(true);
    };
    // Back online after being offline: clear and subscribe again.
    auto wasOffline = std::make_shared<bool>(false);
    QObject::connect(&socket, &NewWebSocket1::onlineChanged, &mag, [wasOffline, &mag](bool online) {
        if (!online) {
            *wasOffline = true;
        } else if (*wasOffline) {
            *wasOffline = false;
            mag.reconnectToNetwork();
        }
    });
}

void Startup::wireCalendar()
{
    CalendarSocketSender::install([](const QString& date, qint64 id, CalendarSocketDataRequestType kind, bool week) {
        NewWebSocket1::instance().sendCalendarRequest(date, id, kind, week);
    });
    QObject::connect(&UserInfoMag::instance(), &UserInfoMag::calendarRefreshRequested, &CalendarDaMag::instance(),
                     [] { CalendarDaMag::instance().reQuestCalendarData(); });
    PaperWeekSource::install([](const QString& dateKey) { return CalendarDaMag::instance().paperEntries(dateKey); });
    CalendarWallpaperHandoff::install(std::make_shared<WallpaperHandoffOverGenerator>());
}

// The bootstrap starts the market socket; sign-in, sign-out and a new quote refresh
// interval log in again on a new connection.
void Startup::wireMarketFeed()
{
    Neighbours::setMarket(std::make_shared<MarketFeedAdapter>());
    Neighbours::setMarketBootstrap(std::make_shared<InitializeTask>());
    // The market socket's hot events keep the news page's top slides current.
    MarketSeams::current().hotEvent = [](const QString& json) { NewsTopSlideMag::instance().handleHotEvent(json); };
    // The market refused the token: the user centre says whether the login still stands.
    MarketSeams::current().tokenRefused = [] { LoginRequestMag::instance().requestUserInfo(false); };
    // Alert messages go to the alert managers, which ask for their lists after each login.
    AlertsSetup::install(UserInfoMag::instance());
    QObject::connect(&UserInfoMag::instance(), &UserInfoMag::marketSocketReconnectRequested, qApp,
                     [] { SocketFactory::instance().reConnectMarketSocket(); });
}

// The float windows' registry over the multi-window engine, the desktop window bridge whose "浮窗" action opens
// or restores the news float window, and the logind feed of the screen-unlock listener.
void Startup::installDesktopSubWindows()
{
    Neighbours::setSubWindows(std::make_shared<MultiWindowMag>());
    registerDesktopWindowBridge(std::make_shared<DesktopWindowBridgeImpl>());
    ScreenUnlockListener::instance().startLogindFeed();
}

} // namespace app

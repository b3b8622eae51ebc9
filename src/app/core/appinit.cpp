/*
 * Brings up the application's services in a fixed order and wires the one-second tick. Storage
 * comes first because the defaults and the saved token are read from it; usage statistics get
 * their user source and page-stay sink before the account is asked for. The tick reaches its
 * services through Neighbours, and the shutdown steps hang on aboutToQuit.
 */
#include "app/core/appinit.h"

#include "app/account/loginrequestmag.h"
#include "app/account/membership.h"
#include "app/account/userinfomag.h"
#include "app/common/imagecacheutil.h"
#include "app/common/widgets/statusviews.h"
#include "app/core/collectdatamag.h"
#include "app/core/neighbours.h"
#include "app/core/systeminfoservice.h"
#include "corekit/clock.h"
#include "corekit/crashlogger.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"

#include <QCoreApplication>

namespace app {
namespace {

// Holds the provider in a function-local static, so it exists on first use whatever the start-up
// order. It starts with a provider that returns 0 and is never empty.
std::function<int()>& homeTab()
{
    static std::function<int()> f = [] { return 0; };
    return f;
}

// Bridges the usage interface to the collector. Records passed here are complete already: they go
// straight to the queue without the user fields that addEventData would add.
struct CollectUsage : UsageService {
    void forceFlush() override { CollectDataMag::instance().forceFlush(); }
    void addEventData(const ordered_json& record) override { CollectDataMag::instance().addEvent(record); }
};

// Writes only when the key is missing, so a value the user has changed survives the next start.
void writeDefaultIfAbsent(const QString& key, ordered_json value)
{
    if (!corekit::LocalStorageUtil::store().contains(key))
        corekit::LocalStorageUtil::setData(key, std::move(value));
}
} // namespace

void AppInit::init() { injection(); }

void AppInit::injection()
{
    corekit::LocalStorageUtil::init();
    SystemInfoService::initMachineId();
    ImageCacheUtil::configureImageCache();
    ImageCacheUtil::autoCleanCacheIfNeeded();
    corekit::CollectStorageUtil::init();
    Neighbours::setUsage(std::make_shared<CollectUsage>());
    // Asked anew for each event, so a sign-in or sign-out shows in the next record. Without a user
    // the empty UsageUser is returned, which leaves out the id fields.
    CollectDataMag::instance().setUserProvider([] {
        const UserInfoMag& u = UserInfoMag::instance();
        UsageUser user;
        if (!u.hasUser())
            return user;
        user.userId = u.strUserId();
        user.normalUser = u.isNormalUser();
        // buildCvString switches on this number, so reordering the enum changes the codes that are
        // sent.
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
    corekit::CrashLogger::instance().cleanOldLogs();

    writeDefaultIfAbsent(QStringLiteral("bNewsStack"), true);
    writeDefaultIfAbsent(QStringLiteral("appVoicePlay"), true);
    writeDefaultIfAbsent(QStringLiteral("voiceBroadcastOrder"), 0);

    // The stored token has to be in place before the user info is requested; with none stored it
    // is set to an empty string.
    UserInfoMag::instance().setToken(
        corekit::LocalStorageUtil::getString(QStringLiteral("quvio_token")).value_or(QString()));
    LoginRequestMag::instance().requestUserInfo(false);

    // The engine is going away: stop the tick, close the crash log's run.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
        // The timer stops first so that no tick runs during shutdown, and the flush follows the
        // shutdown entry so that the entry is included.
        GlobalTimer::instance().dispose();
        corekit::CrashLogger::instance().logAppShutdown();
        corekit::CrashLogger::instance().flush();
        corekit::LogUtils::flush();
    });

    Neighbours::calendar().loadReminders();

    // Static because the timer's callback uses it long after this method has returned.
    static AppTickRoutine routine(tickHooks());
    // Marks today as done, so the day's work first runs at the next date change. The wallpaper
    // style is therefore refreshed separately at the end of this method.
    routine.reset(corekit::Clock::now());
    GlobalTimer::instance().start([] { routine.tick(corekit::Clock::now()); });

    Neighbours::wallpaper().refreshCurrentStyleForWeekIfNeeded(corekit::Clock::now());
}

// Each hook looks its service up when it runs, so a service installed later is used from the next
// tick on.
AppTickRoutine::Hooks AppInit::tickHooks()
{
    AppTickRoutine::Hooks h;
    h.checkReminders = [](const QDateTime& now) { Neighbours::calendar().checkCalenderWarring(now); };
    h.checkFlashActions = [](const QDateTime& now) { Neighbours::news().checkFlashActionExpiration(now); };
    h.forceFlush = [] { startForceFlush(); };
    h.requestWeekCalendar = [] { Neighbours::calendar().reqRiliByWeekBySocket(); };
    h.refreshWallpaperStyle = [](const QDateTime& now) { Neighbours::wallpaper().refreshCurrentStyleForWeekIfNeeded(now); };
    h.repostHomeTab = [] {
        // The first call yields the stored provider, the second runs it; the tab is thus read when
        // the post goes out, not when the day changed.
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strHomeSwitch, homeTab()());
    };
    return h;
}

void AppInit::startForceFlush() { Neighbours::usage().forceFlush(); }

void AppInit::setHomeTabProvider(std::function<int()> provider)
{
    // A null provider restores the constant 0, since calling an empty std::function would throw.
    homeTab() = provider ? std::move(provider) : [] { return 0; };
}

} // namespace app

/*
 * Takes calls from the floating windows, through the engine's method handler or the IPC entry, and
 * pushes membership, skin and news changes out to the news windows. Closes from either path meet
 * in handleSubWindowClosed, where a set of handled ids keeps the bookkeeping to one run per
 * window. News goes out in two steps, a written handoff and then a broadcast announcing it. Two
 * single-shot timers carry the delayed work: the retry while there are no items, and the shutdown.
 * The window manager is held by reference and still used in the destructor, so it must outlive
 * this object.
 */
#include "app/windows/maintosubchannel.h"

#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/core/collectdatamag.h"
#include "app/core/trayservice.h"
#include "app/news/newrechandle.h"
#include "app/news/newsmag.h"
#include "app/windows/multiwindowmag.h"
#include "app/windows/subwindownewshandoff.h"
#include "corekit/clock.h"
#include "corekit/console.h"
#include "corekit/jsonfields.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "platform/multiwindowengine.h"
#include "uikit/skinmgr.h"

#include <algorithm>

namespace app {
namespace {

using corekit::LogUtils;
namespace rec = subwindowrecords;
// Call arguments from the other process: a field of another kind reads as absent.
corekit::jsonfield::Lenient subCallArgs(const ordered_json& args) { return {args, "sub-window call"}; }

const QString kNewsKind = QStringLiteral("news");

} // namespace

MainToSubChannel::MainToSubChannel(MultiWindowMag& mag) : m_mag(mag)
{
    // One shot is enough, because refreshNewsHandoffAndNotifySubWindows starts the timer again
    // itself when it still finds no items.
    m_handoffRetry.setSingleShot(true);
    m_handoffRetry.setInterval(kHandoffRetryMs);
    connect(&m_handoffRetry, &QTimer::timeout, this, [this] { refreshNewsHandoffAndNotifySubWindows(); });
    m_shutdownTimer.setSingleShot(true);
    // The action is looked up when the timer fires, so one set while the delay is running is the
    // one that gets called.
    connect(&m_shutdownTimer, &QTimer::timeout, this, [this] {
        if (m_shutdown)
            m_shutdown();
    });
    m_shutdown = [] { TrayService::instance().destroyWin(); };
    // Arguments are decoded from their wire form here, so handleMessage works on JSON alone.
    m_mag.engine().setMethodHandler([this](const QString& method, const QVariant& args, qint64 sender) {
        handleMessage(method, rec::fromWire(args), sender);
    });
    initObservers();
}

MainToSubChannel::~MainToSubChannel()
{
    // The method handler, the two notify callbacks and the skin listener capture this without a
    // QObject context, so each has to be taken out by hand or it could call into a destroyed
    // object. The membership connection has this as its context and ends with it.
    m_mag.engine().setMethodHandler({});
    corekit::NotifyCenter::instance().removeCallback(m_loginObserver);
    corekit::NotifyCenter::instance().removeCallback(m_firstPageObserver);
    if (m_skinListener)
        SkinMgr::removeDarkModeListener(m_skinListener);
}

MainToSubChannel* MainToSubChannel::instance()
{
    MultiWindowMag* mag = MultiWindowMag::current();
    return mag ? &mag->channel() : nullptr;
}

void MainToSubChannel::initObservers()
{
    m_loginObserver = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strLoginSucces, [this](const QVariant&) {
        refreshNewsHandoffAndNotifySubWindows();
        broadcastPlusMembershipToNewsFloat();
    });
    // A float window opened before the feed had its first page (the channel list answered
    // only on a retry) starts empty; the first page is handed to it as the window would have
    // had it at its opening. Later pages reach back in time and change nothing there.
    m_firstPageObserver = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strHistoryNewsKey, [this](const QVariant& v) {
        // A value of another type converts to a null pointer and is ignored, like a category other
        // than the main one or an empty page.
        const NewsCategoryPtr category = v.value<NewsCategoryPtr>();
        if (!category || category->id != NewsMag::instance().mainId() || category->lastPageCount <= 0)
            return;
        // The list holds just its first page when the items with an id number exactly
        // lastPageCount. With pages of 20, a list of 20 triggers the refresh, while 40 after the
        // second page does not.
        const auto items = std::count_if(category->newsList.cbegin(), category->newsList.cend(),
                                         [](const NewsModelPtr& m) { return m && !m->id.isEmpty(); });
        if (items == category->lastPageCount)
            refreshNewsHandoffAndNotifySubWindows();
    });
    connect(&UserInfoMag::instance(), &UserInfoMag::membershipChanged, this,
            [this] { broadcastPlusMembershipToNewsFloat(); });
    // Float windows are processes of their own: they learn a skin switch only from here.
    m_skinListener = SkinMgr::addDarkModeListener([this](bool) { broadcastSkinToNewsFloat(); });
}

// Dispatches on the method name; a name that matches no branch is only logged.
void MainToSubChannel::handleMessage(const QString& method, const ordered_json& args, qint64 senderId)
{
    corekit::Console::info(QStringLiteral("主窗口收到消息: ") + method + QStringLiteral(", 参数: ")
                           + QString::fromUtf8(corekit::dumpJson(args)) + QStringLiteral(", 来自窗口: ")
                           + QString::number(senderId));
    if (method == QLatin1String("showMainWindow")) {
        try {
            TrayService::instance().showMainWindow();
            LogUtils::i(QStringLiteral("主窗口已响应子窗口的唤起请求"));
        } catch (const std::exception& e) {
            LogUtils::e(QStringLiteral("唤起主窗口失败: ") + QString::fromUtf8(e.what()));
        }
    } else if (method == QLatin1String("onSubWindowClose")) {
        try {
            // Without a readable windowId the close is dropped. A windowState that is not a map
            // does not stop it: the window is then closed without a state.
            if (const auto id = subCallArgs(args).integer("windowId")) {
                std::optional<ordered_json> state;
                if (auto it = args.find("windowState"); it != args.end() && it->is_object())
                    state = *it;
                handleSubWindowClosed(*id, state);
            }
        } catch (const std::exception& e) {
            LogUtils::e(QStringLiteral("处理子窗口关闭通知失败: ") + QString::fromUtf8(e.what()));
        }
    } else if (method == QLatin1String("onSubWindowPositionUpdate")) {
        try {
            // The id is only a gate here: its value is not passed on, and the update works from
            // the state map alone.
            if (subCallArgs(args).integer("windowId"))
                m_mag.updateSubWindowPosition(parseWindowState(args.value("windowState", ordered_json())));
        } catch (const std::exception& e) {
            LogUtils::e(QStringLiteral("处理子窗口位置更新通知失败: ") + QString::fromUtf8(e.what()));
        }
    } else if (method == QLatin1String("launchQuvioWebView")) {
        try {
            if (args.is_object()) {
                const corekit::jsonfield::Strict call(args);
                const QString id = call.text("strId").value_or(QString());
                const QString url = call.text("strUrl").value_or(QString());
                const QString title = call.text("strTitle").value_or(QString());
                (void)call.text("strPicUrl");
                // Missing texts have become empty by now, and a request without a url opens
                // nothing.
                if (!url.isEmpty())
                    OpenWebViewMag::instance().launchQuvioWebView(id, url, title);
            }
        } catch (const std::exception& e) {
            LogUtils::e(QStringLiteral("处理子窗口打开 WebView 请求失败: ") + QString::fromUtf8(e.what()));
        }
    } else if (method == QLatin1String("onWindowClose")) {
        // The id is a bare integer, else windowId from a map, else the sender. So 3 gives 3,
        // {"windowId": 4} gives 4, and {} from sender 5 gives 5.
        std::optional<qint64> id;
        if (args.is_number_integer())
            id = args.get<qint64>();
        else if (const auto inMap = subCallArgs(args).integer("windowId"))
            id = inMap;
        else
            id = senderId;
        // Id 0 is the main window, so zero and negative ids are not treated as a closed float
        // window.
        if (*id > 0)
            handleSubWindowClosed(*id, std::nullopt);
    }
}

void MainToSubChannel::handleSubWindowClosed(qint64 id, const std::optional<ordered_json>& windowState)
{
    // The same close can be reported by the window's own call, by the engine and over IPC. A
    // repeat only contributes its state, so one that arrives after a bare onWindowClose is still
    // saved, while the usage event, the removal and the notification are not repeated.
    if (m_handledCloses.contains(id)) {
        if (windowState)
            (void)m_mag.saveSubWindowState(*windowState);
        return;
    }
    // Marked before the work below, so a second report arriving during it already takes the branch
    // above. Ids stay in the set for good, which relies on a window id not being used again.
    m_handledCloses.insert(id);
    LogUtils::i(QStringLiteral("统一处理子窗口关闭，窗口ID: ") + QString::number(id));
    // The stay time and the kind are asked for ahead of removeWindow, after which the manager may
    // no longer know the window. A missing stay time counts as 0.
    const qint64 stay = m_mag.consumeStayDurationMs(id).value_or(0);
    const auto kind = m_mag.kindOf(id);
    UsageEventArgs usage;
    if (kind)
        usage.opt = subWindowKindName(*kind);
    else
        usage.opt = std::nullopt;
    usage.pt = static_cast<double>(stay);
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("关闭浮窗"), usage);
    // The save is part of the condition: it runs only for a news window that sent a state, and its
    // result decides whether the success line is logged.
    if (windowState && kind == SubWindowKind::news && m_mag.saveSubWindowState(*windowState))
        LogUtils::i(QStringLiteral("已保存子窗口状态，窗口ID: ") + QString::number(id));
    if (m_mag.getAllWindowIds().contains(id)) {
        m_mag.removeWindow(id);
        LogUtils::i(QStringLiteral("已清理子窗口引用，窗口ID: ") + QString::number(id));
    } else {
        LogUtils::i(QStringLiteral("子窗口引用已不存在，窗口ID: ") + QString::number(id));
    }
    // Posted after the removal, so observers that ask for the open windows no longer find this
    // one.
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strChangeSubWindows);
    // The list is read after the removal, so it is empty when the window just closed was the last
    // one.
    if (TrayService::instance().isHiddenWithSubWindows() && m_mag.getAllWindowIds().isEmpty()) {
        LogUtils::e(QStringLiteral("主窗口已隐藏，延时关闭主窗口"));
        m_shutdownTimer.start(kShutdownDelayMs);
    }
}

// Unlike in handleMessage, the window id comes from the caller and not from the payload. Close and
// position calls are ignored unless the payload is a map.
void MainToSubChannel::handleMessageFromMultiIpc(const QString& method, const ordered_json& payload, qint64 id)
{
    try {
        if (method == QLatin1String("showMainWindow")) {
            TrayService::instance().showMainWindow();
            LogUtils::i(QStringLiteral("主窗口已响应子窗口的唤起请求（MultiIPC）"));
        } else if (method == QLatin1String("onSubWindowClose") && payload.is_object()) {
            std::optional<ordered_json> state;
            if (auto it = payload.find("windowState"); it != payload.end() && it->is_object())
                state = *it;
            handleSubWindowClosed(id, state);
        } else if (method == QLatin1String("onSubWindowPositionUpdate") && payload.is_object()) {
            m_mag.updateSubWindowPosition(parseWindowState(payload.value("windowState", ordered_json())));
            LogUtils::i(QStringLiteral("通过 MultiIPC 已更新子窗口位置，窗口ID: ") + QString::number(id));
        }
    } catch (const std::exception& e) {
        LogUtils::e(QStringLiteral("通过 MultiIPC 处理") + method + QStringLiteral("失败: ") + QString::fromUtf8(e.what()));
    }
}

ordered_json MainToSubChannel::parseWindowState(const ordered_json& value)
{
    // Keys are texts already in this JSON form; only maps are kept.
    return value.is_object() ? value : ordered_json::object();
}

void MainToSubChannel::sendMessageToWindow(qint64 id, const QString& method, const ordered_json& args)
{
    // A window that is no longer listed is an ordinary case and logged as information; a listed
    // one that the engine cannot reach is logged as an error.
    if (!m_mag.getAllWindowIds().contains(id)) {
        LogUtils::i(QStringLiteral("窗口 ") + QString::number(id) + QStringLiteral(" 不存在"));
        return;
    }
    if (m_mag.engine().invokeMethod(id, method, rec::toWire(args)))
        LogUtils::i(QStringLiteral("消息发送成功"));
    else
        LogUtils::e(QStringLiteral("发送消息到窗口失败: window %1 not connected").arg(id));
}

void MainToSubChannel::broadcastMessageToKind(const QString& kind, const QString& method, const ordered_json& args)
{
    const QList<qint64> ids = m_mag.windowIdsOfKind(kind);
    if (ids.isEmpty())
        return;
    // Encoded once for all the windows. One that cannot be reached is logged, and the rest still
    // get the call.
    const QVariant wire = rec::toWire(args);
    for (qint64 id : ids) {
        if (!m_mag.engine().invokeMethod(id, method, wire))
            LogUtils::e(QStringLiteral("发送消息到窗口失败: window %1 not connected").arg(id));
    }
}

void MainToSubChannel::broadcastPlusMembershipToNewsFloat()
{
    // The broadcast itself would do nothing without a window; returning here also keeps the line
    // below from logging a broadcast that reached nobody.
    if (!m_mag.hasWindowOfKind(kNewsKind))
        return;
    const bool plus = UserInfoMag::instance().isPlusMember();
    broadcastMessageToKind(kNewsKind, QStringLiteral("userMembershipUpdated"), {{"isPlusMember", plus}});
    LogUtils::i(QStringLiteral("已广播 Plus 会员态给浮窗: isPlus=") + (plus ? QStringLiteral("true") : QStringLiteral("false")));
}

void MainToSubChannel::broadcastSkinToNewsFloat()
{
    if (!m_mag.hasWindowOfKind(kNewsKind))
        return;
    const int index = SkinMgr::skinIndex();
    broadcastMessageToKind(kNewsKind, QStringLiteral("themeIndexUpdated"), {{"themeIndex", index}});
    LogUtils::i(QStringLiteral("已广播皮肤给浮窗: themeIndex=") + QString::number(index));
}

// Writes the current items first and notifies afterwards, since a window told before the write
// could read the previous handoff.
void MainToSubChannel::refreshNewsHandoffAndNotifySubWindows()
{
    // This attempt takes the place of a waiting retry. With no news window open none is started
    // again, so the retries end by themselves.
    m_handoffRetry.stop();
    if (!m_mag.hasWindowOfKind(kNewsKind))
        return;
    const QList<NewsModelPtr> items = NewRecHandle::getQuvioNewsModelsForHandoff();
    if (items.isEmpty()) {
        m_handoffRetry.start();
        return;
    }
    const QString error = SubWindowNewsHandoff::writeNow(items);
    // After a failed write nothing is broadcast, as there is no new handoff to announce.
    if (!error.isEmpty()) {
        LogUtils::e(QStringLiteral("刷新 handoff 并通知子窗口失败: ") + error);
        return;
    }
    broadcastMessageToKind(kNewsKind, QStringLiteral("newsHandoffUpdated"), {{"ts", corekit::Clock::nowMs()}});
    LogUtils::i(QStringLiteral("已广播 handoff 刷新通知给子窗口"));
}

} // namespace app

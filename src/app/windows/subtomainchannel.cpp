/*
 * Connects a float window to the main window through the multi-window engine. Incoming calls are
 * converted to JSON and dispatched by method name: some act on the window, others change the news
 * cache, the membership or the skin. Outgoing reports and requests are built as JSON and go
 * through one send method to window 0. Frame changes take a detour through a single pending slot
 * and a timer, so a drag or resize ends in one report rather than many.
 */
#include "app/windows/subtomainchannel.h"

#include "app/account/userinfomag.h"
#include "app/windows/subnewsmag.h"
#include "app/windows/subwindowgeometry.h"
#include "app/windows/subwindownewshandoff.h"
#include "app/windows/subwindowrecords.h"
#include "corekit/console.h"
#include "corekit/jsonfields.h"
#include "platform/platform.h"
#include "uikit/skinmgr.h"

#include <cmath>

namespace app {
namespace {

namespace rec = subwindowrecords;
// Call arguments from the other process: a field of another kind reads as absent.
corekit::jsonfield::Lenient mainCallArgs(const ordered_json& args) { return {args, "main-window call"}; }
// The channel that instance() returns. The constructor sets it, so the most recently built channel
// wins.
SubToMainChannel* g_sub = nullptr;

void subTrace(const QString& line) { corekit::Console::info(line); }

QString flagText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

// The engine is borrowed, not owned, and must outlive the channel because the destructor still
// calls it.
SubToMainChannel::SubToMainChannel(qint64 windowId, platform::MultiWindowEngine* engine)
    : m_windowId(windowId), m_engine(engine ? engine : &platform::Platform::instance().multiWindows())
{
    g_sub = this;
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setInterval(kFrameReportDebounceMs);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] {
        if (!m_pending)
            return;
        // Copied out and cleared before sending, so the slot is already free for a new frame while
        // the report goes out.
        const Pending p = *m_pending;
        m_pending.reset();
        notifySubWindowPositionUpdate(p.id, p.position, p.size, p.onTop);
    });
    // The handler captures this channel, which is why the destructor has to take it off the
    // engine.
    m_engine->setMethodHandler([this](const QString& method, const QVariant& args, qint64 sender) {
        handleMessage(method, rec::fromWire(args), sender);
    });
}

SubToMainChannel::~SubToMainChannel()
{
    m_engine->setMethodHandler({});
    // Cleared only if it still points here, so destroying an older channel does not unregister a
    // newer one.
    if (g_sub == this)
        g_sub = nullptr;
}

SubToMainChannel* SubToMainChannel::instance() { return g_sub; }

// Unknown method names are ignored. A standard exception from any branch, for example from JSON
// access, is traced here and does not reach the engine.
void SubToMainChannel::handleMessage(const QString& method, const ordered_json& args, qint64 senderId)
{
    try {
        if (method == QLatin1String("setAlwaysOnTop")) {
            const auto id = mainCallArgs(args).integer("windowId");
            // A missing or mistyped flag reads as false, which turns always-on-top off; a missing
            // window id means nothing is done.
            const bool on = mainCallArgs(args).boolean("isAlwaysOnTop").value_or(false);
            subTrace(QStringLiteral("子窗口收到设置置顶状态消息: windowId=%1, isAlwaysOnTop=%2").arg(id.value_or(0)).arg(flagText(on)));
            if (id) {
                m_engine->setAlwaysOnTop(*id, on);
                subTrace(QStringLiteral("Windows 子窗口置顶状态已设置: ") + flagText(on));
            }
        } else if (method == QLatin1String("bringToFront")) {
            // The id must be present for the call to count, but it serves only the trace; the
            // platform service is not given it.
            if (const auto id = mainCallArgs(args).integer("windowId")) {
                subTrace(QStringLiteral("子窗口收到前置消息: windowId=%1").arg(*id));
                WindowsWindowPlatformService service;
                service.initialize();
                service.bringToFront();
                subTrace(QStringLiteral("子窗口已前置，窗口ID: %1").arg(*id));
            }
        } else if (method == QLatin1String("setSkipTaskbar")) {
            if (const auto id = mainCallArgs(args).integer("windowId")) {
                const bool skip = mainCallArgs(args).boolean("skip").value_or(false);
                if (!m_engine->setSkipTaskbar(*id, skip))
                    subTrace(QStringLiteral("Windows 设置子窗口任务栏显示失败: window %1").arg(*id));
                subTrace(QStringLiteral("子窗口任务栏显示已设置: skip=%1, 窗口ID: %2").arg(flagText(skip)).arg(*id));
            }
        } else if (method == QLatin1String("newsDataUpdatedKey")) {
            if (!args.is_object()) {
                subTrace(QStringLiteral("新闻参数格式错误，期望 Map 类型: ") + QString::fromLatin1(args.type_name()));
                return;
            }
            // The broadcast object is itself the news item, and its action later decides whether
            // the cache adds, updates or deletes it.
            auto item = NewsModel::fromJsonForBroadcast(args);
            if (!item) {
                subTrace(QStringLiteral("子窗口从 JSON 重建 NewsModel 失败"));
                return;
            }
            SubNewsMag::instance().fromJsonFor(std::make_shared<NewsModel>(std::move(*item)));
        } else if (method == QLatin1String("newsHandoffUpdated")) {
            // The message only announces the news; the items are read from the handoff. An empty
            // read returns early, so the cached items stay as they are.
            const QList<NewsModelPtr> items = SubWindowNewsHandoff::read();
            if (items.isEmpty()) {
                subTrace(QStringLiteral("子窗口收到 handoff 刷新通知，但读取为空列表"));
                return;
            }
            SubNewsMag::instance().seedCacheNewestFirst(items);
            subTrace(QStringLiteral("子窗口已重载 handoff: %1 条快讯").arg(items.size()));
        } else if (method == QLatin1String("userMembershipUpdated")) {
            // Accepts a bare boolean, or an object whose isPlusMember is a boolean or a number. So
            // true and {"isPlusMember": 1} both give true, {"isPlusMember": 0} gives false, and a
            // bare 1 or an object without the key is rejected.
            std::optional<bool> plus;
            const ordered_json* v = &args;
            if (args.is_object() && args.contains("isPlusMember"))
                v = &args["isPlusMember"];
            else if (args.is_object())
                v = nullptr;
            if (v && v->is_boolean())
                plus = v->get<bool>();
            else if (v && args.is_object() && v->is_number())
                plus = v->get<double>() != 0;
            if (!plus) {
                subTrace(QStringLiteral("子窗口收到会员态同步，但参数无效: ") + QString::fromUtf8(corekit::dumpJson(args)));
                return;
            }
            UserInfoMag::instance().applySubEnginePlusMembership(*plus);
            // The news has not changed, but listeners are called again so that they can react to
            // the new membership.
            SubNewsMag::instance().notifyListeners();
            subTrace(QStringLiteral("子窗口已同步 Plus 会员态: isPlus=") + flagText(*plus));
        } else if (method == QLatin1String("themeIndexUpdated")) {
            auto v = args.is_object() ? args.find("themeIndex") : args.end();
            // For anything but an object, the end iterator stands for "not found". The range test
            // is written as a negation so that NaN fails too, and the limit keeps the value within
            // int for the cast below: 2.7 becomes 2, 1e9 is refused.
            if (v == args.end() || !v->is_number() || !(std::abs(v->get<double>()) < 1e9)) {
                subTrace(QStringLiteral("子窗口收到皮肤同步，但参数无效: ") + QString::fromUtf8(corekit::dumpJson(args)));
                return;
            }
            const int index = static_cast<int>(v->get<double>());
            SkinMgr::setSkinIndex(index);
            // Saved like a pick in the window's own menu, so a restored window opens in it.
            notifySubWindowPositionUpdate(m_windowId, std::nullopt, std::nullopt, std::nullopt, {{"themeIndex", index}});
            subTrace(QStringLiteral("子窗口已同步皮肤: themeIndex=") + QString::number(index));
        } else if (method == QLatin1String("onWindowFrameChanged")) {
            // The sender's id becomes the window id of the report, so it must be positive; 0 is
            // the main window. Missing numbers read as 0 and a missing flag as false.
            if (senderId > 0 && args.is_object())
                scheduleDebouncedFrameReport(mainCallArgs(args).boolean("isAlwaysOnTop").value_or(false),
                                             QPointF(mainCallArgs(args).number("left").value_or(0.0), mainCallArgs(args).number("top").value_or(0.0)),
                                             QSizeF(mainCallArgs(args).number("width").value_or(0.0), mainCallArgs(args).number("height").value_or(0.0)), senderId);
        }
    } catch (const std::exception& e) {
        subTrace(QStringLiteral("处理 ") + method + QStringLiteral(" 消息失败: ") + QString::fromUtf8(e.what()));
    }
}

// Each call overwrites the pending frame and restarts the timer, so the report leaves 500 ms after
// the last change. With changes at 0, 200 and 400 ms, one report goes out at about 900 ms,
// carrying the third frame.
void SubToMainChannel::scheduleDebouncedFrameReport(bool onTop, QPointF position, QSizeF size, qint64 windowId)
{
    m_pending = Pending{windowId, position, size, onTop};
    m_frameTimer.start();
}

// Every outgoing message passes through here, addressed to window 0. A failed send is traced and
// not repeated, and the caller is not told.
void SubToMainChannel::sendMessageToMain(const QString& method, const ordered_json& args)
{
    subTrace(QStringLiteral("准备向主窗口发送消息: ") + method + QStringLiteral(", 参数: ")
          + QString::fromUtf8(corekit::dumpJson(args)));
    if (m_engine->invokeMethod(0, method, rec::toWire(args)))
        subTrace(QStringLiteral("消息发送成功"));
    else
        subTrace(QStringLiteral("向主窗口发送消息失败: not connected"));
}

// A value that is not given is sent as an explicit null, so position, size and isAlwaysOnTop are
// present in each report.
void SubToMainChannel::notifySubWindowPositionUpdate(qint64 windowId, std::optional<QPointF> position,
                                                     std::optional<QSizeF> size, std::optional<bool> isAlwaysOnTop,
                                                     const ordered_json& windowStateJson)
{
    ordered_json state = ordered_json::object();
    state["position"] = position ? ordered_json{{"x", position->x()}, {"y", position->y()}} : ordered_json(nullptr);
    state["size"] = size ? ordered_json{{"width", size->width()}, {"height", size->height()}} : ordered_json(nullptr);
    state["isAlwaysOnTop"] = isAlwaysOnTop ? ordered_json(*isAlwaysOnTop) : ordered_json(nullptr);
    // Extra state is merged last, so a key it shares with the three above replaces them. A skin
    // change sends three nulls plus themeIndex.
    if (windowStateJson.is_object()) {
        for (auto it = windowStateJson.begin(); it != windowStateJson.end(); ++it)
            state[it.key()] = it.value();
    }
    sendMessageToMain(QStringLiteral("onSubWindowPositionUpdate"), {{"windowId", windowId}, {"windowState", state}});
}

// Here absent values are left out instead of sent as null, and with none given the message has no
// windowState at all, only the window id.
void SubToMainChannel::notifySubWindowClose(qint64 windowId, std::optional<bool> isAlwaysOnTop,
                                            std::optional<QPointF> position, std::optional<QSizeF> size)
{
    ordered_json args = {{"windowId", windowId}};
    ordered_json state = ordered_json::object();
    if (position)
        state["position"] = {{"x", position->x()}, {"y", position->y()}};
    if (size)
        state["size"] = {{"width", size->width()}, {"height", size->height()}};
    if (isAlwaysOnTop)
        state["isAlwaysOnTop"] = *isAlwaysOnTop;
    if (!state.empty())
        args["windowState"] = state;
    sendMessageToMain(QStringLiteral("onSubWindowClose"), args);
}

// The request has no arguments, so JSON null is sent in their place.
void SubToMainChannel::showMainWindow() { sendMessageToMain(QStringLiteral("showMainWindow"), nullptr); }

// Asks the main window to open the page rather than opening it here. The strPicUrl field is sent
// empty because this request has no picture to pass.
void SubToMainChannel::requestLaunchQuvioWebView(const QString& strId, const QString& strTitle, const QString& strUrl)
{
    sendMessageToMain(QStringLiteral("launchQuvioWebView"), {{"strId", strId.toStdString()},
                                                              {"strUrl", strUrl.toStdString()},
                                                              {"strTitle", strTitle.toStdString()},
                                                              {"strPicUrl", ""}});
}

} // namespace app

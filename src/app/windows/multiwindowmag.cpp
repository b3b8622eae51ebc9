/*
 * Keeps the registry of floating news windows and their shared saved state. A create or restore
 * request goes to the engine, whose answer arrives in a callback; the window enters m_order,
 * m_kinds and m_openTimes only after it has been titled, placed and shown. Those three containers
 * share the engine's window id as key and are cleared together by forget(), which also announces
 * the removal. Orders to a window's own process go through m_channel, while closing and showing go
 * through the engine. State updates are merged into one stored map, which restoreSubWindow later
 * reads back.
 */
#include "app/windows/multiwindowmag.h"

#include "app/account/userinfomag.h"
#include "app/windows/maintosubchannel.h"
#include "app/windows/subwindowgeometry.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "platform/platform.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace app {
namespace {

using corekit::LogUtils;
namespace rec = subwindowrecords;

// Points at the registry constructed last; it is not owned here.
MultiWindowMag* g_current = nullptr;

QString pointText(QPointF p) { return QStringLiteral("Offset(%1, %2)").arg(p.x()).arg(p.y()); }
QString sizeText(QSizeF s) { return QStringLiteral("Size(%1, %2)").arg(s.width()).arg(s.height()); }

// Replies on the next turn of the loop, while the context lives.
void replyLater(QObject* context, SubWindowService::WindowIdReply reply, std::optional<qint64> id)
{
    QTimer::singleShot(0, context, [reply = std::move(reply), id] { reply(id); });
}

} // namespace

MultiWindowMag::MultiWindowMag(platform::MultiWindowEngine* engine, QObject* parent)
    : QObject(parent), m_engine(engine ? engine : &platform::Platform::instance().multiWindows())
{
    // The channel is built before the registry is published, so code that reaches it through
    // current() finds channel() usable.
    m_channel = std::make_unique<MainToSubChannel>(*this);
    g_current = this;
}

MultiWindowMag::~MultiWindowMag()
{
    // A newer registry may have taken the place already; it must stay current when an older one
    // dies.
    if (g_current == this)
        g_current = nullptr;
    // Members die in reverse order of declaration, so without this the channel, which was built
    // from *this, would outlive m_order and m_kinds.
    m_channel.reset();
}

MultiWindowMag* MultiWindowMag::current() { return g_current; }

bool MultiWindowMag::hasWindowOfKind(const QString& kind) const { return !windowIdsOfKind(kind).isEmpty(); }

bool MultiWindowMag::reachesWindowsOfKind(const QString& kind) const
{
    const QList<qint64> ids = windowIdsOfKind(kind);
    // Registration alone is not enough here: hasWindowOfKind() can be true while this is false, as
    // long as no such window is connected to the engine.
    return std::any_of(ids.begin(), ids.end(), [this](qint64 id) { return m_engine->isConnected(id); });
}

void MultiWindowMag::broadcastMessageToKind(const QString& kind, const QString& method, const ordered_json& args)
{
    m_channel->broadcastMessageToKind(kind, method, args);
}

QList<qint64> MultiWindowMag::windowIdsOfKind(const QString& kind) const
{
    QList<qint64> ids;
    // Walking m_order rather than the hash keeps the result in registration order. An unknown kind
    // name matches nothing and gives an empty list.
    for (qint64 id : m_order) {
        if (m_kinds.contains(id) && subWindowKindName(m_kinds.value(id)) == kind)
            ids << id;
    }
    return ids;
}

std::optional<SubWindowKind> MultiWindowMag::kindOf(qint64 id) const
{
    auto it = m_kinds.find(id);
    return it == m_kinds.end() ? std::nullopt : std::optional<SubWindowKind>(*it);
}

void MultiWindowMag::createSubWindow(const std::optional<ordered_json>& news, QPointF position, QSizeF size,
                                     QObject* context, WindowIdReply reply)
{
    createSubWindowWithState(news, position, size, std::nullopt, context, std::move(reply));
}

void MultiWindowMag::createSubWindowWithState(const std::optional<ordered_json>& news, QPointF position, QSizeF size,
                                              const std::optional<ordered_json>& windowStateJson, QObject* context,
                                              WindowIdReply reply)
{
    LogUtils::i(QStringLiteral("========== 创建子窗口开始 =========="));
    LogUtils::i(QStringLiteral("参数 - 类型: SubWindowKind.news, 大小: ") + sizeText(size) + QStringLiteral(", 位置: ")
                + pointText(position));
    ordered_json args;
    try {
        args = rec::creationArguments(UserInfoMag::instance().isPlusMember(), news, windowStateJson);
    } catch (const std::exception& e) {
        LogUtils::e(QStringLiteral("编码新闻 JSON 失败: ") + QString::fromUtf8(e.what()));
        // News that cannot be encoded does not stop the window: the arguments are built again
        // without it, and the window opens with no article.
        args = rec::creationArguments(UserInfoMag::instance().isPlusMember(), std::nullopt, windowStateJson);
    }
    if (args.contains("newsJson"))
        LogUtils::i(QStringLiteral("已添加新闻 JSON 参数（base64 编码）"));
    // The requester may be gone by the time the engine answers. Its reply is then skipped, but the
    // window is still set up and registered. A null context gets no reply at all.
    QPointer<QObject> replyTo(context);
    m_engine->createWindow(
        QString::fromUtf8(corekit::dumpJson(args)), this,
        [this, replyTo, reply, position, size](std::optional<qint64> id, const QString& error) {
            auto answer = [&](std::optional<qint64> result) {
                if (replyTo)
                    reply(result);
            };
            if (!id) {
                LogUtils::e(QStringLiteral("创建子窗口失败: ") + error);
                answer(std::nullopt);
                return;
            }
            LogUtils::i(QStringLiteral("窗口创建成功，窗口ID: ") + QString::number(*id));
            const QRectF frame(position, size);
            LogUtils::i(QStringLiteral("设置窗口位置和大小: ") + pointText(position) + QStringLiteral(", ")
                        + sizeText(size));
            // Each step runs only if the one before it succeeded, and the frame is set before
            // show() so the window does not appear elsewhere first. The flags also name the failed
            // step in the log: titled but not framed gives "setFrame".
            const bool titled = m_engine->setTitle(*id, QStringLiteral("Quvio"));
            const bool framed = titled && m_engine->setFrame(*id, frame);
            if (framed)
                LogUtils::i(QStringLiteral("显示窗口..."));
            const bool shown = framed && m_engine->show(*id);
            if (!shown) {
                // Nothing could reach or close a window left open here.
                LogUtils::e(QStringLiteral("创建子窗口失败: ") + QString::fromLatin1(titled ? framed ? "show" : "setFrame" : "setTitle")
                            + QStringLiteral(" failed; window ") + QString::number(*id) + QStringLiteral(" closed"));
                // The window was not registered yet, so it is closed directly on the engine;
                // closeWindow() would ignore its id, and no windowRemoved is emitted.
                m_engine->close(*id);
                answer(std::nullopt);
                return;
            }
            LogUtils::i(QStringLiteral("窗口已显示"));
            // Registration comes before answer(), so the requester can use the id with the other
            // methods as soon as it receives it.
            m_order.push_back(*id);
            m_kinds.insert(*id, SubWindowKind::news);
            // Starts the stay time that consumeStayDurationMs() reads.
            m_openTimes.insert(*id, corekit::Clock::nowMs());
            LogUtils::i(QStringLiteral("创建子窗口成功，窗口ID: ") + QString::number(*id));
            LogUtils::i(QStringLiteral("========== 创建子窗口完成 =========="));
            // The timer hangs on the registry, not on the requester, so it fires even if the
            // context is gone and is cancelled if the registry dies first.
            QTimer::singleShot(kPlusBroadcastDelayMs, this, [this] { m_channel->broadcastPlusMembershipToNewsFloat(); });
            answer(*id);
        });
}

subwindowrecords::SavedFrame MultiWindowMag::guardedRestoreFrame(const subwindowrecords::SavedFrame& saved)
{
    subwindowrecords::SavedFrame f = saved;
    const auto areas = SubWindowPositionGuard::workAreasPhysical();
    if (const WorkArea* primary = SubWindowPositionGuard::targetArea(areas)) {
        const double minW = SubWindowDefaultSize::width;
        const double minH = SubWindowDefaultSize::height;
        // The lower limit is applied last, so it wins on a tiny screen. With a primary work area
        // of 1920 × 1040, a saved 3000 × 100 becomes 1904 × 160: the width is cut to 1920 - 16 and
        // the height raised to the minimum. Without a target area the saved size is kept.
        f.size = QSizeF(std::max(minW, std::min(f.size.width(), primary->rect.width() - 16)),
                        std::max(minH, std::min(f.size.height(), primary->rect.height() - 16)));
    }
    // The position is checked last because the guard works with the final size; an unclamped size
    // could give a different place.
    f.position = SubWindowPositionGuard::ensureVisiblePosition(f.position, f.size, areas);
    return f;
}

void MultiWindowMag::restoreSubWindow(const std::optional<ordered_json>& news, QObject* context, WindowIdReply reply)
{
    LogUtils::i(QStringLiteral("========== 开始恢复子窗口 =========="));
    const auto state = getSavedSubWindowState();
    QString error;
    // An empty object stands in for a missing state, so savedFrame() supplies the message in both
    // cases. Having nothing saved is normal and logged as information; a state that exists but
    // yields no frame is logged as an error.
    const auto saved = rec::savedFrame(state.value_or(ordered_json::object()), &error);
    if (!saved) {
        if (state)
            LogUtils::e(error);
        else
            LogUtils::i(error);
        // The answer is posted, so the caller is not called back from inside its own request.
        replyLater(context, std::move(reply), std::nullopt);
        return;
    }
    LogUtils::i(QStringLiteral("恢复窗口状态 - 位置: ") + pointText(saved->position) + QStringLiteral(", 逻辑大小: ")
                + QStringLiteral("%1x%2").arg(saved->size.width()).arg(saved->size.height())
                + QStringLiteral(", 物理大小: ") + sizeText(saved->size) + QStringLiteral(", DPI: 1, 置顶: ")
                + (saved->alwaysOnTop ? QStringLiteral("true") : QStringLiteral("false")));
    const auto frame = guardedRestoreFrame(*saved);
    const bool onTop = saved->alwaysOnTop;
    // The window is placed at the guarded frame, while its arguments carry the stored state as it
    // was saved, not the adjusted numbers.
    createSubWindowWithState(news, frame.position, frame.size, *state, context,
                             [this, onTop, reply = std::move(reply)](std::optional<qint64> id) {
                                 if (id) {
                                     LogUtils::i(QStringLiteral("子窗口已恢复，窗口ID: ") + QString::number(*id));
                                     if (onTop) {
                                         const qint64 windowId = *id;
                                         // Pinning is a message to the new window, sent a second
                                         // after creation was answered and not at once. The id is
                                         // copied because the callback's own parameter is gone by
                                         // then.
                                         QTimer::singleShot(kAlwaysOnTopDelayMs, this, [this, windowId] {
                                             m_channel->sendMessageToWindow(
                                                 windowId, QStringLiteral("setAlwaysOnTop"),
                                                 {{"windowId", windowId}, {"isAlwaysOnTop", true}});
                                             LogUtils::i(QStringLiteral("已通知子窗口设置置顶状态，窗口ID: ")
                                                         + QString::number(windowId));
                                         });
                                     }
                                 }
                                 LogUtils::i(QStringLiteral("========== 恢复子窗口完成 =========="));
                                 // The wrapper passes the result on either way, so a failed
                                 // creation reaches the requester as an empty id.
                                 reply(id);
                             });
}

void MultiWindowMag::calculateTopRightWindowPosition(QObject* context, FrameReply reply)
{
    LogUtils::i(QStringLiteral("========== 开始计算右上角子窗口位置 =========="));
    LogUtils::i(QStringLiteral("只使用主屏幕，不考虑多屏幕情况"));
    const platform::ScreenDesc screen = platform::Platform::instance().screens().primary();
    if (screen.workArea.isEmpty()) {
        // Failure and success are both posted through the loop, so the reply comes after this
        // method has returned and is dropped if the context dies first.
        QTimer::singleShot(0, context, [reply = std::move(reply)] { reply(std::nullopt, QStringLiteral("no primary screen")); });
        return;
    }
    // Only the left, top and width of the work area matter for a top-right frame; the height is
    // not passed. The device pixel ratio goes along because frames here are in physical pixels.
    const auto f = rec::topRightFrame(screen.workArea.left(), screen.workArea.top(), screen.workArea.width(),
                                      screen.devicePixelRatio);
    LogUtils::i(QStringLiteral("计算完成 - 位置: ") + pointText(f.position) + QStringLiteral(", 大小: ") + sizeText(f.size));
    LogUtils::i(QStringLiteral("========== 计算右上角子窗口位置结束 =========="));
    const SubWindowFrame frame{f.position, f.size};
    QTimer::singleShot(0, context, [frame, reply = std::move(reply)] { reply(frame, {}); });
}

void MultiWindowMag::bringSubWindowToFront(qint64 id)
{
    if (!isRegistered(id)) {
        LogUtils::e(QStringLiteral("窗口不存在，无法前置: ") + QString::number(id));
        return;
    }
    // The engine shows the window first, then the message lets the window raise itself.
    m_engine->show(id);
    m_channel->sendMessageToWindow(id, QStringLiteral("bringToFront"), {{"windowId", id}});
    LogUtils::i(QStringLiteral("已通知子窗口前置，窗口ID: ") + QString::number(id));
}

void MultiWindowMag::setSubWindowSkipTaskbar(qint64 id)
{
    if (!isRegistered(id)) {
        LogUtils::e(QStringLiteral("窗口不存在，无法设置任务栏显示: ") + QString::number(id));
        return;
    }
    // Nothing is changed through the engine here; the window receives the request and applies it
    // on its side.
    m_channel->sendMessageToWindow(id, QStringLiteral("setSkipTaskbar"), {{"windowId", id}, {"skip", true}});
    LogUtils::i(QStringLiteral("已通知子窗口设置任务栏显示，窗口ID: ") + QString::number(id) + QStringLiteral(", skip: true"));
}

void MultiWindowMag::forget(qint64 id)
{
    m_order.removeAll(id);
    m_kinds.remove(id);
    m_openTimes.remove(id);
    // Emitted last, so a listener already finds the id unregistered. The open time is gone as
    // well, so a stay duration has to be consumed before this.
    emit windowRemoved(id);
}

void MultiWindowMag::closeWindow(qint64 id)
{
    if (!m_order.contains(id))
        return;
    // If the engine cannot close the window, its records stay, so it is still listed and closing
    // can be tried again.
    if (!m_engine->close(id)) {
        LogUtils::e(QStringLiteral("关闭窗口失败: window %1 not reached").arg(id));
        return;
    }
    forget(id);
    LogUtils::i(QStringLiteral("关闭窗口成功，窗口ID: ") + QString::number(id));
}

void MultiWindowMag::closeAllWindows()
{
    // closeWindow() takes ids out of m_order, so the loop runs over a copy. Windows that fail to
    // close remain registered.
    const QList<qint64> ids = m_order;
    for (qint64 id : ids)
        closeWindow(id);
}

// Drops the records without asking the engine to close anything, unlike closeWindow(). For an id
// not in m_order it clears what may be left in the other two maps and emits no signal.
void MultiWindowMag::removeWindow(qint64 id)
{
    if (m_order.contains(id)) {
        forget(id);
        LogUtils::i(QStringLiteral("已移除窗口引用，窗口ID: ") + QString::number(id));
    } else {
        m_kinds.remove(id);
        m_openTimes.remove(id);
        LogUtils::i(QStringLiteral("窗口引用不存在，窗口ID: ") + QString::number(id));
    }
}

std::optional<qint64> MultiWindowMag::consumeStayDurationMs(qint64 id)
{
    auto it = m_openTimes.find(id);
    if (it == m_openTimes.end())
        return std::nullopt;
    const qint64 opened = *it;
    // The start time is taken out, so a second call for the same window returns nothing and one
    // stay is not counted twice.
    m_openTimes.erase(it);
    // The clock may be set back while the window is open: opened at 5000 and read at 4000 gives 0,
    // not -1000.
    return std::max<qint64>(0, corekit::Clock::nowMs() - opened);
}

std::optional<ordered_json> MultiWindowMag::getSavedSubWindowState()
{
    try {
        // An empty map counts as no saved state, the same as a missing one.
        auto state = corekit::LocalStorageUtil::getMap(QString::fromLatin1(rec::kStateKey));
        if (!state || state->empty())
            return std::nullopt;
        return state;
    } catch (const std::exception& e) {
        LogUtils::e(QStringLiteral("获取保存的子窗口状态失败: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

std::optional<ordered_json> MultiWindowMag::mergeAndPersistWindowStateForKey(const ordered_json& state)
{
    try {
        const auto stored = corekit::LocalStorageUtil::getMap(QString::fromLatin1(rec::kStateKey));
        // The new values are merged over what is stored, or over an empty object the first time.
        // The merged map is both written and returned, so callers see what was handed to storage;
        // an empty result means something threw.
        ordered_json merged = rec::mergeState(stored.value_or(ordered_json::object()), state, corekit::Clock::nowMs());
        corekit::LocalStorageUtil::setData(QString::fromLatin1(rec::kStateKey), merged);
        return merged;
    } catch (const std::exception& e) {
        LogUtils::e(QStringLiteral("持久化子窗口状态失败: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

bool MultiWindowMag::saveSubWindowState(const ordered_json& state)
{
    const auto merged = mergeAndPersistWindowStateForKey(state);
    if (!merged) {
        LogUtils::e(QStringLiteral("保存子窗口状态失败"));
        return false;
    }
    LogUtils::i(QStringLiteral("保存子窗口状态: ") + QString::fromUtf8(corekit::dumpJson(*merged)));
    LogUtils::i(QStringLiteral("子窗口状态已保存"));
    return true;
}

// Does the same merge as saveSubWindowState() but reports the outcome only in the log and does not
// print the merged state.
void MultiWindowMag::updateSubWindowPosition(const ordered_json& state)
{
    if (mergeAndPersistWindowStateForKey(state))
        LogUtils::i(QStringLiteral("子窗口位置已更新"));
    else
        LogUtils::e(QStringLiteral("更新子窗口位置失败"));
}

} // namespace app

/*
 * Runs news windows as separate processes and keeps track of the ones that are running. A creation
 * request takes a fresh id, packs the frame, news and saved state into one JSON argument and
 * starts a QProcess, whose signals drive the rest: started adds the window to m_children and
 * answers the caller, a failed start answers without an id, and finished removes the window and
 * emits windowRemoved. Restoring reads the stored state, checks it and feeds the same creation
 * path. Lookups go through m_children, so a window that is still starting is not yet visible to
 * them.
 */
#include "app/windows/childprocesssubwindows.h"

#include "app/account/userinfomag.h"
#include "app/core/windowutil.h"
#include "app/windows/subwindowkind.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace app {
namespace {

using corekit::LogUtils;

using subwindowkind::kNews;

QString pointText(QPointF p) { return QStringLiteral("Offset(%1, %2)").arg(p.x()).arg(p.y()); }
QString sizeText(QSizeF s) { return QStringLiteral("Size(%1, %2)").arg(s.width()).arg(s.height()); }

// Gives nothing for a missing key and for a value of another type, so a number stored as a string
// counts as absent. Integers are accepted and converted.
std::optional<double> number(const ordered_json& j, const char* key)
{
    auto it = j.find(key);
    if (it == j.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

} // namespace

// The default program is this executable itself, so a window is another instance of it, told apart
// by its arguments.
ChildProcessSubWindows::ChildProcessSubWindows(QObject* parent)
    : QObject(parent), m_program(QCoreApplication::applicationFilePath())
{
    // A QProcess kills its child when deleted; close the windows while the event loop runs.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            // This drops the windows from m_children but leaves their QProcess objects as children
            // of this one until they finish, which is why the loop below still finds them.
            closeAllWindows();
            // Asked to close; let them go rather than wait for them while the process ends.
            for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
                process->setParent(nullptr);
        });
}

ChildProcessSubWindows::~ChildProcessSubWindows() = default;

// Builds what the new process needs to know before it can show anything. The optional parts are
// left out entirely when they are absent, empty or not objects, so a reader must treat a missing
// windowState or newsJson as normal.
ordered_json ChildProcessSubWindows::creationArguments(qint64 windowId, bool isPlusMember,
                                                       const std::optional<ordered_json>& news, QPointF position,
                                                       QSizeF size, const std::optional<ordered_json>& windowState)
{
    ordered_json args = ordered_json::object();
    args["windowId"] = windowId;
    args["subWindowKind"] = "news";
    args["isPlusMember"] = isPlusMember;
    if (windowState && windowState->is_object() && !windowState->empty())
        args["windowState"] = *windowState;
    if (news && news->is_object() && !news->empty()) {
        // Base64 turns the news into plain ASCII, so its quotes and non-Latin text need no second
        // round of escaping inside the outer JSON.
        args["newsJson"] = corekit::dumpJson(*news).toBase64().toStdString();
        LogUtils::i(QStringLiteral("已添加新闻 JSON 参数（base64 编码）"));
    }
    args["x"] = position.x();
    args["y"] = position.y();
    args["width"] = size.width();
    args["height"] = size.height();
    return args;
}

// The order is fixed: the marker word, the id, then the creation JSON as a single argument. The id
// also stands inside the JSON as windowId, and both must agree.
QStringList ChildProcessSubWindows::processArguments(qint64 windowId, const ordered_json& creation)
{
    return {QStringLiteral("multi_window"), QString::number(windowId), QString::fromUtf8(corekit::dumpJson(creation))};
}

// Reads back the frame written by creationArguments. Unlike savedFrame it fills in nothing: all
// four numbers must be there and both sizes positive. A negative x or y is accepted, since a
// screen can lie left of or above the primary one.
std::optional<QRectF> ChildProcessSubWindows::frameOfCreationArguments(const ordered_json& args)
{
    if (!args.is_object())
        return std::nullopt;
    const auto x = number(args, "x");
    const auto y = number(args, "y");
    const auto w = number(args, "width");
    const auto h = number(args, "height");
    if (!x || !y || !w || !h || *w <= 0 || *h <= 0)
        return std::nullopt;
    return QRectF(*x, *y, *w, *h);
}

// Both position and size must be objects, but numbers missing inside them are replaced: a
// coordinate by 0, a side by its default. The defaults are also the minimum, so a saved width
// below kDefaultWidth comes back as kDefaultWidth.
std::optional<SubWindowFrame> ChildProcessSubWindows::savedFrame(const ordered_json& state)
{
    if (!state.is_object())
        return std::nullopt;
    auto position = state.find("position");
    auto size = state.find("size");
    if (position == state.end() || size == state.end() || !position->is_object() || !size->is_object())
        return std::nullopt;
    const double x = number(*position, "x").value_or(0);
    const double y = number(*position, "y").value_or(0);
    const double w = std::max(number(*size, "width").value_or(kDefaultWidth), kDefaultWidth);
    const double h = std::max(number(*size, "height").value_or(kDefaultHeight), kDefaultHeight);
    return SubWindowFrame{QPointF(x, y), QSizeF(w, h)};
}

// Turns a work area in logical pixels into a frame in physical ones by scaling every term. With a
// work area from 0 to 1920 and scale 2, x is 3840 - 2 * kDefaultWidth - 2 * kTopRightMargin, which
// leaves the margin free at the right edge.
SubWindowFrame ChildProcessSubWindows::topRightFrame(const QRectF& workArea, double scale)
{
    // A zero or negative scale would collapse or mirror the frame, so it counts as 1.
    const double s = scale > 0 ? scale : 1.0;
    const QSizeF size(kDefaultWidth * s, kDefaultHeight * s);
    const QPointF position(workArea.left() * s + workArea.width() * s - kDefaultWidth * s - kTopRightMargin * s,
                           workArea.top() * s + kTopRightMargin * s);
    return {position, size};
}

// Takes effect from the next start; processes already running are untouched. The leading arguments
// go before those of processArguments.
void ChildProcessSubWindows::setProgram(const QString& program, const QStringList& leadingArguments)
{
    m_program = program;
    m_leadingArguments = leadingArguments;
}

// The pointer refers into m_children and is valid only until that list next changes.
const ChildProcessSubWindows::Child* ChildProcessSubWindows::find(qint64 id) const
{
    for (const Child& c : m_children) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

// A window counts from its started signal until it ends or is closed, so a caller that must avoid
// a second one has to wait for the reply of the first request.
bool ChildProcessSubWindows::hasWindowOfKind(const QString& kind) const
{
    return std::any_of(m_children.begin(), m_children.end(), [&](const Child& c) { return c.kind == kind; });
}

QList<qint64> ChildProcessSubWindows::windowIdsOfKind(const QString& kind) const
{
    QList<qint64> ids;
    for (const Child& c : m_children) {
        if (c.kind == kind)
            ids << c.id;
    }
    return ids;
}

// Returns a copy, so windows may be removed while the caller walks through the ids.
QList<qint64> ChildProcessSubWindows::getAllWindowIds() const
{
    QList<qint64> ids;
    for (const Child& c : m_children)
        ids << c.id;
    return ids;
}

void ChildProcessSubWindows::bringSubWindowToFront(qint64 id)
{
    if (!find(id)) {
        LogUtils::e(QStringLiteral("窗口不存在，无法前置: ") + QString::number(id));
        return;
    }
    LogUtils::i(QStringLiteral("子窗口前置未发送（尚无窗口间通道），窗口ID: ") + QString::number(id));
}

void ChildProcessSubWindows::setSubWindowSkipTaskbar(qint64 id)
{
    if (!find(id)) {
        LogUtils::e(QStringLiteral("窗口不存在，无法设置任务栏显示: ") + QString::number(id));
        return;
    }
    LogUtils::i(QStringLiteral("任务栏设置未发送（尚无窗口间通道），窗口ID: ") + QString::number(id));
}

// Does nothing for an id that is not listed, as after a failed start. The entry goes before
// windowRemoved is emitted, so a listener that asks for the windows no longer finds this one.
void ChildProcessSubWindows::forget(qint64 id)
{
    for (qsizetype i = 0; i < m_children.size(); ++i) {
        if (m_children.at(i).id != id)
            continue;
        QProcess* process = m_children.at(i).process;
        m_children.removeAt(i);
        process->disconnect(this);
        // Deferred because this runs inside the process's own finished signal, where deleting the
        // sender directly would be invalid.
        process->deleteLater();
        emit windowRemoved(id);
        return;
    }
}

void ChildProcessSubWindows::closeAllWindows()
{
    const QList<qint64> ids = getAllWindowIds();
    // Walks a copy of the ids and looks each one up again, since the list shrinks here and a
    // windowRemoved listener may change it too.
    for (qint64 id : ids) {
        const Child* child = find(id);
        if (!child)
            continue;
        QProcess* process = child->process;
        // Cuts the finished handler off first; otherwise forget would run as well when the process
        // ends. The deleteLater connection below has the process itself as receiver and is made
        // afterwards, so it stays.
        process->disconnect(this);
        process->terminate();
        m_children.removeIf([id](const Child& c) { return c.id == id; });
        // A window that ignores the request is killed when its QProcess goes.
        QTimer::singleShot(2000, process, [process] { process->kill(); });
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        LogUtils::i(QStringLiteral("关闭窗口成功，窗口ID: ") + QString::number(id));
        emit windowRemoved(id);
    }
}

void ChildProcessSubWindows::createSubWindow(const std::optional<ordered_json>& news, QPointF position, QSizeF size,
                                             QObject* context, WindowIdReply reply)
{
    createSubWindowWithState(news, position, size, std::nullopt, context, std::move(reply));
}

void ChildProcessSubWindows::createSubWindowWithState(const std::optional<ordered_json>& news, QPointF position,
                                                      QSizeF size, const std::optional<ordered_json>& windowState,
                                                      QObject* context, WindowIdReply reply)
{
    LogUtils::i(QStringLiteral("========== 创建子窗口开始 =========="));
    LogUtils::i(QStringLiteral("参数 - 类型: SubWindowKind.news, 大小: ") + sizeText(size) + QStringLiteral(", 位置: ")
                + pointText(position));
    // The id is used up even if the start fails, so no two requests share one.
    const qint64 id = m_nextId++;
    const ordered_json args =
        creationArguments(id, UserInfoMag::instance().isPlusMember(), news, position, size, windowState);

    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The child reads end of file at once instead of waiting on a pipe that nobody writes to.
    process->setStandardInputFile(QProcess::nullDevice());
    QPointer<QObject> replyTo(context);
    // One answer per request: started, or failed to start.
    auto answered = std::make_shared<bool>(false);
    // Both signal handlers hold a copy of this lambda, so the flag is shared through a pointer. It
    // is set before reply runs, which keeps a nested call from answering twice. Nothing is
    // reported once context has been destroyed.
    auto answer = [replyTo, reply, answered](std::optional<qint64> result) {
        if (*answered)
            return;
        *answered = true;
        if (replyTo)
            reply(result);
    };
    connect(process, &QProcess::started, this, [this, process, id, answer] {
        // Listed before the answer goes out, so the caller can already look the id up inside its
        // reply.
        m_children.push_back(Child{id, kNews, process});
        LogUtils::i(QStringLiteral("创建子窗口成功，窗口ID: ") + QString::number(id));
        LogUtils::i(QStringLiteral("========== 创建子窗口完成 =========="));
        answer(id);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, id, answer](QProcess::ProcessError error) {
        // Other errors, such as a crash, concern a process that did start; its finished signal
        // does the removal.
        if (error != QProcess::FailedToStart)
            return;
        LogUtils::e(QStringLiteral("创建子窗口失败: ") + process->errorString());
        forget(id);
        // The window was never listed, so forget leaves the process alone and it has to be
        // released here.
        process->deleteLater();
        answer(std::nullopt);
    });
    connect(process, &QProcess::finished, this, [this, id] {
        LogUtils::i(QStringLiteral("已移除窗口引用，窗口ID: ") + QString::number(id));
        forget(id);
    });
#ifdef Q_OS_LINUX
    // The window ends with this process however it ends (kill -9 included), not as an orphan.
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec, where only plain system calls are acceptable. The
    // parent's pid is taken beforehand because getpid would give the child's own here. The kernel
    // ties the signal to the thread that forks, so start must be called from a thread that lives
    // as long as the process.
    process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) // gone between the fork and the line above
            ::_exit(0);
    });
#endif
    // Comes after all the connections, since a failed start can be reported from within this call.
    process->start(m_program, m_leadingArguments + processArguments(id, args));
}

void ChildProcessSubWindows::restoreSubWindow(const std::optional<ordered_json>& news, QObject* context,
                                              WindowIdReply reply)
{
    LogUtils::i(QStringLiteral("========== 开始恢复子窗口 =========="));
    const auto state = corekit::LocalStorageUtil::getMap(QStringLiteral("sub_windows_state"));
    if (!state || state->empty()) {
        LogUtils::i(QStringLiteral("没有保存的子窗口状态，无法恢复"));
        // Answered from the event loop, so the caller's code after this call runs before its
        // reply. A malformed state is answered in the same way, and the caller can't tell the two
        // apart.
        QTimer::singleShot(0, context, [reply = std::move(reply)] { reply(std::nullopt); });
        return;
    }
    const auto frame = savedFrame(*state);
    if (!frame) {
        LogUtils::e(QStringLiteral("保存的状态格式不正确"));
        QTimer::singleShot(0, context, [reply = std::move(reply)] { reply(std::nullopt); });
        return;
    }
    const bool onTop = corekit::jsonBool(*state, "isAlwaysOnTop");
    LogUtils::i(QStringLiteral("恢复窗口状态 - 位置: ") + pointText(frame->position) + QStringLiteral(", 物理大小: ")
                + sizeText(frame->size) + QStringLiteral(", 置顶: ") + (onTop ? QStringLiteral("true") : QStringLiteral("false")));
    // The frame carries the corrected numbers while the state goes along as it was saved, so a
    // width raised to the default in the frame may still be smaller inside windowState.
    createSubWindowWithState(news, frame->position, frame->size, *state, context,
                             [onTop, reply = std::move(reply)](std::optional<qint64> id) {
                                 if (id) {
                                     LogUtils::i(QStringLiteral("子窗口已恢复，窗口ID: ") + QString::number(*id));
                                     if (onTop)
                                         LogUtils::i(QStringLiteral("置顶状态未发送（尚无窗口间通道），窗口ID: ")
                                                     + QString::number(*id));
                                 }
                                 LogUtils::i(QStringLiteral("========== 恢复子窗口完成 =========="));
                                 reply(id);
                             });
}

// Replies through the event loop on both paths, with either a frame and an empty error or no frame
// and a reason.
void ChildProcessSubWindows::calculateTopRightWindowPosition(QObject* context, FrameReply reply)
{
    LogUtils::i(QStringLiteral("========== 开始计算右上角子窗口位置 =========="));
    LogUtils::i(QStringLiteral("只使用主屏幕，不考虑多屏幕情况"));
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->availableGeometry().isEmpty()) {
        QTimer::singleShot(0, context, [reply = std::move(reply)] {
            reply(std::nullopt, QStringLiteral("no primary screen"));
        });
        return;
    }
    // The available geometry leaves out the taskbar and is in logical pixels; the device pixel
    // ratio brings it to physical ones.
    const SubWindowFrame frame = topRightFrame(QRectF(screen->availableGeometry()), screen->devicePixelRatio());
    LogUtils::i(QStringLiteral("计算完成 - 位置: ") + pointText(frame.position) + QStringLiteral(", 大小: ")
                + sizeText(frame.size));
    LogUtils::i(QStringLiteral("========== 计算右上角子窗口位置结束 =========="));
    QTimer::singleShot(0, context, [frame, reply = std::move(reply)] { reply(frame, {}); });
}

} // namespace app

#include "app/windows/alonebtn.h"

#include "app/core/collectdatamag.h"
#include "app/core/neighbours.h"
#include "app/news/newrechandle.h"
#include "app/windows/subwindowkind.h"
#include "app/windows/subwindownewshandoff.h"
#include "corekit/crashlogger.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace app {
namespace {

using corekit::LogUtils;
using NewsArg = std::optional<ordered_json>;
using WindowId = std::optional<qint64>;

using subwindowkind::kNews;

// One link of the operation chain. Waiters run on a later turn of the event loop, so the
// next operation never starts inside the previous one's completion.
struct Gate {
    int generation = 0; // of the chain it belongs to; a reset orphans the old chain
    bool done = false;
    std::vector<std::function<void()>> waiters;
};

struct Statics {
    std::shared_ptr<Gate> tail; // null: the chain is empty
    bool restoreAttempted = false;
    int generation = 0;
    // Every deferred step is bound to it; a reset drops whatever was still pending.
    QPointer<QObject> context;
};

Statics& statics()
{
    static Statics s;
    return s;
}

QObject* context()
{
    auto& s = statics();
    if (!s.context)
        s.context = new QObject; // lives for the process; replaced only by resetForTests
    return s.context;
}

bool current(const std::shared_ptr<Gate>& gate) { return gate->generation == statics().generation; }

void completeGate(const std::shared_ptr<Gate>& gate)
{
    if (gate->done || !current(gate))
        return;
    gate->done = true;
    auto waiters = std::move(gate->waiters);
    gate->waiters.clear();
    for (auto& w : waiters)
        QTimer::singleShot(0, context(), std::move(w));
}

void whenDone(const std::shared_ptr<Gate>& gate, std::function<void()> fn)
{
    if (!gate || gate->done)
        fn();
    else
        gate->waiters.push_back(std::move(fn));
}

// One run of an operation under the lock: finishes once, releasing the lock first.
struct OpRun {
    std::shared_ptr<Gate> gate;
    AloneBtn::Done done;
    bool finished = false;

    void finish(const QString& error)
    {
        if (finished || !current(gate))
            return;
        finished = true;
        completeGate(gate);
        if (done)
            done(error);
    }
    ~OpRun()
    {
        if (finished || !QCoreApplication::instance() || !current(gate))
            return;
        // The operation let go of its completion without calling it (a reply whose context
        // died): release the lock rather than block every later operation.
        QTimer::singleShot(0, context(), [gate = gate, done = std::move(done)] {
            if (!current(gate))
                return;
            completeGate(gate);
            if (done)
                done(QStringLiteral("浮窗操作未完成即被丢弃"));
        });
    }
};

QString exceptionText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Runs one step of an operation; a throw ends the operation as failed.
template <class F>
void guarded(const AloneBtn::Done& finished, F&& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        finished(exceptionText(e));
    } catch (...) {
        finished(QStringLiteral("unknown error"));
    }
}

QString idText(const WindowId& id) { return id ? QString::number(*id) : QStringLiteral("null"); }

void hideFromTaskbar()
{
    auto& windows = Neighbours::subWindows();
    const QList<qint64> ids = windows.windowIdsOfKind(kNews);
    if (!ids.isEmpty())
        windows.setSubWindowSkipTaskbar(ids.first());
}

void recordUsage(const QString& page)
{
    UsageEventArgs args;
    args.opo = kNews;
    CollectDataMag::instance().addEventData(QStringLiteral("1"), page, args);
}

// The newest item becomes the window's news argument; the newest items go to the hand-off
// file before the window is asked for.
void handOverNews(bool startup, const AloneBtn::Done& finished, std::function<void(NewsArg)> next)
{
    NewsArg news;
    if (const NewsModelPtr latest = NewRecHandle::getQuvioLatestNewsModel()) {
        news = latest->toJson();
        LogUtils::i(startup ? QStringLiteral("获取到最新新闻，准备传递给恢复的子窗口")
                            : QStringLiteral("获取到最新新闻，准备传递给子窗口"));
    } else {
        LogUtils::i(startup ? QStringLiteral("未获取到最新新闻，将恢复空窗口") : QStringLiteral("未获取到最新新闻"));
    }
    SubWindowNewsHandoff::write(NewRecHandle::getQuvioNewsModelsForHandoff(), context(),
                                [finished, news, next = std::move(next)](const QString& error) {
                                    if (!error.isEmpty()) {
                                        finished(error);
                                        return;
                                    }
                                    guarded(finished, [&] { next(news); });
                                });
}

void createAtTopRight(const NewsArg& news, const AloneBtn::Done& finished, std::function<void(WindowId)> next)
{
    Neighbours::subWindows().calculateTopRightWindowPosition(
        context(), [news, finished, next = std::move(next)](std::optional<SubWindowFrame> frame, const QString& error) {
            if (!frame) {
                finished(error.isEmpty() ? QStringLiteral("no primary screen") : error);
                return;
            }
            guarded(finished, [&] {
                Neighbours::subWindows().createSubWindow(news, frame->position, frame->size, context(),
                                                         [finished, next](WindowId id) {
                                                             guarded(finished, [&] { next(id); });
                                                         });
            });
        });
}

// Restore, else create at the top right; then off the task bar and one usage event.
void restoreOrCreate(bool startup, const NewsArg& news, const AloneBtn::Done& finished)
{
    Neighbours::subWindows().restoreSubWindow(news, context(), [startup, news, finished](WindowId id) {
        guarded(finished, [&] {
            if (id) {
                LogUtils::i((startup ? QStringLiteral("主窗口启动时已自动恢复子窗口，windowId: ")
                                     : QStringLiteral("已恢复子窗口，windowId: "))
                            + idText(id));
                hideFromTaskbar();
                recordUsage(QStringLiteral("恢复浮窗"));
                finished({});
                return;
            }
            if (startup)
                LogUtils::i(QStringLiteral("没有保存的子窗口状态，自动创建浮窗"));
            createAtTopRight(news, finished, [startup, finished](WindowId created) {
                LogUtils::i((startup ? QStringLiteral("主窗口启动时已自动创建子窗口，windowId: ")
                                     : QStringLiteral("子窗口创建完成，windowId: "))
                            + idText(created));
                hideFromTaskbar();
                recordUsage(QStringLiteral("创建浮窗"));
                finished({});
            });
        });
    });
}

void openOperation(const AloneBtn::Done& finished)
{
    auto& windows = Neighbours::subWindows();
    if (windows.hasWindowOfKind(kNews)) {
        LogUtils::i(QStringLiteral("已有新闻浮窗，将前置浮窗"));
        const QList<qint64> ids = windows.windowIdsOfKind(kNews);
        if (!ids.isEmpty())
            windows.bringSubWindowToFront(ids.first());
        finished({});
        return;
    }
    handOverNews(false, finished, [finished](NewsArg news) { restoreOrCreate(false, news, finished); });
}

void startupOperation(const AloneBtn::Done& finished)
{
    if (!corekit::LocalStorageUtil::getBool(QStringLiteral("enable_auto_restore_sub_window")).value_or(true)) {
        LogUtils::i(QStringLiteral("设置中已关闭自动恢复子窗口，跳过恢复"));
        finished({});
        return;
    }
    if (Neighbours::subWindows().hasWindowOfKind(kNews)) {
        LogUtils::i(QStringLiteral("已有新闻浮窗，跳过自动恢复"));
        finished({});
        return;
    }
    handOverNews(true, finished, [finished](NewsArg news) { restoreOrCreate(true, news, finished); });
}

} // namespace

void AloneBtn::withSubWindowOpLock(Op op, Done done)
{
    auto& s = statics();
    const std::shared_ptr<Gate> previous = s.tail;
    auto mine = std::make_shared<Gate>();
    mine->generation = s.generation;
    s.tail = mine; // before waiting, so later callers queue behind this one

    auto run = std::make_shared<OpRun>();
    run->gate = mine;
    run->done = std::move(done);
    whenDone(previous, [op = std::move(op), run = std::move(run)]() mutable {
        Done finished = [run](const QString& error) { run->finish(error); };
        run.reset(); // from here on only the operation's copies of finished keep it alive
        try {
            op(finished);
        } catch (const std::exception& e) {
            finished(exceptionText(e));
        } catch (...) {
            finished(QStringLiteral("unknown error"));
        }
    });
}

void AloneBtn::openOrRestoreNewsFloatWindow(Done done)
{
    withSubWindowOpLock([](Done finished) { openOperation(finished); },
                        [done = std::move(done)](const QString& error) {
                            if (done)
                                done(error);
                            else if (!error.isEmpty())
                                LogUtils::e(error);
                        });
}

void AloneBtn::tryRestoreSubWindowOnStartup(std::function<void()> done)
{
    auto& s = statics();
    if (s.restoreAttempted) {
        if (done)
            done();
        return;
    }
    s.restoreAttempted = true;
    withSubWindowOpLock([](Done finished) { startupOperation(finished); },
                        [done = std::move(done)](const QString& error) {
                            if (!error.isEmpty()) {
                                LogUtils::e(QStringLiteral("自动恢复子窗口失败: ") + error);
                                LogUtils::e(QStringLiteral("堆栈跟踪: ") + corekit::CrashLogger::currentStackTrace());
                            }
                            if (done)
                                done();
                        });
}

void AloneBtn::resetForTests()
{
    auto& s = statics();
    s.tail.reset();
    s.restoreAttempted = false;
    ++s.generation;          // an old operation that still answers touches nothing
    delete s.context.data(); // drops every pending step of the old chain
}

} // namespace app

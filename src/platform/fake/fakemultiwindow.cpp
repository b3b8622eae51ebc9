/*
 * Plays the main engine, id 0, and its window engines inside one process, with the hub holding the
 * shared state. Engines look up windows and pass messages through the hub; each message is logged
 * at once and handed over on a later turn of the event loop. An open window has an entry in both
 * m_subs and m_records; ending it removes the first and keeps the second for the test to read.
 * Engines hold the hub weakly, so one that outlives it just reports failure.
 */
#include "platform/fake/fakemultiwindow.h"

#include <QTimer>

namespace platform::fake {

FakeMultiWindowHub::FakeMultiWindowHub() = default;

FakeMultiWindowHub::~FakeMultiWindowHub()
{
    qDeleteAll(m_subs);
    m_subs.clear();
}

std::unique_ptr<MultiWindowEngine> FakeMultiWindowHub::makeMainEngine()
{
    auto engine = std::make_unique<FakeMultiWindowEngine>(this, 0);
    // Only a plain pointer is kept, since the caller owns the engine; the engine's destructor
    // clears it.
    m_main = engine.get();
    return engine;
}

FakeMultiWindowEngine* FakeMultiWindowHub::engine(qint64 windowId) const { return m_subs.value(windowId); }

FakeMultiWindowHub::WindowRecord* FakeMultiWindowHub::window(qint64 windowId)
{
    // The pointer leads into the hash, so do not keep it across a createWindow(), whose insert may
    // move the records.
    auto it = m_records.find(windowId);
    return it == m_records.end() ? nullptr : &it.value();
}

void FakeMultiWindowHub::endWindow(qint64 windowId)
{
    // Taking the engine out first makes the window unreachable at once and turns a repeated call
    // into a no-op, so the close notice is sent once.
    FakeMultiWindowEngine* sub = m_subs.take(windowId);
    if (!sub)
        return;
    if (auto* r = window(windowId))
        r->closed = true;
    // Deferred because this may run inside one of the engine's own callbacks.
    sub->deleteLater();
    deliver(windowId, 0, QStringLiteral("onWindowClose"), QVariant::fromValue<qlonglong>(windowId));
}

void FakeMultiWindowHub::deliver(qint64 from, qint64 to, const QString& method, const QVariant& arguments)
{
    calls.push_back({from, to, method, arguments});
    QTimer::singleShot(0, this, [this, from, to, method, arguments] {
        // The target is looked up on delivery, not on sending. A message to window 1 that is
        // followed by endWindow(1) in the same turn stays in calls but reaches no handler.
        FakeMultiWindowEngine* target = to == 0 ? m_main : m_subs.value(to);
        if (target && target->handler())
            target->handler()(method, arguments, from);
    });
}

FakeMultiWindowEngine::FakeMultiWindowEngine(FakeMultiWindowHub* hub, qint64 id) : m_hub(hub), m_id(id) {}

FakeMultiWindowEngine::~FakeMultiWindowEngine()
{
    // The comparison leaves a newer main engine registered when an older one is destroyed.
    if (m_hub && m_hub->m_main == this)
        m_hub->m_main = nullptr;
}

bool FakeMultiWindowEngine::invokeMethod(qint64 targetId, const QString& method, const QVariant& arguments)
{
    // Messages run only between the main engine and an open window: 0 to 2 and 2 to 0 pass, while
    // 1 to 2 and 1 to 1 are refused. True means queued, not handled.
    if (!m_hub || targetId == m_id || (m_id != 0 && targetId != 0) || (targetId != 0 && !m_hub->m_subs.contains(targetId)))
        return false;
    m_hub->deliver(m_id, targetId, method, arguments);
    return true;
}

void FakeMultiWindowEngine::createWindow(const QString& arguments, QObject* context, CreateReply reply)
{
    QPointer<FakeMultiWindowHub> hub = m_hub;
    // failCreate is read now, so changing it before the reply arrives does not affect this
    // request. Window engines cannot create windows.
    const bool fail = m_id != 0 || !hub || hub->failCreate;
    QTimer::singleShot(0, context, [hub, fail, arguments, reply] {
        if (fail || !hub) {
            reply(std::nullopt, QStringLiteral("create failed"));
            return;
        }
        const qint64 id = hub->m_nextId++;
        hub->m_records.insert(id, FakeMultiWindowHub::WindowRecord{arguments, {}, {}, false, false, false, {}});
        // Record and engine are both in place before the reply, so the callback can act on the new
        // id straight away.
        hub->m_subs.insert(id, new FakeMultiWindowEngine(hub, id));
        reply(id, {});
    });
}

bool FakeMultiWindowEngine::isConnected(qint64 windowId) const
{
    return m_hub && (m_id == 0 ? m_hub->m_subs.contains(windowId) : windowId == 0);
}

FakeMultiWindowHub::WindowRecord* FakeMultiWindowEngine::reach(qint64 windowId, const char* step) const
{
    if (!m_hub || (m_id != 0 && windowId != m_id) || !m_hub->m_subs.contains(windowId))
        return nullptr;
    // Matches the name of the calling method, so any step that passes through here can be made to
    // fail, and it then leaves the record unchanged.
    if (m_hub->failingStep == QLatin1String(step))
        return nullptr;
    return m_hub->window(windowId);
}

bool FakeMultiWindowEngine::setTitle(qint64 windowId, const QString& title)
{
    auto* r = reach(windowId, "setTitle");
    if (r)
        r->title = title;
    return r != nullptr;
}

bool FakeMultiWindowEngine::setFrame(qint64 windowId, const QRectF& frame)
{
    auto* r = reach(windowId, "setFrame");
    if (!r)
        return false;
    // Goes to deliver() directly because invokeMethod() refuses a message from an engine to
    // itself. The notice therefore also shows up in calls, with from equal to to.
    r->frame = frame;
    // The window's engine hears of its own frame.
    m_hub->deliver(windowId, windowId, QStringLiteral("onWindowFrameChanged"),
                   QVariantMap{{QStringLiteral("left"), frame.x()},
                               {QStringLiteral("top"), frame.y()},
                               {QStringLiteral("width"), frame.width()},
                               {QStringLiteral("height"), frame.height()},
                               {QStringLiteral("isAlwaysOnTop"), r->alwaysOnTop}});
    return true;
}

std::optional<QRectF> FakeMultiWindowEngine::frame(qint64 windowId) const
{
    // The main engine gets no answer even for an open window; only the window's own engine can
    // read its frame, and that is empty until setFrame() has been called.
    if (m_id == 0)
        return std::nullopt;
    auto* r = reach(windowId, "frame");
    return r ? r->frame : std::nullopt;
}

bool FakeMultiWindowEngine::show(qint64 windowId)
{
    auto* r = reach(windowId, "show");
    if (r)
        r->shown = true;
    return r != nullptr;
}

bool FakeMultiWindowEngine::close(qint64 windowId)
{
    if (!reach(windowId, "close"))
        return false;
    QPointer<FakeMultiWindowHub> hub = m_hub;
    // The window goes after this call returns, as a native close does.
    QTimer::singleShot(0, hub, [hub, windowId] {
        if (hub)
            hub->endWindow(windowId);
    });
    // True only means the close was queued. Two closes in one turn both return true, and the
    // second finds nothing left to end.
    return true;
}

bool FakeMultiWindowEngine::setAlwaysOnTop(qint64 windowId, bool on)
{
    auto* r = reach(windowId, "setAlwaysOnTop");
    if (r)
        r->alwaysOnTop = on;
    return r != nullptr;
}

std::optional<bool> FakeMultiWindowEngine::isAlwaysOnTop(qint64 windowId) const
{
    if (m_id == 0)
        return std::nullopt;
    auto* r = reach(windowId, "isAlwaysOnTop");
    return r ? std::optional<bool>(r->alwaysOnTop) : std::nullopt;
}

bool FakeMultiWindowEngine::setSkipTaskbar(qint64 windowId, bool skip)
{
    auto* r = reach(windowId, "setSkipTaskbar");
    if (r)
        r->skipTaskbar = skip;
    return r != nullptr;
}

} // namespace platform::fake

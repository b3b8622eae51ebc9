/*
 * Watches the wallpaper through the platform's reader and sends an event to the listening sink
 * when the first monitor's state changes. Initialisation stores the channel and reader, the start
 * records a baseline and sets up the timer and the reader's signal, and both of these lead to the
 * same pass. A pass reads the monitors, compares the first with the last state and sends the whole
 * list on a difference. State lives in one process-wide object whose lock is held only to copy or
 * swap members, not while events are sent.
 */
#include "plugins/backdrop_sentry/linux/wallpaperwatcher.h"

#include "corekit/console.h"
#include "platform/wallpaper.h"

#include <QTimer>

namespace backdrop_sentry {
namespace {

void quvioLog(const QString& line) { corekit::Console::out(QStringLiteral("[QUVIO] ") + line); }
void coreLog(const std::string& line) { corekit::Console::out(QString::fromUtf8(line.data(), qsizetype(line.size()))); }

// Linux file names are case-sensitive: the path is compared as stored, as on the registry road.
WatchedState watchedState(const platform::WallpaperMonitor& m) { return {Utf8ToWide(m.path), m.type, m.color}; }

QString utf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QVariantMap monitorEntry(const platform::WallpaperMonitor& m)
{
    return {{QStringLiteral("path"), utf8(m.path)}, {QStringLiteral("type"), utf8(m.type)}, {QStringLiteral("color"), utf8(m.color)}};
}

// The sink is called after the lock is released, because a listener that cancels from inside the
// call reaches OnCancel, which takes the same non-recursive mutex.
void sendEvent(const WallpaperEvent& event)
{
    WallpaperWatcherState& s = watcherState();
    std::optional<platform::EventSink> sink;
    {
        const std::lock_guard lock(s.poll.lock);
        sink = s.sink;
    }
    // The copy keeps the sink alive through the send; a cancelled one sends nothing.
    if (sink && sink->isActive())
        sink->success(wallpaperEventMessage(event));
}

std::optional<platform::WallpaperMonitor> firstMonitor(const platform::Wallpaper& wallpaper)
{
    const auto list = wallpaper.monitors();
    if (list.empty())
        return std::nullopt;
    return list.front();
}

} // namespace

WallpaperWatcherState& watcherState()
{
    static WallpaperWatcherState state;
    return state;
}

QVariantMap wallpaperEventMessage(const WallpaperEvent& event)
{
    QVariantList monitors;
    for (const auto& m : event.monitors)
        monitors << monitorEntry(m);
    return {{QStringLiteral("eventType"), QString::fromLatin1(kWallpaperChangedEvent)}, {QStringLiteral("monitors"), monitors}};
}

// Goes through the event message so that this list and the one in events share the same keys and
// conversion.
QVariantList BuildMonitorList(const platform::Wallpaper& wallpaper)
{
    WallpaperEvent e;
    e.monitors = wallpaper.monitors();
    return wallpaperEventMessage(e).value(QStringLiteral("monitors")).toList();
}

void InitializeWallpaperWatcher(platform::BinaryMessenger* messenger, platform::Wallpaper* wallpaper)
{
    // Without a messenger nothing changes: an earlier channel and reader stay in place.
    if (!messenger)
        return;
    quvioLog(QStringLiteral("InitializeWallpaperWatcher"));
    WallpaperWatcherState& s = watcherState();
    auto channel = std::make_unique<platform::EventChannel>(*messenger, QString::fromLatin1(kWallpaperEventChannel));
    // Both handlers lock the state themselves, so they are installed before the lock is taken.
    channel->setStreamHandler({OnListen, OnCancel});
    const std::lock_guard lock(s.poll.lock);
    s.eventChannel = std::move(channel);
    // A null reader does not erase the one from an earlier registration.
    if (wallpaper)
        s.sharedInstance = wallpaper;
}

void StartWallpaperWatch()
{
    WallpaperWatcherState& s = watcherState();
    bool expected = false;
    // Only the caller that turns the flag from false to true goes on; a second registration
    // returns here and shares the running watch.
    if (!s.running.compare_exchange_strong(expected, true))
        return;
    quvioLog(QStringLiteral("Detected Linux, using registry-based polling"));
    quvioLog(QStringLiteral("Starting Linux compatible polling"));
    platform::Wallpaper* reader = nullptr;
    {
        const std::lock_guard lock(s.poll.lock);
        reader = s.sharedInstance;
    }
    // A watcher that cannot start must not keep the flag, or no later registration starts it.
    auto fail = [&s](const QString& why) {
        s.passes.reset();
        s.running.store(false);
        quvioLog(QStringLiteral("Linux polling could not start: ") + why);
    };
    if (!reader)
        return fail(QStringLiteral("no wallpaper reader"));

    // The baseline is stored before any pass runs, so the first pass reports only what changed
    // since the start. With no monitor it is the empty state, compared as "||", and the first
    // monitor with any content then counts as a change.
    const platform::WallpaperMonitor initial = firstMonitor(*reader).value_or(platform::WallpaperMonitor{});
    {
        const std::lock_guard lock(s.poll.lock);
        s.poll.last = watchedState(initial);
    }
    quvioLog(QStringLiteral("Initial Linux wallpaper path: %1, type: %2, color: %3")
                 .arg(utf8(initial.path), utf8(initial.type), utf8(initial.color)));

    s.passes = std::make_unique<QObject>();
    auto* timer = new QTimer(s.passes.get());
    timer->setInterval(kPassIntervalMs);
    QObject::connect(timer, &QTimer::timeout, s.passes.get(), [] { RunWallpaperPass(); });
    // The timer starts only once the reader has accepted the watch; on refusal, dropping the
    // context object deletes the timer with it.
    if (!reader->watch(s.passes.get(), [] { RunWallpaperPass(); }))
        return fail(QStringLiteral("the wallpaper cannot be watched"));
    timer->start();
    quvioLog(QStringLiteral("Linux polling started"));
}

void RunWallpaperPass()
{
    WallpaperWatcherState& s = watcherState();
    if (!s.running.load())
        return;
    platform::Wallpaper* reader = nullptr;
    {
        const std::lock_guard lock(s.poll.lock);
        reader = s.sharedInstance;
    }
    if (!reader)
        return;
    const auto monitors = reader->monitors();
    // The last state is kept on an empty reading, so monitors that come back with the same
    // wallpaper cause no event.
    if (monitors.empty()) {
        quvioLog(QStringLiteral("Linux polling: no monitors found (count=0)"));
        return;
    }
    // Only the first monitor decides whether there is a change, while the event carries them all.
    // The new state is stored even when nobody listens.
    if (!compareAndStore(s.poll, watchedState(monitors.front()), "Linux", coreLog))
        return;
    quvioLog(QStringLiteral("Linux polling detected wallpaper change"));
    sendEvent(WallpaperEvent{monitors});
}

void StopWallpaperWatch()
{
    WallpaperWatcherState& s = watcherState();
    // The exchange gives the old value, so a repeated stop logs nothing.
    if (s.running.exchange(false))
        quvioLog(QStringLiteral("Linux polling stopped"));
    s.passes.reset();
}

void ShutdownWallpaperWatcher()
{
    WallpaperWatcherState& s = watcherState();
    std::unique_ptr<platform::EventChannel> channel;
    {
        const std::lock_guard lock(s.poll.lock);
        s.sink.reset();
        // Moved out under the lock and detached after it, since the stream handlers take that
        // lock.
        channel = std::move(s.eventChannel);
        s.sharedInstance = nullptr;
    }
    // The messenger outlives the plug-in; leave no handler into a dropped watcher behind.
    if (channel)
        channel->setStreamHandler({});
}

std::optional<platform::MethodResult> OnListen(const QVariant&, const platform::EventSink& sink)
{
    quvioLog(QStringLiteral("EventChannel onListen"));
    WallpaperWatcherState& s = watcherState();
    bool haveReader = false;
    {
        const std::lock_guard lock(s.poll.lock);
        s.sink = sink;
        haveReader = s.sharedInstance != nullptr;
    }
    // A new listener gets the current wallpaper at once instead of waiting for the next change.
    // The lock is already released, as the call takes it again.
    if (haveReader)
        SendCurrentWallpaperState();
    return std::nullopt;
}

std::optional<platform::MethodResult> OnCancel(const QVariant&)
{
    quvioLog(QStringLiteral("EventChannel onCancel"));
    WallpaperWatcherState& s = watcherState();
    const std::lock_guard lock(s.poll.lock);
    s.sink.reset();
    return std::nullopt;
}

// Sends without comparing and leaves the last state alone, so it does not hide a change from the
// next pass.
void SendCurrentWallpaperState()
{
    WallpaperWatcherState& s = watcherState();
    platform::Wallpaper* reader = nullptr;
    {
        const std::lock_guard lock(s.poll.lock);
        reader = s.sharedInstance;
    }
    if (!reader)
        return;
    sendEvent(WallpaperEvent{reader->monitors()});
}

} // namespace backdrop_sentry

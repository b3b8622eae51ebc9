/*
 * Polls the wallpaper on a detached background thread, once a second, and passes changes to the
 * listening sink. The start picks a road, registry only on Windows 7 and the desktop-wallpaper
 * interface elsewhere, records the baseline on the caller's thread and then launches the poller.
 * The running flag and a generation number tell each thread whether it should go on. Sink and
 * shared COM object are reference-counted: users copy them under the lock and call them outside
 * it.
 */
#include "plugins/backdrop_sentry/win32/win32watcher.h"

#include "platform/win32/wide.h"

#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace backdrop_sentry {
namespace {

struct Win32WatcherState {
    // Its lock is the sink lock: it guards the sink and the shared object too.
    PollState poll;
    std::shared_ptr<WallpaperEventSink> sink;
    std::shared_ptr<ComDesktopWallpaper> shared;
    std::atomic<bool> running{false};
    // Each started thread's number: a thread of an earlier start that is still in its wait
    // when watching starts again ends instead of polling beside the new one.
    std::atomic<unsigned> generation{0};
    // Separate from the poll lock, so a line can be logged while that one is held.
    std::mutex logLock;
    WatcherLog testLog;
    std::optional<bool> forcedWindows7;
};

// Never destroyed: a detached thread may still be in its last pass at exit.
Win32WatcherState& state()
{
    static auto* s = new Win32WatcherState;
    return *s;
}

void logLine(const std::string& line)
{
    Win32WatcherState& s = state();
    {
        const std::lock_guard lock(s.logLock);
        if (s.testLog) {
            // Runs with the log lock held, so a test log must not call logLine or setWatcherLog
            // itself.
            s.testLog(line);
            return;
        }
    }
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void debugLine(const std::string& line)
{
    OutputDebugStringW(win32::wide(Utf8ToWide(line)).c_str());
    logLine(line);
}

void send(const std::vector<MonitorEntry>& monitors)
{
    Win32WatcherState& s = state();
    std::shared_ptr<WallpaperEventSink> sink;
    {
        const std::lock_guard lock(s.poll.lock);
        sink = s.sink;
    }
    // The copy keeps the sink alive through the send, whatever a cancel does meanwhile.
    if (sink && *sink)
        (*sink)(WallpaperEvent{monitors});
}

// Suppose thread 1 is asleep while watching stops and starts again: running is true once more, but
// the generation is now 2, so thread 1 leaves its loop and thread 2 carries on.
bool stillMine(unsigned generation)
{
    const Win32WatcherState& s = state();
    return s.running.load() && s.generation.load() == generation;
}

void ModernPollingThread(unsigned generation)
{
    Win32WatcherState& s = state();
    logLine("[QUVIO] Modern polling thread started");
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The thread creates its own object in its own apartment; the shared one was made on the COM
    // state of the thread that ran the initialisation.
    auto own = ComDesktopWallpaper::create();
    if (!own) {
        logLine("[QUVIO] Modern polling thread: failed to create IDesktopWallpaper");
        // Leave the flag free, so a later registration can start watching again.
        bool expected = true;
        // A thread with an outdated number leaves the flag alone, since it now belongs to a newer
        // start.
        if (s.generation.load() == generation)
            s.running.compare_exchange_strong(expected, false);
    } else {
        const Win32WatcherRegistry registry;
        ModernPoller poller(s.poll, logLine);
        while (stillMine(generation)) {
            // The check comes before the wait, so a stop during the sleep still lets one last pass
            // run. After a shutdown that pass finds no sink and sends nothing.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (const auto monitors = poller.pass(*own, registry))
                send(*monitors);
        }
        logLine("[QUVIO] Modern polling thread stopped");
        // The interface has to be released while COM is still initialised on this thread.
        own.reset();
    }
    if (com == S_OK)
        CoUninitialize();
}

// Needs no COM set-up, because this road reads nothing but the registry.
void Win7PollingThread(unsigned generation)
{
    Win32WatcherState& s = state();
    logLine("[QUVIO] Windows 7 polling thread started");
    const Win32WatcherRegistry registry;
    Win7Poller poller(s.poll, logLine);
    while (stillMine(generation)) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (const auto monitors = poller.pass(registry))
            send(*monitors);
    }
    logLine("[QUVIO] Windows 7 polling thread stopped");
}

bool isWindows7()
{
    if (const auto forced = state().forcedWindows7)
        return *forced;
    OSVERSIONINFOW info{};
    // GetVersionExW fails unless the size field is filled in first.
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const BOOL ok = GetVersionExW(&info);
#pragma GCC diagnostic pop
    // Windows 7 is version 6.1. Later systems report 6.2 or higher, even to a program without a
    // compatibility manifest, so they take the modern road, as does a failed call.
    return ok && info.dwMajorVersion == 6 && info.dwMinorVersion == 1;
}

} // namespace

void setWatcherLog(WatcherLog log)
{
    Win32WatcherState& s = state();
    const std::lock_guard lock(s.logLock);
    s.testLog = std::move(log);
}

// Read when watching starts, so it must be set before that; an empty value goes back to asking the
// system.
void forceWatcherRoad(std::optional<bool> windows7) { state().forcedWindows7 = windows7; }

void InitializeWallpaperWatcher()
{
    debugLine("[QUVIO] InitializeWallpaperWatcher");
    Win32WatcherState& s = state();
    // On the caller's COM state, which belongs to the host runner.
    std::shared_ptr<ComDesktopWallpaper> created = ComDesktopWallpaper::create();
    if (!created) {
        debugLine("[QUVIO] CoCreateInstance(IDesktopWallpaper) FAILED");
        return;
    }
    {
        const std::lock_guard lock(s.poll.lock);
        s.shared = std::move(created);
    }
    logLine("[QUVIO] IDesktopWallpaper created successfully");
}

void StartWallpaperWatch()
{
    Win32WatcherState& s = state();
    bool expected = false;
    if (!s.running.compare_exchange_strong(expected, true))
        return;
    // fetch_add returns the old value, so the first start gets 0 + 1 = 1, the same number the
    // counter now holds.
    const unsigned generation = s.generation.fetch_add(1) + 1;
    const Win32WatcherRegistry registry;
    if (isWindows7()) {
        logLine("[QUVIO] Detected Windows 7, using registry-based polling");
        // This poller is temporary, but the baseline it records lives in the shared poll state,
        // where the thread's own poller finds it.
        Win7Poller(s.poll, logLine).start(registry);
        std::thread(Win7PollingThread, generation).detach();
    } else {
        logLine("[QUVIO] Detected modern Windows, using IDesktopWallpaper polling");
        std::shared_ptr<ComDesktopWallpaper> shared;
        {
            const std::lock_guard lock(s.poll.lock);
            shared = s.shared;
        }
        // The pointer may be null when the interface could not be created; the last state then
        // stays as it was. The local copy keeps the object alive during the read.
        ModernPoller(s.poll, logLine).start(shared.get(), registry);
        std::thread(ModernPollingThread, generation).detach();
    }
}

// Only lowers the flag and does not wait: the thread notices at its next loop check, after its
// sleep and pass.
void StopWallpaperWatch() { state().running.exchange(false); }

bool wallpaperWatchRunning() { return state().running.load(); }

// Does not end the polling, which depends on the flag and generation alone; StopWallpaperWatch
// does that.
void ShutdownWallpaperWatcher()
{
    Win32WatcherState& s = state();
    std::shared_ptr<WallpaperEventSink> sink;
    std::shared_ptr<ComDesktopWallpaper> shared;
    {
        const std::lock_guard lock(s.poll.lock);
        sink = std::move(s.sink);
        shared = std::move(s.shared);
    }
    // Released outside the lock: a send under way keeps its own reference.
}

void OnListen(WallpaperEventSink sink)
{
    debugLine("[QUVIO] EventChannel onListen");
    Win32WatcherState& s = state();
    bool haveShared = false;
    {
        const std::lock_guard lock(s.poll.lock);
        s.sink = std::make_shared<WallpaperEventSink>(std::move(sink));
        haveShared = s.shared != nullptr;
    }
    if (haveShared)
        SendCurrentWallpaperState();
}

void OnCancel()
{
    debugLine("[QUVIO] EventChannel onCancel");
    Win32WatcherState& s = state();
    // Declared before the lock guard and so destroyed after it: the sink's destructor runs with
    // the lock already released.
    std::shared_ptr<WallpaperEventSink> dropped;
    const std::lock_guard lock(s.poll.lock);
    dropped = std::move(s.sink);
}

void SendCurrentWallpaperState()
{
    Win32WatcherState& s = state();
    std::shared_ptr<WallpaperEventSink> sink;
    std::shared_ptr<ComDesktopWallpaper> shared;
    {
        const std::lock_guard lock(s.poll.lock);
        sink = s.sink;
        shared = s.shared;
    }
    // Needs the shared object as well as a sink, since the list is built from the interface. The
    // last state is neither compared nor changed.
    if (!sink || !*sink || !shared)
        return;
    const Win32WatcherRegistry registry;
    (*sink)(WallpaperEvent{BuildMonitorList(*shared, registry)});
}

} // namespace backdrop_sentry

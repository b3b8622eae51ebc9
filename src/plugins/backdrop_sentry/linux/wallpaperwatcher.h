#pragma once

#include "plugins/backdrop_sentry/core/watchercore.h"
#include "platform/eventchannel.h"

#include <QVariantList>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {
class Wallpaper;
}

// The process-wide wallpaper watcher: every registration of the plug-in shares it. On
// Linux a pass runs on the UI thread from a 1 s timer, and at once when the reader signals.
namespace backdrop_sentry {

struct WallpaperWatcherState {
    // Its lock is the sink lock: it guards the sink, the channel and the reader too.
    PollState poll;
    std::optional<platform::EventSink> sink;
    std::unique_ptr<platform::EventChannel> eventChannel;
    // The reader (the platform's Wallpaper); it outlives the plug-ins.
    platform::Wallpaper* sharedInstance = nullptr;
    std::atomic<bool> running{false};
    // Owns the pass timer and is the reader's watch context: dropping it ends the watch.
    std::unique_ptr<QObject> passes;
};

[[nodiscard]] WallpaperWatcherState& watcherState();

inline constexpr int kPassIntervalMs = 1000;

void InitializeWallpaperWatcher(platform::BinaryMessenger* messenger, platform::Wallpaper* wallpaper);
void StartWallpaperWatch();
void StopWallpaperWatch();
void ShutdownWallpaperWatcher();

std::optional<platform::MethodResult> OnListen(const QVariant& arguments, const platform::EventSink& sink);
std::optional<platform::MethodResult> OnCancel(const QVariant& arguments);

void SendCurrentWallpaperState();
[[nodiscard]] QVariantList BuildMonitorList(const platform::Wallpaper& wallpaper);
[[nodiscard]] QVariantMap wallpaperEventMessage(const WallpaperEvent& event);
// One pass: read, compare, and send when the state changed. The timer runs it.
void RunWallpaperPass();

} // namespace backdrop_sentry

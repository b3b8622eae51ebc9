/*
 * Ties the shared wallpaper watcher to the life of a plug-in. Registration gives the watcher its
 * messenger and reader, starts it, then installs the method handler and hands the plug-in to the
 * registrar. Destruction goes the other way: the method handler goes first, then the passes end,
 * and last the watcher lets go of its channel and reader.
 */
#include "plugins/backdrop_sentry/linux/backdropsentryplugin.h"

#include "plugins/backdrop_sentry/linux/wallpaperwatcher.h"
#include "platform/platform.h"

namespace backdrop_sentry {
namespace {
QString sentryChannel() { return QString::fromLatin1(kSentryChannel); }
} // namespace

void BackdropSentryPlugin::RegisterWithRegistrar(platform::PluginRegistrar& registrar)
{
    // Must come before the start, which gives up when no reader has been stored.
    InitializeWallpaperWatcher(&registrar.messenger(), &registrar.platform().wallpaper());
    StartWallpaperWatch();
    auto plugin = std::make_unique<BackdropSentryPlugin>(&registrar, -1);
    const platform::MethodChannel channel(registrar.messenger(), sentryChannel());
    channel.setMethodCallHandler([p = plugin.get()](const platform::MethodCall& call, const platform::MethodReply& reply) {
        p->HandleMethodCall(call, reply);
    });
    // Only ownership moves; the object stays where it is, so the raw pointer held by the handler
    // remains valid.
    registrar.adopt(std::move(plugin));
}

BackdropSentryPlugin::BackdropSentryPlugin(platform::PluginRegistrar* registrar, int windowDelegateId)
    : m_registrar(registrar), m_windowDelegateId(windowDelegateId)
{
}

BackdropSentryPlugin::~BackdropSentryPlugin()
{
    // The channel pipe can outlive the registrar: no handler may point at a dead plug-in.
    if (m_registrar)
        platform::MethodChannel(m_registrar->messenger(), sentryChannel()).setMethodCallHandler({});
    m_windowDelegateId = -1;
    StopWallpaperWatch();
    ShutdownWallpaperWatcher();
}

void BackdropSentryPlugin::HandleMethodCall(const platform::MethodCall& call, const platform::MethodReply& reply) const
{
    if (call.method == QLatin1String("getPlatformVersion"))
        reply.success(platform::platformVersionText());
    else
        reply.notImplemented();
}

} // namespace backdrop_sentry

#include "plugins/backdrop_sentry/core/backdropsentryplugin.h"

#include "plugins/backdrop_sentry/core/wallpaperwatcher.h"
#include "platform/platform.h"

namespace backdrop_sentry {
namespace {
const QString kSentryChannel = QStringLiteral("backdrop_sentry");
}

void BackdropSentryPlugin::RegisterWithRegistrar(platform::PluginRegistrar& registrar)
{
    InitializeWallpaperWatcher(&registrar.messenger(), &registrar.platform().wallpaper());
    StartWallpaperWatch();
    auto plugin = std::make_unique<BackdropSentryPlugin>(&registrar, -1);
    const platform::MethodChannel channel(registrar.messenger(), kSentryChannel);
    channel.setMethodCallHandler([p = plugin.get()](const platform::MethodCall& call, const platform::MethodReply& reply) {
        p->HandleMethodCall(call, reply);
    });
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
        platform::MethodChannel(m_registrar->messenger(), kSentryChannel).setMethodCallHandler({});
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

// Wallpaper-change watcher plug-in. Until the watcher lands it answers on its channel so
// the host can tell that it is loaded.
#include "platform/methodchannel.h"
#include "platform/pluginregistrar.h"

ORVANTA_PLUGIN_EXPORT int orvanta_plugin_abi_version() { return platform::kPluginAbiVersion; }

ORVANTA_PLUGIN_EXPORT void orvanta_plugin_register(platform::PluginRegistrar* registrar)
{
    const platform::MethodChannel channel(registrar->messenger(), QStringLiteral("backdrop_sentry"));
    const QString name = registrar->pluginName();
    channel.setMethodCallHandler([name](const platform::MethodCall& call, const platform::MethodReply& reply) {
        if (call.method == QLatin1String("ping"))
            reply.success(name);
        else
            reply.notImplemented();
    });
}

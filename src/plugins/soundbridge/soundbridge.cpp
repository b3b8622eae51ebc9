// Audio bridge plug-in. Until its audio work lands it answers on its method channel and
// sends the arguments of a listening back as one event, so the host can tell it is loaded.
#include "platform/eventchannel.h"
#include "platform/methodchannel.h"
#include "platform/pluginregistrar.h"

ORVANTA_PLUGIN_EXPORT int orvanta_plugin_abi_version() { return platform::kPluginAbiVersion; }

ORVANTA_PLUGIN_EXPORT void orvanta_plugin_register(platform::PluginRegistrar* registrar)
{
    const platform::MethodChannel channel(registrar->messenger(), QStringLiteral("soundbridge"));
    const QString name = registrar->pluginName();
    channel.setMethodCallHandler([name](const platform::MethodCall& call, const platform::MethodReply& reply) {
        if (call.method == QLatin1String("ping"))
            reply.success(name);
        else
            reply.notImplemented();
    });

    const platform::EventChannel events(registrar->messenger(), QStringLiteral("soundbridge/events"));
    events.setStreamHandler({
        [](const QVariant& arguments, const platform::EventSink& sink) -> std::optional<platform::MethodResult> {
            sink.success(arguments);
            return std::nullopt;
        },
        {},
    });
}

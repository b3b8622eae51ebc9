// The audio plug-in: no sound yet, only its method channel "sdl2".
#include "platform/methodchannel.h"
#include "platform/pluginregistrar.h"

namespace sdl2 {

class SoundbridgePlugin final : public platform::Plugin {
public:
    static void RegisterWithRegistrar(platform::PluginRegistrar& registrar)
    {
        // The channel object is only a local handle: the destructor clears the handler through a
        // second one, so both must use the same messenger and the same name.
        const platform::MethodChannel channel(registrar.messenger(), QStringLiteral("sdl2"));
        auto plugin = std::make_unique<SoundbridgePlugin>(&registrar);
        // The handler holds a bare pointer; handing over the unique_ptr below does not move the
        // plug-in itself, so p stays right until the destructor removes the handler.
        channel.setMethodCallHandler([p = plugin.get()](const platform::MethodCall& call, const platform::MethodReply& reply) {
            p->HandleMethodCall(call, reply);
        });
        registrar.adopt(std::move(plugin));
    }

    explicit SoundbridgePlugin(platform::PluginRegistrar* registrar) : m_registrar(registrar) {}
    ~SoundbridgePlugin() override
    {
        // The channel pipe can outlive the registrar.
        platform::MethodChannel(m_registrar->messenger(), QStringLiteral("sdl2")).setMethodCallHandler({});
    }
    SoundbridgePlugin(const SoundbridgePlugin&) = delete;
    SoundbridgePlugin& operator=(const SoundbridgePlugin&) = delete;

    void HandleMethodCall(const platform::MethodCall& call, const platform::MethodReply& reply) const
    {
        if (call.method == QLatin1String("getPlatformVersion"))
            reply.success(platform::platformVersionText());
        else
            reply.notImplemented();
    }

private:
    // Not owned. The destructor still asks it for the messenger, so the registrar must be usable
    // until the plug-in is gone.
    platform::PluginRegistrar* m_registrar;
};

} // namespace sdl2

ORVANTA_PLUGIN_EXPORT int orvanta_plugin_abi_version() { return platform::kPluginAbiVersion; }

ORVANTA_PLUGIN_EXPORT void orvanta_plugin_register(platform::PluginRegistrar* registrar)
{
    // A null registrar registers nothing.
    if (registrar)
        sdl2::SoundbridgePlugin::RegisterWithRegistrar(*registrar);
}

// The wallpaper watcher plug-in's two exports; the work is in the core library.
#include "plugins/backdrop_sentry/linux/backdropsentryplugin.h"

ORVANTA_PLUGIN_EXPORT int orvanta_plugin_abi_version() { return platform::kPluginAbiVersion; }

ORVANTA_PLUGIN_EXPORT void orvanta_plugin_register(platform::PluginRegistrar* registrar)
{
    if (registrar)
        backdrop_sentry::BackdropSentryPlugin::RegisterWithRegistrar(*registrar);
}

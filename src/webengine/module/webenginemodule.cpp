// The browser engine as a module the app loads on its first page (see webpane/enginemodule.h).
#include "platform/methodchannel.h"
#include "platform/pluginregistrar.h"
#include "webengine/webenginehost.h"
#include "webpane/enginemodule.h"

ORVANTA_PLUGIN_EXPORT int orvanta_webengine_abi_version() { return webpane::kEngineModuleAbiVersion; }

ORVANTA_PLUGIN_EXPORT bool orvanta_webengine_start(const webpane::EngineModuleHost* host, const platform::MethodCall* call,
                                                   const platform::MethodReply* reply)
{
    if (!host || !host->pluginEnd || !host->surfaces || !call || !reply)
        return false;
    auto* engine = new webengine::WebEngineHost(*host->pluginEnd, *host->surfaces, host->owner);
    engine->install();
    engine->handle(*call, *reply);
    return true;
}

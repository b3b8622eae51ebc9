/*
 * Decides the app mode from one registry DWORD, asked of the store on each call.
 */
#include "platform/native/themerule.h"

#include "platform/native/registrystore.h"

namespace native {

bool appsUseDarkTheme(const RegistryStore& registry)
{
    const auto light = registry.dwordValue(kPersonalizeKey, kAppsUseLightThemeValue);
    return light && *light == 0;
}

} // namespace native

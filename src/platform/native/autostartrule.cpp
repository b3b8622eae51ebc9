/*
 * Turns the sign-in start on or off by writing or removing one value in the given RegistryStore,
 * and reports failure as text.
 */
#include "platform/native/autostartrule.h"

#include "platform/native/registrystore.h"

namespace native {

std::u16string runValueData(std::u16string_view exePath)
{
    std::u16string data;
    data.reserve(exePath.size() + 2);
    data += u'"';
    data += exePath;
    data += u'"';
    return data;
}

std::u16string setRunEnabled(RegistryStore& registry, std::u16string_view exePath, bool enabled)
{
    if (enabled) {
        if (exePath.empty())
            return u"获取可执行文件路径失败";
        return registry.setValue(kRunKey, kRunValueName, RegValue::string(runValueData(exePath)))
            ? std::u16string() : u"设置自启动失败";
    }
    // Makes an absent value a failure whatever removeValue would return for one.
    if (!registry.value(kRunKey, kRunValueName))
        return u"取消自启动失败";
    return registry.removeValue(kRunKey, kRunValueName) ? std::u16string() : u"取消自启动失败";
}

bool isRunEnabled(const RegistryStore& registry)
{
    // Looks for a string value only and doesn't compare its path.
    return registry.stringValue(kRunKey, kRunValueName).has_value();
}


} // namespace native

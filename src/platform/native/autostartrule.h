#pragma once

// The sign-in start of the app as Windows keeps it: HKCU "...\CurrentVersion\Run" value
// "OrvantaApp", whose data Windows reads as a command line.

#include <string>
#include <string_view>

namespace native {

class RegistryStore;

inline constexpr char16_t kRunKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char16_t kRunValueName[] = u"OrvantaApp";

// The path in double quotes, so a blank in it ("C:\Program Files\...") does not end the
// program name and start another program.
[[nodiscard]] std::u16string runValueData(std::u16string_view exePath);

// An empty text on success, else "设置自启动失败", "取消自启动失败" or "获取可执行文件路径失败".
// Disabling an absent value fails.
[[nodiscard]] std::u16string setRunEnabled(RegistryStore& registry, std::u16string_view exePath, bool enabled);
// Any value counts, whichever copy of the app wrote it.
[[nodiscard]] bool isRunEnabled(const RegistryStore& registry);

} // namespace native

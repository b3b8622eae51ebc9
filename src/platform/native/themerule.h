#pragma once

// The system's light or dark app mode, read from the registry through the API (no `reg`
// child process per look).

namespace native {

class RegistryStore;

inline constexpr char16_t kPersonalizeKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr char16_t kAppsUseLightThemeValue[] = u"AppsUseLightTheme";

// Dark exactly when the value is the DWORD 0; missing or of another kind reads as light.
[[nodiscard]] bool appsUseDarkTheme(const RegistryStore& registry);

} // namespace native

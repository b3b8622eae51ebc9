#pragma once

// The quviodesktop URL scheme's rows under HKCU "Software\Classes", written by three
// `reg add` runs and checked by one `reg query`.

#include <string>
#include <string_view>
#include <vector>

namespace native {

struct SchemeRow {
    std::u16string key;  // full path, "HKEY_CURRENT_USER\..."
    std::u16string name; // empty: the key's default value
    std::u16string data;
};

inline constexpr char16_t kSchemeKey[] = u"HKEY_CURRENT_USER\\Software\\Classes\\quviodesktop";

// `"` + the path with every backslash doubled + `" "%1"`: the data as reg.exe stores it.
[[nodiscard]] std::u16string schemeCommandData(std::u16string_view exePath);
[[nodiscard]] std::vector<SchemeRow> schemeRows(std::u16string_view exePath);
// The arguments of `reg` that write one row.
[[nodiscard]] std::vector<std::u16string> regAddArguments(const SchemeRow& row);
// The arguments of `reg` whose exit code 0 means the scheme is registered.
[[nodiscard]] std::vector<std::u16string> regQueryArguments();

} // namespace native

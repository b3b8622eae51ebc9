#pragma once

// Text helpers of the Qt-free cores: UTF-16 is the cores' text on every platform.

#include <optional>
#include <string>
#include <string_view>

namespace native {

// Strict: an unpaired surrogate gives nothing.
[[nodiscard]] std::optional<std::string> utf8FromUtf16(std::u16string_view text);
// Malformed bytes become U+FFFD.
[[nodiscard]] std::u16string utf16FromUtf8(std::string_view text);
// ASCII text as UTF-16 (for literals the cores compare with).
[[nodiscard]] std::u16string ascii16(std::string_view text);

// Case-insensitive equality as the registry compares names: ASCII and Latin-1 letters fold,
// everything else compares exactly.
[[nodiscard]] bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b);
[[nodiscard]] char16_t foldCase(char16_t c);

} // namespace native

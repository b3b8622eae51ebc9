#pragma once

// The cores' UTF-16 text as the wide strings of the Windows API, which are UTF-16 only
// because wchar_t has 16 bits there.

#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the Win32 backend needs a 16-bit wchar_t");

namespace win32 {

inline std::wstring wide(std::u16string_view text)
{
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

inline std::u16string narrow16(std::wstring_view text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

inline std::u16string narrow16(const wchar_t* text)
{
    return text ? narrow16(std::wstring_view(text)) : std::u16string();
}

// The system's message for an error code, without the trailing line break.
std::u16string systemMessage(unsigned long code);

} // namespace win32

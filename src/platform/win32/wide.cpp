/*
 * Gives readable text for a system error code, falling back to the number itself, so the result is
 * never empty.
 */
#include "platform/win32/wide.h"

#include <windows.h>

namespace win32 {

std::u16string systemMessage(unsigned long code)
{
    wchar_t* buffer = nullptr;
    // The system allocates the text and stores its address in buffer, hence the cast and the
    // LocalFree.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::u16string text = n ? narrow16(std::wstring_view(buffer, n)) : std::u16string();
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
        text.pop_back();
    if (text.empty()) {
        const std::string digits = std::to_string(code);
        // Code 5 without a message becomes "error 5".
        text = u"error " + std::u16string(digits.begin(), digits.end());
    }
    return text;
}

} // namespace win32

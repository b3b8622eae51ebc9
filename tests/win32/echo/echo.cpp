// The process tests' partner. "echo": each argument on its own line (UTF-8) on standard
// output, "to stderr" on standard error, exit code 7. "sleep": sleeps ten seconds.
#include "platform/native/text.h"

#include <windows.h>

#include <string>

namespace {

void put(DWORD stream, const std::string& bytes)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(stream), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"sleep") {
        Sleep(10000);
        return 0;
    }
    std::string out;
    for (int i = 2; i < argc; ++i) {
        const std::u16string arg(reinterpret_cast<const char16_t*>(argv[i]));
        out += native::utf8FromUtf16(arg).value_or("<invalid>");
        out += '\n';
    }
    put(STD_OUTPUT_HANDLE, out);
    put(STD_ERROR_HANDLE, "to stderr");
    return 7;
}

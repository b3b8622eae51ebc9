/*
 * Gives a Win32 test a private place in the registry and on disk, named after the running test,
 * plus small file checks to look at the results. Both scope classes delete leftovers on
 * construction and delete again on destruction, so a run that was cut short doesn't disturb the
 * next one. Paths are UTF-16 strings throughout and turn into wide strings just at the Windows
 * calls.
 */
#pragma once

// Small helpers of the cross build's tests: where the test program sits, a registry root and
// a folder of the test's own, both removed afterwards.

#include "platform/native/text.h"
#include "platform/win32/registry.h"
#include "platform/win32/wide.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace win32test {

// Needs a running test: outside one, current_test_info() is null.
inline std::u16string currentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have slashes in their names. Replacing them keeps the result a single
    // path or key component: "Inst/Suite.Case/0" becomes "Inst_Suite.Case_0".
    for (char& c : name) {
        if (c == '/' || c == '\\')
            c = '_';
    }
    return native::utf16FromUtf8(name);
}

inline std::u16string programFolder()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::u16string p = win32::narrow16(std::wstring_view(path, n));
    // The folder comes without a trailing backslash.
    return p.substr(0, p.find_last_of(u'\\'));
}

// "Software\OrvantaTest\<test>", removed before and after the test.
class ScopedRegistryRoot {
public:
    ScopedRegistryRoot() : m_path(u"Software\\OrvantaTest\\" + currentTestName()) { m_reg.removeKey(m_path); }
    ~ScopedRegistryRoot() { m_reg.removeKey(m_path); }
    ScopedRegistryRoot(const ScopedRegistryRoot&) = delete;
    ScopedRegistryRoot& operator=(const ScopedRegistryRoot&) = delete;
    [[nodiscard]] const std::u16string& path() const { return m_path; }

private:
    win32::HkcuRegistry m_reg;
    std::u16string m_path;
};

inline void removeTree(const std::u16string& path)
{
    // The shell wants a double-NUL-terminated list.
    std::wstring from = win32::wide(path);
    // This NUL plus the one c_str() ends with make the double terminator.
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

// A fresh folder under the system temporary folder, removed afterwards.
class ScopedFolder {
public:
    explicit ScopedFolder(const std::u16string& name = {})
    {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        // GetTempPathW ends its result with a backslash, so the name follows directly. Tests
        // passing the same explicit name share one folder.
        m_path = win32::narrow16(temp) + u"orvanta-" + (name.empty() ? currentTestName() : name);
        removeTree(m_path);
        CreateDirectoryW(win32::wide(m_path).c_str(), nullptr);
    }
    ~ScopedFolder() { removeTree(m_path); }
    ScopedFolder(const ScopedFolder&) = delete;
    ScopedFolder& operator=(const ScopedFolder&) = delete;
    [[nodiscard]] const std::u16string& path() const { return m_path; }

private:
    std::u16string m_path;
};

// Replaces an existing file; the parent folder must exist. An empty vector gives an empty file and
// true.
inline bool writeFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes)
{
    HANDLE f = CreateFileW(win32::wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    return ok && written == bytes.size();
}

inline bool fileExists(const std::u16string& path)
{
    const DWORD a = GetFileAttributesW(win32::wide(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool folderExists(const std::u16string& path)
{
    const DWORD a = GetFileAttributesW(win32::wide(path).c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass as a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

inline std::string utf8(const std::u16string& s) { return native::utf8FromUtf16(s).value_or("<invalid UTF-16>"); }

} // namespace win32test

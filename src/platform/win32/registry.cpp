/*
 * Reads, writes and removes typed values under HKEY_CURRENT_USER. The HkcuRegistry methods refuse
 * a path that is empty once normalized, then, apart from removeKey, open a Key with just the
 * access they need. Only setValue creates a missing key; for the others it is an ordinary failure.
 * Failures come back as nullopt, false or an empty list, without the system's error code.
 */
#include "platform/win32/registry.h"

#include "platform/win32/wide.h"

#include <windows.h>

#include <cstring>

namespace win32 {
namespace {

// An open key, closed on every path.
class Key {
public:
    // Normalizes the path itself, so callers pass it as they got it. With create, missing parent
    // keys are made too; without it, a missing key leaves the object false.
    Key(std::u16string_view path, REGSAM access, bool create)
    {
        const std::wstring p = wide(native::normalizeKey(path));
        const LONG rc = create
            ? RegCreateKeyExW(HKEY_CURRENT_USER, p.c_str(), 0, nullptr, 0, access, nullptr, &m_key, nullptr)
            : RegOpenKeyExW(HKEY_CURRENT_USER, p.c_str(), 0, access, &m_key);
        if (rc != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~Key()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    explicit operator bool() const { return m_key != nullptr; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

} // namespace

// Asks twice, first for type and size, then for the data. A number of the wrong size or a type not
// handled below gives nullopt, as a missing value does.
std::optional<native::RegValue> HkcuRegistry::value(std::u16string_view key, std::u16string_view name) const
{
    if (native::normalizeKey(key).empty())
        return std::nullopt;
    Key k(key, KEY_QUERY_VALUE, false);
    if (!k)
        return std::nullopt;
    const std::wstring n = wide(name);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(k.get(), n.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The extra unit keeps the buffer non-empty for a value without data: a null pointer would
    // turn the second call into another size query.
    std::vector<std::uint8_t> data(size + sizeof(wchar_t));
    // size goes in as the room available and comes back as the bytes written. A value that has
    // grown since the first call no longer fits and gives nullopt.
    if (RegQueryValueExW(k.get(), n.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size);
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        // Up to the first NUL, never past the stored size.
        std::u16string text(size / 2, u'\0');
        // The halving drops an odd last byte: 7 stored bytes give 3 units.
        std::memcpy(text.data(), data.data(), text.size() * 2);
        const auto nul = text.find(u'\0');
        if (nul != std::u16string::npos)
            text.resize(nul);
        return native::RegValue::string(std::move(text));
    }
    case REG_DWORD:
        if (size != 4)
            return std::nullopt;
        // Lowest byte first: 2A 01 00 00 gives 0x012A, which is 298.
        return native::RegValue::dword(static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8)
                                       | (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24));
    case REG_QWORD: {
        if (size != 8)
            return std::nullopt;
        std::uint64_t n64 = 0;
        // Runs from the highest byte down; each round shifts the earlier ones up by 8 bits, so
        // data[0] ends lowest.
        for (int i = 7; i >= 0; --i)
            n64 = (n64 << 8) | data[static_cast<std::size_t>(i)];
        return native::RegValue::qword(n64);
    }
    case REG_BINARY:
        return native::RegValue::binary(std::move(data));
    default:
        return std::nullopt;
    }
}

bool HkcuRegistry::setValue(std::u16string_view key, std::u16string_view name, const native::RegValue& value)
{
    if (native::normalizeKey(key).empty())
        return false;
    Key k(key, KEY_SET_VALUE, true);
    if (!k)
        return false;
    const std::wstring n = wide(name);
    std::vector<std::uint8_t> data;
    // Strings keep this default, so text that value() read from a REG_EXPAND_SZ is written back as
    // REG_SZ.
    DWORD type = REG_SZ;
    switch (value.type) {
    case native::RegValue::Type::String:
        // With its terminating NUL, as every reader of a REG_SZ expects.
        data.resize((value.text.size() + 1) * 2, 0);
        std::memcpy(data.data(), value.text.data(), value.text.size() * 2);
        break;
    case native::RegValue::Type::DWord:
        type = REG_DWORD;
        // The mirror of value(): 298 is stored as 2A 01 00 00.
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<std::uint8_t>(value.number >> (8 * i)));
        break;
    case native::RegValue::Type::QWord:
        type = REG_QWORD;
        for (int i = 0; i < 8; ++i)
            data.push_back(static_cast<std::uint8_t>(value.number >> (8 * i)));
        break;
    case native::RegValue::Type::Binary:
        type = REG_BINARY;
        data = value.bytes;
        break;
    }
    return RegSetValueExW(k.get(), n.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

bool HkcuRegistry::removeValue(std::u16string_view key, std::u16string_view name)
{
    if (native::normalizeKey(key).empty())
        return false;
    // Opened without create, so that removing from a missing key does not leave an empty key
    // behind.
    Key k(key, KEY_SET_VALUE, false);
    if (!k)
        return false;
    return RegDeleteValueW(k.get(), wide(name).c_str()) == ERROR_SUCCESS;
}

// Removes the key together with its values and all subkeys. A key that does not exist gives false.
bool HkcuRegistry::removeKey(std::u16string_view key)
{
    const std::u16string path = native::normalizeKey(key);
    // An empty path would name HKCU itself.
    if (path.empty())
        return false;
    return RegDeleteTreeW(HKEY_CURRENT_USER, wide(path).c_str()) == ERROR_SUCCESS;
}

std::vector<std::u16string> HkcuRegistry::valueNames(std::u16string_view key) const
{
    std::vector<std::u16string> out;
    if (native::normalizeKey(key).empty())
        return out;
    Key k(key, KEY_QUERY_VALUE, false);
    if (!k)
        return out;
    DWORD count = 0;
    DWORD longest = 0;
    if (RegQueryInfoKeyW(k.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return out;
    // The longest name is reported without its NUL, hence one more.
    std::vector<wchar_t> buffer(longest + 1);
    for (DWORD i = 0; i < count; ++i) {
        // Set anew in each round, because the call replaces the capacity with the length of the
        // name it wrote.
        DWORD length = static_cast<DWORD>(buffer.size());
        // A value that cannot be read, perhaps because it was deleted meanwhile, is skipped, so
        // the list can be shorter than count.
        if (RegEnumValueW(k.get(), i, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            out.push_back(narrow16(std::wstring_view(buffer.data(), length)));
    }
    return out;
}

// Asks for type and size only and reads no data. An empty value of type REG_NONE also gives 0 and
// 0, just like a missing one.
RawValueInfo rawValueInfo(std::u16string_view key, std::u16string_view name)
{
    RawValueInfo info;
    Key k(key, KEY_QUERY_VALUE, false);
    if (!k)
        return info;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(k.get(), wide(name).c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        info.type = type;
        info.size = size;
    }
    return info;
}

} // namespace win32

#pragma once

// The per-user registry as the Qt-free programs and the Win32 backend see it: UTF-16 key
// paths relative to HKEY_CURRENT_USER, separated by backslashes, names matched without regard
// to case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native {

struct RegValue {
    enum class Type { String, DWord, QWord, Binary };

    Type type = Type::String;
    std::u16string text;             // String
    std::uint64_t number = 0;        // DWord, QWord
    std::vector<std::uint8_t> bytes; // Binary

    static RegValue string(std::u16string s) { RegValue v; v.text = std::move(s); return v; }
    static RegValue dword(std::uint32_t n) { RegValue v; v.type = Type::DWord; v.number = n; return v; }
    static RegValue qword(std::uint64_t n) { RegValue v; v.type = Type::QWord; v.number = n; return v; }
    static RegValue binary(std::vector<std::uint8_t> b) { RegValue v; v.type = Type::Binary; v.bytes = std::move(b); return v; }

    friend bool operator==(const RegValue&, const RegValue&) = default;
};

class RegistryStore {
public:
    virtual ~RegistryStore() = default;

    [[nodiscard]] virtual std::optional<RegValue> value(std::u16string_view key, std::u16string_view name) const = 0;
    virtual bool setValue(std::u16string_view key, std::u16string_view name, const RegValue& value) = 0;
    virtual bool removeValue(std::u16string_view key, std::u16string_view name) = 0;
    // The key with all its values and subkeys.
    virtual bool removeKey(std::u16string_view key) = 0;
    // In no promised order.
    [[nodiscard]] virtual std::vector<std::u16string> valueNames(std::u16string_view key) const = 0;

    // Nothing when the value is missing or of another kind.
    [[nodiscard]] std::optional<std::u16string> stringValue(std::u16string_view key, std::u16string_view name) const;
    [[nodiscard]] std::optional<std::uint32_t> dwordValue(std::u16string_view key, std::u16string_view name) const;
};

// "\\Control Panel\\\\Desktop\\" and "Control Panel/Desktop" -> "Control Panel\Desktop".
[[nodiscard]] std::u16string normalizeKey(std::u16string_view key);
// True when key is prefix itself or lies below it ("A\B\C" under "a\b", not "A\BC").
[[nodiscard]] bool keyIsUnder(std::u16string_view key, std::u16string_view prefix);

// A registry held in memory: the Linux tests' core and a stand-in wherever no system
// registry exists. The first spelling of a key or value name is kept.
class MemoryRegistryStore final : public RegistryStore {
public:
    [[nodiscard]] std::optional<RegValue> value(std::u16string_view key, std::u16string_view name) const override;
    bool setValue(std::u16string_view key, std::u16string_view name, const RegValue& value) override;
    bool removeValue(std::u16string_view key, std::u16string_view name) override;
    bool removeKey(std::u16string_view key) override;
    [[nodiscard]] std::vector<std::u16string> valueNames(std::u16string_view key) const override;

private:
    struct Entry { std::u16string name; RegValue value; };
    struct Key { std::u16string path; std::vector<Entry> values; };
    std::vector<Key> m_keys;

    [[nodiscard]] const Key* find(std::u16string_view key) const;
};

} // namespace native

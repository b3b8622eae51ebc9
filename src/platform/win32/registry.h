#pragma once

#include "platform/native/registrystore.h"

namespace win32 {

// HKEY_CURRENT_USER through the registry API.
class HkcuRegistry final : public native::RegistryStore {
public:
    [[nodiscard]] std::optional<native::RegValue> value(std::u16string_view key, std::u16string_view name) const override;
    bool setValue(std::u16string_view key, std::u16string_view name, const native::RegValue& value) override;
    bool removeValue(std::u16string_view key, std::u16string_view name) override;
    bool removeKey(std::u16string_view key) override;
    [[nodiscard]] std::vector<std::u16string> valueNames(std::u16string_view key) const override;
};

// The stored size in bytes of a value, and its registry type (REG_SZ = 1 ...); 0 and 0 when
// it is missing. For the tests that check what reaches the registry.
struct RawValueInfo { unsigned long type = 0; unsigned long size = 0; };
[[nodiscard]] RawValueInfo rawValueInfo(std::u16string_view key, std::u16string_view name);

} // namespace win32

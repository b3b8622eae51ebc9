#pragma once

#include "platform/native/cores.h"

namespace win32 {

// The per-user data protection (DPAPI): only this Windows user on this machine unseals.
class DpapiSecretCore final : public native::SecretCore {
public:
    std::optional<native::Bytes> seal(const native::Bytes& plain) override;
    std::optional<native::Bytes> unseal(const native::Bytes& sealed) override;
};

} // namespace win32

#pragma once

#include <QByteArray>
#include <optional>

namespace platform {

// Protects small secrets (the login token, the session id) for the current user, like the
// per-user data protection of Windows: only this user on this machine can unseal them.
class SecretProtector {
public:
    virtual ~SecretProtector() = default;
    // Nothing when protection is unavailable; callers then keep nothing rather than clear text.
    [[nodiscard]] virtual std::optional<QByteArray> seal(const QByteArray& plain) = 0;
    // Nothing for data that was not sealed by this user or was altered.
    [[nodiscard]] virtual std::optional<QByteArray> unseal(const QByteArray& sealed) = 0;
};

} // namespace platform

#pragma once

#include "platform/secretprotector.h"

#include <QString>

namespace platform::desktop {

// Seals with libsodium's crypto_secretbox (XSalsa20-Poly1305) under a random 32-byte key
// kept in a per-user file of mode 0600, created on first use. Sealed form: nonce || box.
class SodiumSecretProtector final : public SecretProtector {
public:
    // "<support>/secret.key"
    [[nodiscard]] static QString defaultKeyFile();
    explicit SodiumSecretProtector(QString keyFile = defaultKeyFile());
    ~SodiumSecretProtector() override;

    [[nodiscard]] std::optional<QByteArray> seal(const QByteArray& plain) override;
    [[nodiscard]] std::optional<QByteArray> unseal(const QByteArray& sealed) override;

private:
    bool loadKey(bool create);
    QString m_keyFile;
    QByteArray m_key;
};

} // namespace platform::desktop

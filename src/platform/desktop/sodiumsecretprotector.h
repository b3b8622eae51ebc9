#pragma once

#include "corekit/secretbox.h"
#include "platform/secretprotector.h"

#include <QString>

namespace platform::desktop {

// Seals with libsodium's crypto_secretbox under the per-user 0600 key file of
// corekit::SecretBox ("<support>/secret.key"), so values sealed here and by the settings
// store open with the same key. Sealed form: nonce || box.
class SodiumSecretProtector final : public SecretProtector {
public:
    [[nodiscard]] static QString defaultKeyFile() { return corekit::SecretBox::defaultKeyFile(); }
    explicit SodiumSecretProtector(QString keyFile = defaultKeyFile());

    [[nodiscard]] std::optional<QByteArray> seal(const QByteArray& plain) override;
    [[nodiscard]] std::optional<QByteArray> unseal(const QByteArray& sealed) override;

private:
    corekit::SecretBox m_box;
};

} // namespace platform::desktop

#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace corekit {

// Seals small secrets (login token, session id) for the current user with libsodium's
// crypto_secretbox under a 32-byte key kept in a file of mode 0600 (created on first use).
// The platform layer's secret protection reuses it on Linux.
class SecretBox {
public:
    // "<support>/secret.key"
    [[nodiscard]] static QString defaultKeyFile();

    explicit SecretBox(QString keyFile);

    // nonce || ciphertext, or nothing when no key can be had.
    [[nodiscard]] std::optional<QByteArray> seal(const QByteArray& plain);
    // The plain bytes, or nothing for a forged, damaged or foreign-key value.
    [[nodiscard]] std::optional<QByteArray> open(const QByteArray& sealed);

    // Text form used inside JSON files: "sealed:v1:" + base64(nonce || ciphertext).
    [[nodiscard]] std::optional<QString> sealText(const QString& plain);
    [[nodiscard]] std::optional<QString> openText(const QString& sealed);
    [[nodiscard]] static bool isSealedText(const QString& text);

    [[nodiscard]] QString keyFile() const { return m_keyFile; }
    // Why the last call failed (console diagnostics; never holds key or secret).
    [[nodiscard]] QString lastError() const { return m_error; }
    // A key file of the wrong size was kept aside as "<key file>.bad-<stamp>" and a new key
    // made: values sealed before can never open again.
    [[nodiscard]] bool replacedDamagedKey() const { return m_replacedDamaged; }

private:
    bool loadKey(bool create, int attempt = 0);
    bool createKey(int attempt);
    void keepDamagedKey(qint64 size);

    QString m_keyFile;
    QByteArray m_key;
    QString m_error;
    bool m_replacedDamaged = false;
};

} // namespace corekit

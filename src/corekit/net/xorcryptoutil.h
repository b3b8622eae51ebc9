#pragma once

#include <QByteArray>
#include <QString>

namespace corekit {

// Session key and frame scrambling of the flash socket. Stateless; each connection
// builds its own key from the server's first frame.
class XorCryptoUtil {
public:
    // decimal(int32 LE at offset 8) + "." + decimal(int32 LE at offset 4); "" under 12 bytes.
    [[nodiscard]] static QString generateKey(const QByteArray& firstFrame);
    // out[i] = in[i] ^ key[(key[0] + i) mod n]; scrambles and unscrambles alike.
    // Empty input or key gives an empty result.
    [[nodiscard]] static QByteArray decrypt(const QByteArray& bytes, const QString& key);
};

} // namespace corekit

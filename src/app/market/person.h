#pragma once

#include "corekit/net/bytebuffer.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace app {

// The market connection's key and the scrambler of its frames. The key is built from the
// server's handshake at run time and lives only as long as the connection.
class Person {
public:
    Person() = default;
    explicit Person(QString key) : m_key(std::move(key)) {}
    [[nodiscard]] const QString& key() const { return m_key; }

    // decimal(third uint32) "." decimal(second uint32) of the handshake; the first value is
    // not used, and a value the frame is too short for reads as -1.
    [[nodiscard]] static QString keyFromHandshake(const QByteArray& frame);

    // The same routine scrambles and unscrambles: byte i is combined with key character
    // (code of key[0] + i) mod length. None for an empty frame or key.
    [[nodiscard]] static std::optional<corekit::ByteBuffer> eab(const QByteArray& frame, const QString& key);

private:
    QString m_key;
};

} // namespace app

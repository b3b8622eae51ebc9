/*
 * Derives the connection's text key from a handshake frame and applies that key to frames.
 */
#include "app/market/person.h"

#include "corekit/net/xorcryptoutil.h"

namespace app {

QString Person::keyFromHandshake(const QByteArray& frame)
{
    corekit::ByteBuffer r(frame);
    (void)r.readUint32();
    const qint64 second = r.readUint32();
    const qint64 third = r.readUint32();
    // The third value comes first: a second of 7 and a third of 12 give "12.7".
    return QString::number(third) + QLatin1Char('.') + QString::number(second);
}

std::optional<corekit::ByteBuffer> Person::eab(const QByteArray& frame, const QString& key)
{
    if (frame.isEmpty() || key.isEmpty())
        return std::nullopt;
    return corekit::ByteBuffer(corekit::XorCryptoUtil::decrypt(frame, key));
}

} // namespace app

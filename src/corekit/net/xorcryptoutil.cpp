#include "corekit/net/xorcryptoutil.h"

#include <QtEndian>

namespace corekit {

QString XorCryptoUtil::generateKey(const QByteArray& firstFrame)
{
    if (firstFrame.size() < 12)
        return {};
    const auto* p = reinterpret_cast<const uchar*>(firstFrame.constData());
    const auto at4 = qFromLittleEndian<qint32>(p + 4);
    const auto at8 = qFromLittleEndian<qint32>(p + 8);
    return QString::number(at8) + QLatin1Char('.') + QString::number(at4);
}

QByteArray XorCryptoUtil::decrypt(const QByteArray& bytes, const QString& key)
{
    if (bytes.isEmpty() || key.isEmpty())
        return {};
    const qsizetype n = key.size();
    const qsizetype s = key.at(0).unicode();
    // The key is short and ASCII: index it as bytes, from raw pointers, so the loop checks
    // nothing per byte (a QByteArray's operator[] would check for sharing every time).
    char k[64];
    QByteArray longKey;
    char* kp = k;
    if (n > qsizetype(sizeof k)) {
        longKey.resize(n);
        kp = longKey.data();
    }
    for (qsizetype j = 0; j < n; ++j)
        kp[j] = char(key.at(j).unicode() & 0xff);
    QByteArray out(bytes.size(), Qt::Uninitialized);
    const char* in = bytes.constData();
    char* o = out.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    qsizetype ki = s % n;
    // Up to the end of the key's first turn, then whole turns of the key.
    for (; i < size && ki != 0; ++i) {
        o[i] = char(in[i] ^ kp[ki]);
        if (++ki == n)
            ki = 0;
    }
    for (; i + n <= size; i += n)
        for (qsizetype j = 0; j < n; ++j)
            o[i + j] = char(in[i + j] ^ kp[j]);
    for (qsizetype j = 0; i < size; ++i, ++j)
        o[i] = char(in[i] ^ kp[j]);
    return out;
}

} // namespace corekit

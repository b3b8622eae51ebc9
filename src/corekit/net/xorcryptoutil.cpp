#include "corekit/net/xorcryptoutil.h"

#include <QtEndian>

#include <cstring>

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
    // The key is short and ASCII: as bytes, repeated for eight more, so that eight bytes of
    // the frame are undone at a time from any place in the key.
    char k[64 + 8];
    QByteArray longKey;
    char* kp = k;
    if (n > 64) {
        longKey.resize(n + 8);
        kp = longKey.data();
    }
    const QChar* kc = key.constData();
    for (qsizetype j = 0; j < n; ++j)
        kp[j] = char(kc[j].unicode() & 0xff);
    for (qsizetype j = 0; j < 8; ++j) // the repeat: no division per key byte
        kp[n + j] = kp[j < n ? j : j % n];
    QByteArray out(bytes.size(), Qt::Uninitialized);
    const char* in = bytes.constData();
    char* o = out.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    qsizetype ki = s % n;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        quint64 mask;
        std::memcpy(&word, in + i, 8);
        std::memcpy(&mask, kp + ki, 8);
        word ^= mask;
        std::memcpy(o + i, &word, 8);
        ki += 8;
        while (ki >= n)
            ki -= n;
    }
    for (; i < size; ++i) {
        o[i] = char(in[i] ^ kp[ki]);
        if (++ki == n)
            ki = 0;
    }
    return out;
}

} // namespace corekit

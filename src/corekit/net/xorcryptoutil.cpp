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
    // The key is short and ASCII: index it as bytes once instead of per byte.
    QByteArray k(n, '\0');
    for (qsizetype j = 0; j < n; ++j)
        k[j] = char(key.at(j).unicode() & 0xff);
    QByteArray out(bytes.size(), Qt::Uninitialized);
    const char* in = bytes.constData();
    char* o = out.data();
    qsizetype ki = s % n;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        o[i] = char(in[i] ^ k[ki]);
        if (++ki == n)
            ki = 0;
    }
    return out;
}

} // namespace corekit

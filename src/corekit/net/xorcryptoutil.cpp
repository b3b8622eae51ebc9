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

namespace {
// The key as bytes (it is short and ASCII), repeated for sixteen more, so that sixteen bytes
// of a frame are undone at a time from any place in the key. The frames of a session share
// one key: its bytes are made when it changes, not for every frame.
const QByteArray& repeatedKeyBytes(const QString& key)
{
    thread_local QString lastKey;
    thread_local QByteArray bytes;
    if (lastKey.isSharedWith(key) || lastKey == key)
        return bytes;
    const qsizetype n = key.size();
    bytes.resize(n + 16);
    char* kp = bytes.data();
    const QChar* kc = key.constData();
    for (qsizetype j = 0; j < n; ++j)
        kp[j] = char(kc[j].unicode() & 0xff);
    for (qsizetype j = 0; j < 16; ++j) // the repeat: no division per key byte
        kp[n + j] = kp[j < n ? j : j % n];
    lastKey = key;
    return bytes;
}
} // namespace

QByteArray XorCryptoUtil::decrypt(const QByteArray& bytes, const QString& key)
{
    if (bytes.isEmpty() || key.isEmpty())
        return {};
    const qsizetype n = key.size();
    const char* kp = repeatedKeyBytes(key).constData();
    QByteArray out(bytes.size(), Qt::Uninitialized);
    const char* in = bytes.constData();
    char* o = out.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    qsizetype ki = key.at(0).unicode() % n;
    for (; i + 16 <= size; i += 16) {
        quint64 word[2];
        quint64 mask[2];
        std::memcpy(word, in + i, 16);
        std::memcpy(mask, kp + ki, 16);
        word[0] ^= mask[0];
        word[1] ^= mask[1];
        std::memcpy(o + i, word, 16);
        ki += 16;
        while (ki >= n)
            ki -= n;
    }
    if (size - i >= 8) {
        quint64 word;
        quint64 mask;
        std::memcpy(&word, in + i, 8);
        std::memcpy(&mask, kp + ki, 8);
        word ^= mask;
        std::memcpy(o + i, &word, 8);
        i += 8;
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

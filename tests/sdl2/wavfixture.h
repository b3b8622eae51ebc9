/*
 * Builds small silent WAV files in memory and reads or writes whole files for the sound tests.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace wavfixture {

// Appends the low bytes first, as RIFF requires: 0x1234 in two bytes becomes 34 12.
inline void le(QByteArray& b, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

// A PCM WAV file: optional chunks before "fmt ", then "fmt " and "data" with silence.
inline QByteArray pcm(quint32 rate, quint16 channels, quint16 bits, double seconds,
                      const QByteArray& before = {})
{
    const quint16 block = quint16(channels * bits / 8);
    // The frame count is cut to a whole number before multiplying: 22050 Hz mono 16-bit for 0.25 s
    // gives 5512 frames of 2 bytes, 11024 in all.
    const quint32 dataSize = quint32(rate * seconds) * block;
    QByteArray fmt;
    le(fmt, 1, 2);
    le(fmt, channels, 2);
    le(fmt, rate, 4);
    le(fmt, rate * block, 4);
    le(fmt, block, 2);
    le(fmt, bits, 2);
    QByteArray body = "WAVE" + before + "fmt ";
    le(body, quint32(fmt.size()), 4);
    body += fmt;
    body += "data";
    le(body, dataSize, 4);
    body += QByteArray(qsizetype(dataSize), '\0');
    QByteArray out = "RIFF";
    // Counts everything after this field, "WAVE" included.
    le(out, quint32(body.size()), 4);
    return out + body;
}

inline quint32 at32(const QByteArray& b, qsizetype at)
{
    quint32 v = 0;
    // The quint8 cast stops bytes above 0x7f from being sign-extended.
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(b[at + i])) << (8 * i);
    return v;
}

inline bool save(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray load(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace wavfixture

/*
 * Makes a WAV play faster or slower by scaling the sample rate in its header while the samples
 * stay untouched. The entry point checks for a WAV, finds the rate field by walking the RIFF
 * chunks, rewrites it in memory and saves the result beside the source. A source that needs no
 * change or cannot be read falls back to its own path; nullopt means the copy could not be saved.
 */
#include "sdl2/wavplaybackspeed.h"

#include "corekit/console.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

namespace sdl2 {
namespace {

quint32 readLe32(const QByteArray& b, qsizetype at)
{
    quint32 v = 0;
    // Going through quint8 keeps a byte of 0x80 or more from being sign-extended over the higher
    // bytes.
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(b[at + i])) << (8 * i);
    return v;
}

quint16 readLe16(const QByteArray& b, qsizetype at)
{
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

void writeLe32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

} // namespace

QString WavPlaybackSpeed::speedTag(double speed)
{
    return QString::number(speed, 'f', 2).replace(QLatin1Char('.'), QLatin1Char('_'));
}

bool WavPlaybackSpeed::isPcmWav(const QByteArray& bytes)
{
    return bytes.size() >= 44 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
}

qsizetype WavPlaybackSpeed::findSampleRateOffset(const QByteArray& bytes)
{
    const qint64 size = bytes.size();
    qint64 pos = 12;
    while (pos + 8 <= size) {
        const quint32 chunkSize = readLe32(bytes, pos + 4);
        // The rate follows the 8-byte chunk head, the 2-byte format code and the 2-byte channel
        // count; all four of its bytes must lie inside the data.
        if (bytes.mid(pos, 4) == "fmt ")
            return pos + 16 <= size ? qsizetype(pos + 12) : -1;
        // Chunks are padded to an even length, so a 5-byte chunk advances 8 + 5 + 1 = 14. The
        // 64-bit sum keeps a huge stated size from wrapping and sending the walk backwards.
        pos += 8 + qint64(chunkSize) + (chunkSize & 1);
    }
    return -1;
}

bool WavPlaybackSpeed::rewriteRate(QByteArray& bytes, double speed)
{
    const qsizetype at = findSampleRateOffset(bytes);
    if (at < 0)
        return false;
    // 44100 at speed 1.1 becomes 48510; with 4-byte blocks the byte rate below becomes 194040.
    const double scaled = std::round(double(readLe32(bytes, at)) * speed);
    const quint32 rate = quint32(std::clamp(scaled, 1.0, 2147483647.0));
    writeLe32(bytes, at, rate);
    // Byte rate follows the sample rate; the block size (channels x bytes per sample) after it.
    if (at + 8 <= bytes.size()) {
        const quint64 byteRate = quint64(rate) * readLe16(bytes, at + 8);
        writeLe32(bytes, at + 4, quint32(std::min<quint64>(byteRate, 0xffffffffULL)));
    }
    return true;
}

std::optional<QString> WavPlaybackSpeed::apply(const QString& path, double speed)
{
    if (speed == 1.0 || !QFile::exists(path))
        return path;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return path;
    // A RIFF header is enough to tell; only a WAV is read whole.
    if (!isPcmWav(source.peek(44)))
        return path;

    const QFileInfo info(path);
    const QString copy = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('_')
        + speedTag(speed) + QStringLiteral(".wav");
    if (QFile::exists(copy))
        return copy;

    // peek() left the read position at the start, so this still includes the header.
    QByteArray bytes = source.readAll();
    if (!rewriteRate(bytes, speed))
        return path;
    // Written whole or not at all, since an existing copy is reused as it is.
    QSaveFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        corekit::Console::warning(QStringLiteral("WavPlaybackSpeed: cannot write ") + copy);
        return std::nullopt;
    }
    return copy;
}

} // namespace sdl2

#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace sdl2 {

// Plays a PCM WAV file faster or slower (with the pitch) by writing a copy whose header
// states a changed sample rate: "<name>_<speed tag>.wav" next to the source.
class WavPlaybackSpeed {
public:
    // The path to play: the source itself for speed 1.0, a missing file or anything that is
    // not a WAV file with a "fmt " chunk; else the (reused or new) copy. Nothing when the
    // copy cannot be written.
    [[nodiscard]] static std::optional<QString> apply(const QString& path, double speed);

    // "1_10" for 1.1: two decimals, the point replaced by "_".
    [[nodiscard]] static QString speedTag(double speed);
    [[nodiscard]] static bool isPcmWav(const QByteArray& bytes);
    // Offset of the sample-rate field of the first "fmt " chunk, or -1.
    [[nodiscard]] static qsizetype findSampleRateOffset(const QByteArray& bytes);
    // The header rewrite itself, in place; false when there is no sample-rate field.
    static bool rewriteRate(QByteArray& bytes, double speed);
};

} // namespace sdl2

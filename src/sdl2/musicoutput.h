#pragma once

#include <QString>

namespace sdl2 {

// The one music channel the audio player plays through (the sound manager in the app, a
// fake in tests).
class MusicOutput {
public:
    virtual ~MusicOutput() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // Starts the file on the music channel, replacing what played; an empty path plays the
    // built-in music. A missing or undecodable file leaves the channel silent.
    virtual void playWarn(const QString& path) = 0;
    virtual void haltAndFreeCustomMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    [[nodiscard]] virtual bool isMusicPlaying() const = 0;
};

} // namespace sdl2

#pragma once

#include <QString>

namespace sdl2 {

// Opaque handles of the C libraries; only pointers to them are ever held.
struct SDL_RWops;
struct Mix_Chunk;
struct Mix_Music;

// The SDL2 and SDL2_mixer functions the app uses, opened at run time by library name and
// looked up by exported name, so neither library (nor its headers) is needed to build.
// Signatures follow the libraries' documented C declarations.
class SdlApi {
public:
    static constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";
    static constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

    // Mix_Init flags and the audio format of the output.
    static constexpr int kMixInitFlac = 0x1;
    static constexpr int kMixInitMp3 = 0x8;
    static constexpr int kMixInitOgg = 0x10;
    static constexpr unsigned short kAudioS16Lsb = 0x8010;

    SdlApi() = default;
    SdlApi(const SdlApi&) = delete;
    SdlApi& operator=(const SdlApi&) = delete;
    // The libraries stay loaded: the mixer's audio thread runs their code until exit.
    ~SdlApi() = default;

    // False with error() set when a library or one of the functions is missing.
    bool load(const QString& sdlLibrary = QString::fromLatin1(kSdlLibrary),
              const QString& mixerLibrary = QString::fromLatin1(kMixerLibrary));
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] QString error() const { return m_error; }

    // SDL2
    const char* (*SDL_GetError)() = nullptr;
    int (*SDL_GetNumAudioDevices)(int iscapture) = nullptr;
    const char* (*SDL_GetAudioDeviceName)(int index, int iscapture) = nullptr;
    SDL_RWops* (*SDL_RWFromMem)(void* mem, int size) = nullptr;
    // SDL2_mixer
    int (*Mix_Init)(int flags) = nullptr;
    int (*Mix_OpenAudio)(int frequency, unsigned short format, int channels, int chunksize) = nullptr;
    void (*Mix_CloseAudio)() = nullptr;
    Mix_Chunk* (*Mix_LoadWAV_RW)(SDL_RWops* src, int freesrc) = nullptr;
    void (*Mix_FreeChunk)(Mix_Chunk* chunk) = nullptr;
    int (*Mix_PlayChannelTimed)(int channel, Mix_Chunk* chunk, int loops, int ticks) = nullptr;
    int (*Mix_Playing)(int channel) = nullptr;
    Mix_Music* (*Mix_LoadMUS)(const char* file) = nullptr;
    Mix_Music* (*Mix_LoadMUS_RW)(SDL_RWops* src, int freesrc) = nullptr;
    void (*Mix_FreeMusic)(Mix_Music* music) = nullptr;
    int (*Mix_FadeInMusic)(Mix_Music* music, int loops, int ms) = nullptr;
    int (*Mix_HaltMusic)() = nullptr;
    void (*Mix_PauseMusic)() = nullptr;
    void (*Mix_ResumeMusic)() = nullptr;
    int (*Mix_PlayingMusic)() = nullptr;

    // The last SDL error text, or an empty text.
    [[nodiscard]] QString lastSdlError() const;

private:
    bool m_loaded = false;
    QString m_error;
};

} // namespace sdl2

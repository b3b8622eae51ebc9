/*
 * Plays a short effect on the mixer's channels and one piece of music on its separate music
 * channel. The constructor loads the libraries and opens the output; later calls first ask
 * isAvailable() and do nothing without sound. Built-in sounds are read through the asset loader,
 * opened from memory and kept, while a custom file is held only until the next halt or custom
 * file.
 */
#include "sdl2/soundmgr.h"

#include "corekit/console.h"

#include <QDebug>
#include <QFile>

namespace sdl2 {

SoundMgr& SoundMgr::instance()
{
    // Created on first use, which is when the audio device is opened.
    static SoundMgr mgr;
    return mgr;
}

SoundMgr::AssetLoader SoundMgr::resourceAssets()
{
    return [](const QString& name) {
        QFile f(QStringLiteral(":/assets/sound/%1.ogg").arg(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
}

// When loading fails the function pointers cannot be relied on, so the constructor stops before
// calling any of them.
SoundMgr::SoundMgr(const QString& sdlLibrary, const QString& mixerLibrary, AssetLoader assets)
    : m_assets(std::move(assets))
{
    if (!m_api.load(sdlLibrary, mixerLibrary)) {
        corekit::Console::warning(QStringLiteral("SoundMgr: sound disabled, SDL not loaded: ") + m_api.error());
        return;
    }
    m_api.Mix_Init(SdlApi::kMixInitOgg | SdlApi::kMixInitMp3 | SdlApi::kMixInitFlac);
    // A chunk of 1024 sample frames at 22050 Hz is about 46 ms of sound.
    m_audioOpen = m_api.Mix_OpenAudio(22050, SdlApi::kAudioS16Lsb, 2, 1024) == 0;
    if (!m_audioOpen)
        corekit::Console::warning(QStringLiteral("SoundMgr: no audio output: ") + m_api.lastSdlError());
    // A negative count, SDL's answer when it cannot tell, simply skips the loop.
    const int count = m_api.SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = m_api.SDL_GetAudioDeviceName(i, 0);
        // A nameless device still gets an entry, so list positions match SDL's device indexes.
        m_devices.append({name ? QString::fromUtf8(name) : QString()});
    }
}

SoundMgr::~SoundMgr()
{
    if (!isAvailable())
        return;
    // Playback stops first, then music and chunks are freed, and the device is closed last. The
    // asset buffers are members and outlive this body, so music opened from them never loses its
    // bytes early.
    m_api.Mix_HaltMusic();
    if (m_customMusic)
        m_api.Mix_FreeMusic(m_customMusic);
    for (auto& [name, music] : m_music) {
        if (music)
            m_api.Mix_FreeMusic(music);
    }
    for (auto& [name, chunk] : m_chunks) {
        if (chunk)
            m_api.Mix_FreeChunk(chunk);
    }
    if (m_audioOpen)
        m_api.Mix_CloseAudio();
}

// SDL_RWFromMem does not copy, so the bytes must stay in m_buffers as long as music reads from
// them. The key's prefix keeps effect and music buffers apart. Calling again with the same key
// replaces the bytes.
QByteArray& SoundMgr::assetBuffer(const QString& key, const QString& name)
{
    ++m_assetLoads;
    QByteArray& buffer = m_buffers[key];
    buffer = m_assets ? m_assets(name) : QByteArray();
    return buffer;
}

void SoundMgr::playEffect()
{
    if (!isAvailable())
        return;
    const QString name = QString::fromLatin1(kChimeName);
    Mix_Chunk* chunk = m_chunks[name];
    // A failed load is stored as null and so tried again at the next call.
    if (!chunk) {
        QByteArray& buffer = assetBuffer(QStringLiteral("chunk:") + name, name);
        if (!buffer.isEmpty()) {
            SDL_RWops* rw = m_api.SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
            // The 1 has the mixer close the stream itself once the chunk is decoded.
            chunk = rw ? m_api.Mix_LoadWAV_RW(rw, 1) : nullptr;
        }
        m_chunks[name] = chunk;
        if (!chunk) {
            corekit::Console::info(QStringLiteral("无法加载音效(Chunk): ") + name);
            return;
        }
    }
    // Takes the first free channel, plays once (0 repeats) and sets no time limit. It fails when
    // all channels are busy.
    if (m_api.Mix_PlayChannelTimed(-1, chunk, 0, -1) < 0)
        corekit::Console::info(QStringLiteral("播放音效(Chunk)失败: ") + m_api.lastSdlError());
}

void SoundMgr::playWarn(const QString& path)
{
    if (!isAvailable())
        return;
    if (!path.isEmpty()) {
        if (!QFile::exists(path)) {
            corekit::Console::info(QStringLiteral("音效文件不存在: ") + path);
            return;
        }
        // Frees the previous custom music before m_customMusic is overwritten below.
        haltAndFreeCustomMusic();
        Mix_Music* music = m_api.Mix_LoadMUS(path.toUtf8().constData());
        if (!music) {
            corekit::Console::info(QStringLiteral("无法加载音效: ") + path);
            return;
        }
        m_customMusic = music;
        // For music, 1 means played once, unlike the repeat count used for effects; a fade of 0 ms
        // starts at full volume.
        m_api.Mix_FadeInMusic(music, 1, 0);
        return;
    }
    // The built-in music: opened once from memory and kept for the process.
    auto it = m_music.find(path);
    if (it == m_music.end()) {
        QByteArray& buffer = assetBuffer(QStringLiteral("music:"), path);
        Mix_Music* music = nullptr;
        if (!buffer.isEmpty()) {
            SDL_RWops* rw = m_api.SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
            music = rw ? m_api.Mix_LoadMUS_RW(rw, 0) : nullptr;
        }
        // A failure is stored too, so unlike the effect, the built-in music is not tried again.
        it = m_music.emplace(path, music).first;
    }
    if (!it->second) {
        corekit::Console::info(QStringLiteral("无法加载音效: ") + path);
        return;
    }
    m_api.Mix_FadeInMusic(it->second, 1, 0);
}

void SoundMgr::haltAndFreeCustomMusic()
{
    if (!isAvailable())
        return;
    // Halts built-in music as well, but frees only the custom one. The pointer is cleared so that
    // it cannot be freed twice.
    m_api.Mix_HaltMusic();
    if (m_customMusic) {
        m_api.Mix_FreeMusic(m_customMusic);
        m_customMusic = nullptr;
    }
}

void SoundMgr::pauseMusic()
{
    if (isAvailable())
        m_api.Mix_PauseMusic();
}

void SoundMgr::resumeMusic()
{
    if (isAvailable())
        m_api.Mix_ResumeMusic();
}

// Paused music still counts as playing.
bool SoundMgr::isMusicPlaying() const { return isAvailable() && m_api.Mix_PlayingMusic() != 0; }

// -1 asks for the number of busy effect channels; music is not included.
int SoundMgr::playingChannels() const { return isAvailable() ? m_api.Mix_Playing(-1) : 0; }

} // namespace sdl2

#pragma once

#include "sdl2/musicoutput.h"
#include "sdl2/sdlapi.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <map>

namespace sdl2 {

// The app's only access to the sound card: one audio output opened through SDL2_mixer,
// short effects from built-in assets on free mixer channels, and one music channel.
// Without the SDL libraries it logs once and plays nothing.
class SoundMgr final : public MusicOutput {
public:
    struct Device {
        QString name;
    };
    // Bytes of the built-in asset "assets/sound/<name>.ogg"; empty when there is none.
    using AssetLoader = std::function<QByteArray(const QString& name)>;

    static SoundMgr& instance();

    explicit SoundMgr(const QString& sdlLibrary = QString::fromLatin1(SdlApi::kSdlLibrary),
                      const QString& mixerLibrary = QString::fromLatin1(SdlApi::kMixerLibrary),
                      AssetLoader assets = resourceAssets());
    ~SoundMgr() override;
    SoundMgr(const SoundMgr&) = delete;
    SoundMgr& operator=(const SoundMgr&) = delete;

    // The chime "4" once; its chunk is decoded on first use and kept.
    void playEffect();

    [[nodiscard]] bool isAvailable() const override { return m_api.isLoaded(); }
    [[nodiscard]] QString unavailableReason() const override { return m_api.error(); }
    void playWarn(const QString& path) override;
    void haltAndFreeCustomMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    [[nodiscard]] bool isMusicPlaying() const override;

    [[nodiscard]] QList<Device> devices() const { return m_devices; }
    // Mixer channels sounding now (effects, not music).
    [[nodiscard]] int playingChannels() const;
    // How often a built-in asset was decoded (the chime once per process).
    [[nodiscard]] int assetLoads() const { return m_assetLoads; }

    // Reads ":/assets/sound/<name>.ogg" from the app's embedded assets.
    [[nodiscard]] static AssetLoader resourceAssets();
    static constexpr auto kChimeName = "4";

private:
    SdlApi m_api;
    AssetLoader m_assets;
    QList<Device> m_devices;
    std::map<QString, Mix_Chunk*> m_chunks;
    std::map<QString, Mix_Music*> m_music;
    // The native copies the decoders read from; SDL keeps pointers into the music ones.
    std::map<QString, QByteArray> m_buffers;
    Mix_Music* m_customMusic = nullptr;
    int m_assetLoads = 0;
    bool m_audioOpen = false;

    QByteArray& assetBuffer(const QString& key, const QString& name);
};

} // namespace sdl2

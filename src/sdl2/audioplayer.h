#pragma once

#include "sdl2/audiocache.h"
#include "sdl2/musicoutput.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace sdl2 {

enum class AudioPlayerStatus { idle, playing, paused, stopped, error };

struct AudioItem {
    QString address; // a local path or an http(s) address
    QString id;
};

// Plays one item at a time on the sound manager's music channel: downloads remote items
// into the audio cache, applies a speed other than 1 through a WAV copy, and reports when
// an item ends (50 ms after the channel falls silent) or fails (at once), so that a queue
// of items can move on.
class DesktopAudioPlayerBackend : public QObject {
    Q_OBJECT
public:
    using OutputProvider = std::function<MusicOutput*()>;
    // Without a provider the sound manager is used.
    explicit DesktopAudioPlayerBackend(OutputProvider output = {}, QObject* parent = nullptr);
    ~DesktopAudioPlayerBackend() override;

    void initialize();
    void play(const QString& address, const QString& id = {});
    void pause();
    void resume();
    void stop();
    void setPlaybackSpeed(double speed);

    [[nodiscard]] AudioPlayerStatus status() const { return m_status; }
    [[nodiscard]] double speed() const { return m_speed; }
    [[nodiscard]] bool isInitialized() const { return m_initialized; }
    [[nodiscard]] std::optional<AudioItem> currentItem() const { return m_current; }
    [[nodiscard]] AudioCache& cache() { return m_cache; }

    std::function<void()> onStatusChanged;
    std::function<void(const QString& id, const QString& address)> onAudioCompleted;

    static constexpr int kPollMs = 200;
    static constexpr int kCompletionDelayMs = 50;
    static constexpr double kMinSpeed = 0.1;
    static constexpr double kMaxSpeed = 3.0;

private:
    OutputProvider m_provider;
    MusicOutput* m_output = nullptr;
    AudioCache m_cache;
    QTimer m_poll;
    AudioPlayerStatus m_status = AudioPlayerStatus::idle;
    double m_speed = 1.0;
    bool m_initialized = false;
    std::optional<AudioItem> m_current;
    quint64 m_generation = 0;

    void setStatus(AudioPlayerStatus s);
    void startPlayback(quint64 generation, const QString& path);
    void fail(const QString& error);
    void pollTick();
    void notifyAudioCompleted(const std::optional<AudioItem>& item);
};

// The voice broadcast's player: a thin front of the backend.
class AudioPlayerManager {
public:
    explicit AudioPlayerManager(DesktopAudioPlayerBackend::OutputProvider output = {});

    void initialize() { m_backend->initialize(); }
    void play(const QString& address, const QString& id = {}) { m_backend->play(address, id); }
    void pause() { m_backend->pause(); }
    void resume() { m_backend->resume(); }
    void stop() { m_backend->stop(); }
    void setPlaybackSpeed(double speed) { m_backend->setPlaybackSpeed(speed); }

    [[nodiscard]] AudioPlayerStatus status() const { return m_backend->status(); }
    [[nodiscard]] bool isPlaying() const { return status() == AudioPlayerStatus::playing; }
    [[nodiscard]] bool isPaused() const { return status() == AudioPlayerStatus::paused; }

    void onStatusChanged(std::function<void()> fn) { m_backend->onStatusChanged = std::move(fn); }
    void onAudioCompleted(std::function<void(const QString& id, const QString& address)> fn)
    {
        m_backend->onAudioCompleted = std::move(fn);
    }
    [[nodiscard]] DesktopAudioPlayerBackend& backend() { return *m_backend; }

private:
    const std::unique_ptr<DesktopAudioPlayerBackend> m_backend;
};

} // namespace sdl2

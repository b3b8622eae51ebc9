/*
 * Drives one music channel as a small state machine. play() clears the channel, gets a local file
 * (through the cache for remote addresses), and startPlayback() applies the speed and starts a
 * poll timer. The poll notices when the channel falls silent and reports the item as completed;
 * failures report completion as well. Each play() on a working output and each stop() raises
 * m_generation, and work begun under an older number is dropped when it returns.
 */
#include "sdl2/audioplayer.h"

#include "corekit/console.h"
#include "sdl2/soundmgr.h"
#include "sdl2/wavplaybackspeed.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

namespace sdl2 {

DesktopAudioPlayerBackend::DesktopAudioPlayerBackend(OutputProvider output, QObject* parent)
    : QObject(parent), m_provider(std::move(output)), m_cache(this)
{
    // The default is a function, not the instance itself, so the sound manager is first created in
    // initialize() and building a backend opens no audio device.
    if (!m_provider)
        m_provider = [] { return &SoundMgr::instance(); };
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &DesktopAudioPlayerBackend::pollTick);
}

DesktopAudioPlayerBackend::~DesktopAudioPlayerBackend() = default;

void DesktopAudioPlayerBackend::setStatus(AudioPlayerStatus s)
{
    // The status is stored before the callback runs, so the callback can read it. It fires on
    // every call, even when the value is unchanged.
    m_status = s;
    if (onStatusChanged)
        onStatusChanged();
}

void DesktopAudioPlayerBackend::initialize()
{
    // Only success is remembered: after a failure, the next play() tries again.
    if (m_initialized)
        return;
    MusicOutput* output = m_provider();
    if (!output || !output->isAvailable()) {
        corekit::Console::info(QStringLiteral("DesktopAudioPlayerBackend 初始化失败: ")
                               + (output ? output->unavailableReason() : QStringLiteral("no sound manager")));
        setStatus(AudioPlayerStatus::error);
        return;
    }
    m_output = output;
    corekit::Console::info(QStringLiteral("DesktopAudioPlayerBackend: Windows 使用 SDL 播放（兼容 Win7）"));
    corekit::Console::info(QStringLiteral("DesktopAudioPlayerBackend 初始化成功"));
    m_initialized = true;
}

void DesktopAudioPlayerBackend::play(const QString& address, const QString& id)
{
    const AudioItem item{address, id};
    if (!m_initialized)
        initialize();
    if (!m_initialized) {
        // Without sound the item still counts as done, so the owner's queue goes on.
        m_current = item;
        notifyAudioCompleted(m_current);
        return;
    }
    // Taken before anything else changes, so a download still running for an earlier item no
    // longer matches when it finishes.
    const quint64 generation = ++m_generation;

    m_output->haltAndFreeCustomMusic();
    m_poll.stop();
    // The status stays stopped while a remote item downloads; startPlayback() sets it to playing.
    setStatus(AudioPlayerStatus::stopped);
    m_current = item;

    if (!AudioCache::isRemote(address)) {
        startPlayback(generation, address);
        return;
    }
    m_cache.fetch(address, [this, generation](const QString& path, const QString& error) {
        if (generation != m_generation)
            return; // a later play won
        if (path.isEmpty()) {
            fail(error);
            return;
        }
        startPlayback(generation, path);
    });
}

void DesktopAudioPlayerBackend::startPlayback(quint64 generation, const QString& path)
{
    // Gives the file to play, which may be a copy made for the speed, or nothing when it cannot be
    // prepared.
    const auto playable = WavPlaybackSpeed::apply(path, m_speed);
    if (generation != m_generation)
        return;
    if (!playable) {
        fail(QStringLiteral("cannot prepare %1 at speed %2").arg(path).arg(m_speed));
        return;
    }
    // playWarn() returns no result. If the file cannot be decoded the channel stays silent, and
    // the first poll, 200 ms later, ends the item like a finished one, so a queue does not hang.
    setStatus(AudioPlayerStatus::playing);
    m_output->playWarn(*playable);
    m_poll.start();
    corekit::Console::info(QStringLiteral("播放音频(SDL2):  ") + *playable + QLatin1Char(' ') + QString::number(m_speed));
}

void DesktopAudioPlayerBackend::fail(const QString& error)
{
    corekit::Console::info(QStringLiteral("播放失败: ") + error);
    setStatus(AudioPlayerStatus::error);
    // Status first, completion second: a completion handler that starts the next item then has its
    // new status left in place.
    notifyAudioCompleted(m_current);
}

void DesktopAudioPlayerBackend::pollTick()
{
    // A paused item must not count as ended, so the poll keeps ticking through a pause but acts
    // only while the status is playing.
    if (m_status != AudioPlayerStatus::playing || !m_output || m_output->isMusicPlaying())
        return;
    setStatus(AudioPlayerStatus::idle);
    m_poll.stop();
    // The item that ended, even if another one starts within the delay.
    const std::optional<AudioItem> ended = m_current;
    QTimer::singleShot(kCompletionDelayMs, this, [this, ended] { notifyAudioCompleted(ended); });
}

void DesktopAudioPlayerBackend::notifyAudioCompleted(const std::optional<AudioItem>& item)
{
    if (item && onAudioCompleted)
        onAudioCompleted(item->id, item->address);
}

void DesktopAudioPlayerBackend::pause()
{
    if (!m_output)
        return;
    m_output->pauseMusic();
    setStatus(AudioPlayerStatus::paused);
}

void DesktopAudioPlayerBackend::resume()
{
    if (!m_output)
        return;
    m_output->resumeMusic();
    setStatus(AudioPlayerStatus::playing);
}

// Reports no completion for the item it cuts off, and m_current keeps its value.
void DesktopAudioPlayerBackend::stop()
{
    setStatus(AudioPlayerStatus::stopped);
    m_poll.stop();
    ++m_generation; // a download still running must not start playing afterwards
    if (m_output)
        m_output->haltAndFreeCustomMusic();
}

void DesktopAudioPlayerBackend::setPlaybackSpeed(double speed)
{
    if (!std::isfinite(speed))
        return; // a rate of NaN would write garbage into the WAV copy
    // A speed of 5 becomes 3.0 and 0 becomes 0.1.
    m_speed = std::clamp(speed, kMinSpeed, kMaxSpeed);
    corekit::Console::info(QStringLiteral("SDL 播放速度已记录: ") + QString::number(m_speed)
                           + QStringLiteral("x（下次播放生效）"));
    // The speed is applied when the file is prepared, so a playing item is started again from its
    // beginning. A paused one keeps its old speed until the next play().
    if (m_status == AudioPlayerStatus::playing && m_current)
        play(m_current->address, m_current->id);
}

AudioPlayerManager::AudioPlayerManager(DesktopAudioPlayerBackend::OutputProvider output)
    : m_backend(std::make_unique<DesktopAudioPlayerBackend>(std::move(output)))
{
}

} // namespace sdl2

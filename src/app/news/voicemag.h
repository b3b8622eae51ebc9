#pragma once

#include "app/news/newscategory.h"
#include "app/news/voicemodels.h"
#include "sdl2/audioplayer.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

namespace app {

// Reads flash items aloud: realtime voices (message 1006) and the main category's history,
// in arrival order (old-to-new) or newest first with realtime voices put ahead (new-to-old),
// on a player of its own.
class VoiceMag : public QObject {
    Q_OBJECT
public:
    static constexpr int kNextDelayMs = 100;
    static constexpr int kIdleCheckMs = 200;
    static inline const QString kFinishedId = QStringLiteral("-1000");

    static VoiceMag& instance();
    // Tests hand in the music output; without one the sound manager plays.
    explicit VoiceMag(sdl2::DesktopAudioPlayerBackend::OutputProvider output = {}, QObject* parent = nullptr);

    [[nodiscard]] static bool isOldToNewOrder();
    [[nodiscard]] static bool isNewToOldOrder() { return !isOldToNewOrder(); }
    [[nodiscard]] static QString getSpeakerRole();

    // The text of message 1006. A text that is not a JSON object throws.
    void parseServerVoiceData(const QString& text);
    // History bootstrap after a category's history was merged.
    void tryPlayLatestHistoryVoice(const NewsCategoryPtr& category);
    void cleanVoice();
    void onEditionSwitchedToNormal();
    void onBroadcastOrderChanged();

    void pausePlayback();
    void resumeCurrentPlayback();
    [[nodiscard]] bool isPlayingShown() const { return m_isPlaying; }

    [[nodiscard]] const QList<ServerVoiceModel>& playQueue() const { return m_playQueue; }
    [[nodiscard]] const QList<ServerVoiceModel>& historyQueue() const { return m_historyQueue; }
    [[nodiscard]] const QList<ServerVoiceModel>& insertQueue() const { return m_insertQueue; }
    [[nodiscard]] const QString& bootstrapVoiceId() const { return m_bootstrapVoiceId; }
    [[nodiscard]] sdl2::AudioPlayerManager& player() { return m_player; }
    QString strCurPlayVoiceId;

signals:
    void playingShownChanged(bool playing);

private:
    [[nodiscard]] static bool isVoiceBroadcastEnabled();
    [[nodiscard]] static bool passesImportantFilter(const NewsModel* item);
    [[nodiscard]] static int contentSetting();
    [[nodiscard]] bool isVoiceInQueue(const QString& id) const;
    [[nodiscard]] QList<NewsModelPtr> candidates(const NewsCategoryPtr& category) const;
    void enqueueVoiceOldToNew(const ServerVoiceModel& voice);
    void enqueueRealtimeNewToOld(const ServerVoiceModel& voice);
    void tryBootstrapHistoryNewToOld(const NewsCategoryPtr& category);
    void tryBootstrapHistoryOldToNew(const NewsCategoryPtr& category);
    void setPlayingShown(bool v);

    // The playback loop.
    void playNextVoice();
    void playBoundSegment();
    void onVoiceCompleted();
    void dequeueCurrentVoiceAndContinue();
    void delayPlayNext();
    void scheduleNextNewToOld();
    void startNewToOldPlaybackIfIdle();
    void finishAllPlayback();
    void handleAudioStatusChange();

    sdl2::AudioPlayerManager m_player;
    QList<ServerVoiceModel> m_playQueue;
    QStringList m_segmentUrls;
    bool m_isProcessingQueue = false;
    QList<ServerVoiceModel> m_historyQueue;
    QList<ServerVoiceModel> m_insertQueue;
    QSet<QString> m_playedIds;
    bool m_historyBroadcastActive = false;
    bool m_newToOldBootstrapped = false;
    bool m_oldToNewBootstrapped = false;
    QString m_bootstrapVoiceId;
    bool m_isPlaying = false;
};

} // namespace app

#pragma once

#include "app/news/newscategory.h"
#include "app/news/voicemodels.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

namespace app {

// Reads flash items aloud: the queues of realtime and history voices.
class VoiceMag : public QObject {
    Q_OBJECT
public:
    static VoiceMag& instance();

    [[nodiscard]] static bool isOldToNewOrder();
    [[nodiscard]] static bool isNewToOldOrder() { return !isOldToNewOrder(); }
    [[nodiscard]] QString getSpeakerRole() const;

    // History bootstrap after a category's history was merged.
    void tryPlayLatestHistoryVoice(const NewsCategoryPtr& category);
    void cleanVoice();
    void onEditionSwitchedToNormal();

    [[nodiscard]] const QList<ServerVoiceModel>& playQueue() const { return m_playQueue; }
    [[nodiscard]] const QList<ServerVoiceModel>& historyQueue() const { return m_historyQueue; }
    [[nodiscard]] const QList<ServerVoiceModel>& insertQueue() const { return m_insertQueue; }
    QString strCurPlayVoiceId;

protected:
    QList<ServerVoiceModel> m_playQueue;
    QStringList m_segmentUrls;
    QList<ServerVoiceModel> m_historyQueue;
    QList<ServerVoiceModel> m_insertQueue;
    QSet<QString> m_playedIds;
    bool m_historyBroadcastActive = false;
    bool m_newToOldBootstrapped = false;
    bool m_oldToNewBootstrapped = false;
    QString m_bootstrapVoiceId;
};

} // namespace app

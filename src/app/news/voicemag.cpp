#include "app/news/voicemag.h"

#include "app/news/newscaches.h"
#include "app/news/newscategory.h"
#include "app/news/newsmodel.h"
#include "corekit/localstorageutil.h"

namespace app {

VoiceMag& VoiceMag::instance()
{
    static VoiceMag s;
    return s;
}

bool VoiceMag::isOldToNewOrder()
{
    return corekit::LocalStorageUtil::getInt(QStringLiteral("voiceBroadcastOrder")).value_or(0) == 0;
}

QString VoiceMag::getSpeakerRole() const
{
    const QList<VoiceBroadcastModel>& speakers = VoiceBroadcastModel::catalogue();
    if (speakers.isEmpty())
        return {};
    qint64 i = corekit::LocalStorageUtil::getInt(QStringLiteral("voiceType")).value_or(0);
    if (i < 0 || i >= speakers.size())
        i = 0;
    return speakers[int(i)].role;
}

void VoiceMag::tryPlayLatestHistoryVoice(const NewsCategoryPtr&) {}

void VoiceMag::cleanVoice()
{
    m_playQueue.clear();
    m_segmentUrls.clear();
    m_historyQueue.clear();
    m_insertQueue.clear();
    m_playedIds.clear();
    m_historyBroadcastActive = false;
    m_newToOldBootstrapped = false;
    m_oldToNewBootstrapped = false;
    m_bootstrapVoiceId.clear();
    strCurPlayVoiceId.clear();
}

void VoiceMag::onEditionSwitchedToNormal()
{
    auto plusOnly = [](const ServerVoiceModel& v) {
        const NewsModelPtr m = NewsModelCache::instance().lookup(v.id);
        return m && m->isPlusExclusive();
    };
    m_playQueue.removeIf(plusOnly);
    m_historyQueue.removeIf(plusOnly);
    m_insertQueue.removeIf(plusOnly);
}

} // namespace app

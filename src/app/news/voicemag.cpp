/*
 * Reads news items aloud one at a time, in one of two orders. The player is fed from m_playQueue,
 * whose head is the voice being read and stays there until its last segment ends. In new-to-old
 * order, m_insertQueue (fresh messages) and m_historyQueue (items already listed) supply that
 * queue. playNextVoice starts the head, onVoiceCompleted steps through its segments, and
 * dequeueCurrentVoiceAndContinue drops it and schedules the next by timer. The queues and
 * bootstrap flags belong to one order, so cleanVoice has to run when the order changes.
 */
#include "app/news/voicemag.h"

#include "app/core/session.h"
#include "app/news/flashvisibility.h"
#include "app/news/newscaches.h"
#include "corekit/jsonfields.h"
#include "app/news/newsmag.h"
#include "app/news/newsmodel.h"
#include "app/news/newssupport.h"
#include "app/news/plusedition.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"

#include <QTimer>
#include <algorithm>

namespace app {

using corekit::LogUtils;
using sdl2::AudioPlayerStatus;

namespace {
using newssupport::setting;
// The callers set strCurPlayVoiceId first, so a listener that reads it back gets the new value.
void postVoicePlay() { corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strVoicePlay); }
} // namespace

VoiceMag& VoiceMag::instance()
{
    static VoiceMag s;
    return s;
}

VoiceMag::VoiceMag(sdl2::DesktopAudioPlayerBackend::OutputProvider output, QObject* parent)
    : QObject(parent), m_player(std::move(output))
{
    m_player.initialize();
    // The two texts are ignored: the voice that ended is taken to be the head of m_playQueue.
    m_player.onAudioCompleted([this](const QString&, const QString&) { onVoiceCompleted(); });
    m_player.onStatusChanged([this] { handleAudioStatusChange(); });
}

bool VoiceMag::isVoiceBroadcastEnabled() { return !Session::current().token().isEmpty() && setting("voiceBroadcast"); }

bool VoiceMag::isOldToNewOrder()
{
    return corekit::LocalStorageUtil::getInt(QStringLiteral("voiceBroadcastOrder")).value_or(0) == 0;
}

int VoiceMag::contentSetting()
{
    return int(corekit::LocalStorageUtil::getInt(QStringLiteral("voiceBroadcastContent")).value_or(0));
}

QString VoiceMag::getSpeakerRole()
{
    const QList<VoiceBroadcastModel> speakers = VoiceBroadcastModel::catalogue();
    if (speakers.isEmpty())
        return {};
    qint64 i = corekit::LocalStorageUtil::getInt(QStringLiteral("voiceType")).value_or(0);
    // A stored index outside the catalogue falls back to the first speaker: with 4 speakers, both
    // 4 and -1 give 0.
    if (i < 0 || i >= speakers.size())
        i = 0;
    return speakers[int(i)].role;
}

bool VoiceMag::passesImportantFilter(const NewsModel* item)
{
    if (!FlashVisibilityPolicy::shouldEnqueueVoice(item))
        return false;
    // False while the main window is hidden to the tray with background reading off: nothing
    // is read then. Only-important holds whenever reading is allowed.
    if (!setting("appVoicePlay"))
        return false;
    // One default for the queue and the panel: absent means off.
    if (!setting("voiceImportantOnly"))
        return true;
    if (!item)
        return false;
    // Either mark is enough: three stars with importance 0 passes, two stars with importance 0
    // does not.
    if (item->calendarMol && item->calendarMol->iStarNum >= 3)
        return true;
    return item->important >= 1;
}

// An empty id counts as queued, which keeps a voice without an id out of the queues that check
// here.
bool VoiceMag::isVoiceInQueue(const QString& id) const
{
    auto has = [&id](const QList<ServerVoiceModel>& l) {
        return std::any_of(l.begin(), l.end(), [&id](const ServerVoiceModel& v) { return v.id == id; });
    };
    return id.isEmpty() || id == strCurPlayVoiceId || has(m_insertQueue) || has(m_historyQueue) || m_playedIds.contains(id)
        || has(m_playQueue);
}

void VoiceMag::parseServerVoiceData(const QString& text)
{
    // A message that arrives while reading is off or nobody is signed in also clears what was
    // queued before.
    if (!isVoiceBroadcastEnabled()) {
        cleanVoice();
        return;
    }
    if (text.isEmpty())
        return;
    const ordered_json j = corekit::parseJson(text.toUtf8(), corekit::JsonLimits::network());
    if (j.is_discarded() || !j.is_object())
        throw corekit::jsonfield::FormatError("voice message is not a JSON object");
    LogUtils::i(QStringLiteral("语音播报socket数据: ") + QString::fromUtf8(corekit::dumpJson(j)));
    const ServerVoiceModel voice = ServerVoiceModel::fromJson(j);
    if (voice.skip) {
        LogUtils::i(QStringLiteral("语音 skip=true，跳过: ") + voice.id);
        return;
    }
    // The visibility and importance checks need the news item, so a voice whose item is not cached
    // is dropped, not kept for later.
    const NewsModelPtr item = NewsModelCache::instance().lookup(voice.id);
    if (!item) {
        LogUtils::i(QStringLiteral("语音不匹配，跳过播放"));
        return;
    }
    if (!FlashVisibilityPolicy::shouldEnqueueVoice(item.get()) || !passesImportantFilter(item.get()))
        return;
    // This item was already in the list when reading began, so a message for it is not read.
    if (isOldToNewOrder() && m_oldToNewBootstrapped && voice.id == m_bootstrapVoiceId)
        return;
    if (isNewToOldOrder())
        enqueueRealtimeNewToOld(voice);
    else
        enqueueVoiceOldToNew(voice);
}

void VoiceMag::enqueueVoiceOldToNew(const ServerVoiceModel& voice)
{
    if (isVoiceInQueue(voice.id))
        return;
    m_playQueue.append(voice);
    // While a voice plays or is paused, or playNextVoice is running, appending is enough: the end
    // of the current voice leads on to the next.
    const AudioPlayerStatus s = m_player.status();
    if (s == AudioPlayerStatus::playing || s == AudioPlayerStatus::paused || m_isProcessingQueue)
        return;
    playNextVoice();
}

void VoiceMag::enqueueRealtimeNewToOld(const ServerVoiceModel& voice)
{
    if (voice.id == strCurPlayVoiceId || m_playedIds.contains(voice.id))
        return;
    // A fresh message for an item still waiting in the history moves it to the insert queue, which
    // is served first. If it is already there, it keeps its place and takes the new data.
    m_historyQueue.removeIf([&](const ServerVoiceModel& v) { return v.id == voice.id; });
    for (ServerVoiceModel& v : m_insertQueue)
        if (v.id == voice.id) {
            v = voice;
            return;
        }
    if (std::any_of(m_playQueue.begin(), m_playQueue.end(), [&](const ServerVoiceModel& v) { return v.id == voice.id; }))
        return;
    // With nothing playing or queued, no completion would come to fetch the voice from
    // m_insertQueue, so it is started directly.
    if (!m_historyBroadcastActive && m_historyQueue.isEmpty() && m_insertQueue.isEmpty() && !m_player.isPlaying()
        && m_playQueue.isEmpty()) {
        enqueueVoiceOldToNew(voice);
        return;
    }
    m_insertQueue.append(voice);
}

QList<NewsModelPtr> VoiceMag::candidates(const NewsCategoryPtr& category) const
{
    QList<NewsModelPtr> out;
    for (const NewsModelPtr& n : category->newsList)
        if (n && !n->id.isEmpty() && n->flashVoice && n->flashVoice->hasPlayable() && passesImportantFilter(n.get()))
            out << n;
    return out;
}

void VoiceMag::tryPlayLatestHistoryVoice(const NewsCategoryPtr& category)
{
    if (!isVoiceBroadcastEnabled() || !category || category->id != NewsMag::instance().mainId())
        return;
    if (isOldToNewOrder())
        tryBootstrapHistoryOldToNew(category);
    else
        tryBootstrapHistoryNewToOld(category);
}

// Runs once until cleanVoice resets the flag. An empty list uses up that run too, so items listed
// later do not enter the history.
void VoiceMag::tryBootstrapHistoryNewToOld(const NewsCategoryPtr& category)
{
    if (m_newToOldBootstrapped)
        return;
    if (category->newsList.isEmpty()) {
        m_newToOldBootstrapped = true;
        return;
    }
    QList<NewsModelPtr> items;
    for (const NewsModelPtr& n : candidates(category))
        if (!isVoiceInQueue(n->id))
            items << n;
    std::stable_sort(items.begin(), items.end(),
                     [](const NewsModelPtr& a, const NewsModelPtr& b) { return a->sourceTime > b->sourceTime; });
    const QString role = getSpeakerRole();
    for (const NewsModelPtr& n : items) {
        ServerVoiceModel v;
        v.id = n->id;
        v.contentVoice = n->flashVoice->content.value_or(QString());
        v.titleVoice = n->flashVoice->title.value_or(QString());
        v.speaker = role;
        v.isVip = n->isVip;
        // Voices with nothing to play under the content setting are left out, so an active history
        // has something to start with.
        if (!v.resolvePlayUrls(contentSetting()).isEmpty())
            m_historyQueue.append(v);
    }
    m_newToOldBootstrapped = true;
    m_historyBroadcastActive = !m_historyQueue.isEmpty();
    if (m_historyBroadcastActive)
        startNewToOldPlaybackIfIdle();
}

// Plays nothing; it remembers the newest readable item as the starting point. Unlike the other
// order, an empty list or an item with nothing to play leaves the flag unset, and the next call
// tries again.
void VoiceMag::tryBootstrapHistoryOldToNew(const NewsCategoryPtr& category)
{
    if (m_oldToNewBootstrapped || category->newsList.isEmpty())
        return;
    NewsModelPtr newest;
    for (const NewsModelPtr& n : candidates(category))
        if (!newest || n->sourceTime > newest->sourceTime)
            newest = n;
    if (!newest)
        return;
    const ServerVoiceModel v = ServerVoiceModel::fromNewsModel(*newest, getSpeakerRole());
    if (v.resolvePlayUrls(contentSetting()).isEmpty())
        return;
    m_oldToNewBootstrapped = true;
    m_bootstrapVoiceId = v.id;
}

// Forgets the queued voices and lets both bootstraps run again. The player itself is not stopped
// here.
void VoiceMag::cleanVoice()
{
    m_playQueue.clear();
    m_historyQueue.clear();
    m_insertQueue.clear();
    m_playedIds.clear();
    m_historyBroadcastActive = false;
    m_newToOldBootstrapped = false;
    m_oldToNewBootstrapped = false;
    m_isProcessingQueue = false;
    m_bootstrapVoiceId.clear();
    strCurPlayVoiceId.clear();
    m_segmentUrls.clear();
    setPlayingShown(false);
}

void VoiceMag::onEditionSwitchedToNormal()
{
    if (!isVoiceBroadcastEnabled())
        return;
    // An item that is no longer in the cache cannot be judged and does not count as suppressed.
    auto suppressed = [](const QString& id) {
        if (id.isEmpty())
            return false;
        const NewsModelPtr m = NewsModelCache::instance().lookup(id);
        return m && PlusEditionMag::instance().shouldSuppressPlusUserFacing(*m);
    };
    auto byVoice = [&](const ServerVoiceModel& v) { return suppressed(v.id); };
    m_historyQueue.removeIf(byVoice);
    m_insertQueue.removeIf(byVoice);
    m_playQueue.removeIf(byVoice);
    if (strCurPlayVoiceId.isEmpty() || !suppressed(strCurPlayVoiceId))
        return;
    m_segmentUrls.clear();
    m_player.stop();
    strCurPlayVoiceId.clear();
    setPlayingShown(false);
    postVoicePlay();
    // The voice that was being read has already left m_playQueue through removeIf, so the next is
    // scheduled directly. Going through dequeueCurrentVoiceAndContinue would drop a voice not yet
    // read.
    if (!m_playQueue.isEmpty() || !m_insertQueue.isEmpty() || !m_historyQueue.isEmpty()) {
        if (isNewToOldOrder())
            scheduleNextNewToOld();
        else if (!m_playQueue.isEmpty())
            delayPlayNext();
    } else {
        finishAllPlayback();
    }
}

void VoiceMag::onBroadcastOrderChanged()
{
    if (!isVoiceBroadcastEnabled())
        return;
    // Has to come first: the bootstrap returns early while its flag from an earlier run is still
    // set.
    cleanVoice();
    NewsMag& mag = NewsMag::instance();
    tryPlayLatestHistoryVoice(mag.getCategoryModelById(mag.mainId()));
}

void VoiceMag::setPlayingShown(bool v)
{
    if (m_isPlaying == v)
        return;
    m_isPlaying = v;
    emit playingShownChanged(v);
}

void VoiceMag::pausePlayback()
{
    m_player.pause();
    // Set by hand here and on resume, because handleAudioStatusChange acts on idle only.
    setPlayingShown(false);
}

void VoiceMag::resumeCurrentPlayback()
{
    m_player.resume();
    setPlayingShown(true);
}

// ---- the playback loop

void VoiceMag::playNextVoice()
{
    if (m_isProcessingQueue)
        return;
    m_isProcessingQueue = true;
    // Lowers the flag on each way out, exceptions included; if it stayed up, playNextVoice would
    // return at once from then on.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{m_isProcessingQueue};
    if (m_playQueue.isEmpty() || m_player.isPaused() || m_player.isPlaying())
        return;
    const ServerVoiceModel voice = m_playQueue.first();
    LogUtils::i(QStringLiteral("准备播放队列中的第1个语音，ID: ") + voice.id);
    try {
        if (voice.skip) {
            m_segmentUrls.clear();
            dequeueCurrentVoiceAndContinue();
            return;
        }
        m_segmentUrls = voice.resolvePlayUrls(contentSetting());
        if (!m_segmentUrls.isEmpty()) {
            playBoundSegment();
        } else {
            m_segmentUrls.clear();
            dequeueCurrentVoiceAndContinue();
        }
    } catch (const std::exception& e) {
        // A voice that fails to resolve or start is dropped, so it does not hold up those behind
        // it.
        LogUtils::e(QStringLiteral("[VoiceMag] voice dropped: ") + QString::fromUtf8(e.what()));
        m_segmentUrls.clear();
        dequeueCurrentVoiceAndContinue();
    }
}

void VoiceMag::playBoundSegment()
{
    if (m_playQueue.isEmpty() || m_segmentUrls.isEmpty()) {
        dequeueCurrentVoiceAndContinue();
        return;
    }
    if (m_player.isPaused())
        return;
    const QString id = m_playQueue.first().id;
    m_player.play(m_segmentUrls.first(), id);
    strCurPlayVoiceId = id;
    postVoicePlay();
    setPlayingShown(true);
}

// With two URLs, the first completion leaves one, played under the same id; the second leaves
// none, and the voice is dequeued.
void VoiceMag::onVoiceCompleted()
{
    if (!m_segmentUrls.isEmpty())
        m_segmentUrls.removeFirst();
    if (!m_segmentUrls.isEmpty())
        playBoundSegment();
    else
        dequeueCurrentVoiceAndContinue();
}

void VoiceMag::dequeueCurrentVoiceAndContinue()
{
    if (!m_playQueue.isEmpty())
        m_playQueue.removeFirst();
    if (isNewToOldOrder()) {
        scheduleNextNewToOld();
        return;
    }
    if (!m_playQueue.isEmpty()) {
        if (!m_player.isPaused())
            delayPlayNext();
    } else {
        finishAllPlayback();
    }
}

void VoiceMag::delayPlayNext()
{
    QTimer::singleShot(kNextDelayMs, this, [this] {
        // Checked again because a pause or a cleared queue may have come during the delay. If
        // another call has started a voice meanwhile, playNextVoice does nothing.
        if (!m_player.isPaused() && !m_playQueue.isEmpty())
            playNextVoice();
    });
}

// Moves one voice to the front of m_playQueue, fresh messages before history: with 9 inserted and
// 7, 6 in the history, the reading goes 9, 7, 6. The id is marked as played at the move, before
// any sound, so a repeated message for it is dropped from then on.
void VoiceMag::scheduleNextNewToOld()
{
    if (m_player.isPaused())
        return;
    if (!m_insertQueue.isEmpty()) {
        const ServerVoiceModel v = m_insertQueue.takeFirst();
        m_playedIds.insert(v.id);
        m_playQueue.prepend(v);
    } else if (m_historyBroadcastActive && !m_historyQueue.isEmpty()) {
        const ServerVoiceModel v = m_historyQueue.takeFirst();
        m_playedIds.insert(v.id);
        m_playQueue.prepend(v);
    } else {
        // The history is used up. With this flag down and the queues empty,
        // enqueueRealtimeNewToOld can start the next message directly.
        m_historyBroadcastActive = false;
        if (m_playQueue.isEmpty()) {
            finishAllPlayback();
            return;
        }
    }
    delayPlayNext();
}

void VoiceMag::startNewToOldPlaybackIfIdle()
{
    const AudioPlayerStatus s = m_player.status();
    if (m_historyBroadcastActive && m_playQueue.isEmpty() && s != AudioPlayerStatus::playing
        && s != AudioPlayerStatus::paused && !m_isProcessingQueue)
        scheduleNextNewToOld();
}

void VoiceMag::finishAllPlayback()
{
    strCurPlayVoiceId = kFinishedId;
    postVoicePlay();
}

// A second way forward for when the player goes idle with voices still waiting. Remaining segments
// mean that the current voice is not finished, and onVoiceCompleted goes on with it.
void VoiceMag::handleAudioStatusChange()
{
    if (m_player.status() != AudioPlayerStatus::idle)
        return;
    if ((m_playQueue.isEmpty() && m_insertQueue.isEmpty() && m_historyQueue.isEmpty()) || m_player.isPaused()
        || !m_segmentUrls.isEmpty())
        return;
    QTimer::singleShot(kIdleCheckMs, this, [this] {
        if (m_isProcessingQueue || m_player.isPaused())
            return;
        // Another voice is taken only if m_playQueue is empty. One already there may be waiting
        // for delayPlayNext, and a second would be put in front of it.
        if (isNewToOldOrder() && m_playQueue.isEmpty())
            scheduleNextNewToOld();
        else if (!m_playQueue.isEmpty())
            playNextVoice();
    });
}

} // namespace app

/*
 * Decides whether a flash item passes the user's filters, is drawn in the main list, or may cause
 * side effects and voice, and also changes the filters behind those answers. The two switches are
 * read from local storage, while the hot levels live in the news hub's own list and are copied to
 * storage after a change. Narrowing the feed turns voice broadcast off. A switch change then posts
 * a settings notification, whereas a hot level change asks the hub for history directly.
 */
#include "app/news/flashvisibility.h"

#include "app/news/newsmag.h"
#include "app/news/newsmodel.h"
#include "app/news/newsettingmag.h"
#include "app/news/newssupport.h"
#include "app/news/plusedition.h"
#include "app/news/plusfilter.h"
#include "app/news/voicemag.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"

#include <QTimeZone>

namespace app {

namespace {
using newssupport::setting;
void post(corekit::NotifyKey k) { corekit::NotifyCenter::instance().postNotification(k); }
} // namespace

// Active filters add up: with both on, an item needs important equal to 1 and the article type.
bool FlashVisibilityPolicy::passesMajorArticleFilters(const NewsModel& item)
{
    if (NewsFilterFacade::importantOnly() && item.important != 1)
        return false;
    if (NewsFilterFacade::articleOnly() && item.newsType != NewsType::eArticlType)
        return false;
    return true;
}

bool FlashVisibilityPolicy::passesVipGate(const NewsModel&) { return true; }

bool FlashVisibilityPolicy::passesNormalListFilters(const NewsModel& item)
{
    return passesMajorArticleFilters(item) && NewsFilterFacade::passesHot(item.hot);
}

bool FlashVisibilityPolicy::shouldRenderInMainList(const NewsModel& item)
{
    if (PlusEditionMag::instance().shouldSuppressPlusFromList(item))
        return false;
    return PlusFilterBridge::shouldShowInMainList(item);
}

// Differs from shouldRenderInMainList in the plus check alone, so an item may be drawn yet trigger
// nothing, or the reverse.
bool FlashVisibilityPolicy::shouldRunUserSideEffects(const NewsModel& item)
{
    if (PlusEditionMag::instance().shouldSuppressPlusUserFacing(item))
        return false;
    return PlusFilterBridge::shouldShowInMainList(item);
}

// A null item means there is no record to judge, and the voice is let through.
bool FlashVisibilityPolicy::shouldEnqueueVoice(const NewsModel* item)
{
    return item == nullptr || shouldRunUserSideEffects(*item);
}

bool NewsFilterFacade::importantOnly() { return setting("bNewsMajor"); }
bool NewsFilterFacade::articleOnly() { return setting("bNewsArticle"); }
// This is the hub's live list, not a copy: edits count at once but must be persisted separately.
QStringList& NewsFilterFacade::hotSelected() { return NewsMag::instance().hotLevelSet(); }

// An empty selection means no hot filter. Once a level is selected, items with an empty hot value
// fail.
bool NewsFilterFacade::passesHot(const QString& hot)
{
    const QStringList& set = hotSelected();
    if (set.isEmpty())
        return true;
    return !hot.isEmpty() && set.contains(hot);
}

// The notification goes last, so its listeners find the category emptied and the new value stored.
// Switching the filter off doesn't turn voice back on.
void NewsFilterFacade::setImportantOnly(bool v)
{
    prepareCategoryForFilterReload();
    corekit::LocalStorageUtil::setData(QStringLiteral("bNewsMajor"), v);
    if (v)
        disableVoiceIfNeeded();
    post(corekit::NotifyKey::strChangeNewsSetting);
}

void NewsFilterFacade::setArticleOnly(bool v)
{
    prepareCategoryForFilterReload();
    corekit::LocalStorageUtil::setData(QStringLiteral("bNewsArticle"), v);
    if (v)
        disableVoiceIfNeeded();
    post(corekit::NotifyKey::strChangeNewsSetting);
}

void NewsFilterFacade::toggleHot(const QString& level)
{
    QStringList& set = hotSelected();
    // Taken before the edit because set is the live list. Voice is turned off on the step from no
    // level to one; adding a second level skips that.
    const bool wasEmpty = set.isEmpty();
    if (set.contains(level))
        set.removeAll(level);
    else
        set << level;
    if (wasEmpty && !set.isEmpty())
        disableVoiceIfNeeded();
    persistHotAndReloadHistory();
}

// Not the same as clearing: with all levels selected, items without a hot value are still filtered
// out.
void NewsFilterFacade::selectAllHot()
{
    hotSelected() = NewSettingMag::kHotLevels;
    disableVoiceIfNeeded();
    persistHotAndReloadHistory();
}

void NewsFilterFacade::clearHot()
{
    hotSelected().clear();
    persistHotAndReloadHistory();
}

void NewsFilterFacade::resetAll()
{
    prepareCategoryForFilterReload();
    corekit::LocalStorageUtil::setData(QStringLiteral("bNewsArticle"), false);
    corekit::LocalStorageUtil::setData(QStringLiteral("bNewsMajor"), false);
    hotSelected().clear();
    // Stored here rather than through persistHotAndReloadHistory, so one notification covers all
    // three filters and no separate history request is made.
    corekit::LocalStorageUtil::setData(QStringLiteral("strHotKey"), ordered_json::array());
    post(corekit::NotifyKey::strChangeNewsSetting);
}

void NewsFilterFacade::disableVoiceIfNeeded()
{
    // With voice already off, nothing is written, cleared or posted.
    if (!setting("voiceBroadcast"))
        return;
    corekit::LocalStorageUtil::setData(QStringLiteral("voiceBroadcast"), false);
    VoiceMag::instance().cleanVoice();
    post(corekit::NotifyKey::strVoiceBroadcastChanged);
}

void NewsFilterFacade::prepareCategoryForFilterReload()
{
    if (NewsCategoryPtr cur = NewsMag::instance().curCategory()) {
        cur->clearNews();
        // Moves the mark to the present, since the items it was based on have just been dropped.
        cur->oldestTime = corekit::Clock::now().toUTC();
    }
}

void NewsFilterFacade::persistHotAndReloadHistory()
{
    // An empty selection is stored as an empty array, which overwrites the earlier levels.
    ordered_json list = ordered_json::array();
    for (const QString& h : hotSelected())
        list.push_back(h.toStdString());
    corekit::LocalStorageUtil::setData(QStringLiteral("strHotKey"), std::move(list));
    NewsMag& mag = NewsMag::instance();
    // Without a current category the selection is still saved, but no history is requested.
    if (NewsCategoryPtr cur = mag.curCategory())
        mag.reqNewshistory(corekit::Clock::now(), cur, true);
}

} // namespace app

/*
 * Keeps a float window's two news lists and tells listeners the newest item of the list in use.
 * Broadcast items are routed by their action to add, update or delete, and whole batches come in
 * through the seed and replace methods. The general list follows every accepted change, while the
 * single-item methods touch the important list only while only-important is on. For that reason
 * the important list is emptied on a toggle and has to be filled again.
 */
#include "app/windows/subnewsmag.h"

#include "app/calendar/calendardatemodel.h"
#include "app/news/flashvisibility.h"
#include "app/newsview/newsitemviews.h"
#include "corekit/console.h"

namespace app {
namespace {

void newsTrace(const QString& line) { corekit::Console::info(line); }

// Drops each entry with this id, which keeps ids unique when the caller then prepends the new one.
// Null entries are skipped.
void removeId(QList<NewsModelPtr>& list, const QString& id)
{
    list.removeIf([&id](const NewsModelPtr& n) { return n && n->id == id; });
}

} // namespace

SubNewsMag& SubNewsMag::instance()
{
    static SubNewsMag mag;
    return mag;
}

bool SubNewsMag::onlyImportant() { return SubWindowAppearance::instance().onlyPushImportant(); }

// An image item is never important, even with important 1. With important 0, a calendar value of 3
// stars passes and 2 stars does not; a negative important fails whatever the stars.
bool SubNewsMag::isImportant(const NewsModel& item)
{
    if (item.newsType == NewsType::eImageType)
        return false;
    if (item.important >= 1)
        return true;
    return item.important == 0 && item.calendarMol && item.calendarMol->iStarNum >= 3;
}

QList<NewsModelPtr> SubNewsMag::newsCache() const { return onlyImportant() ? m_important : m_all; }

// Null when the list in use is empty, so listeners must accept a null item.
NewsModelPtr SubNewsMag::latestNews() const
{
    const QList<NewsModelPtr>& list = onlyImportant() ? m_important : m_all;
    return list.isEmpty() ? nullptr : list.first();
}

// Ids only count up and are not restarted by resetForTests(), so an old id cannot remove a newer
// listener.
int SubNewsMag::addListener(Listener listener)
{
    const int id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void SubNewsMag::removeListener(int id)
{
    std::erase_if(m_listeners, [id](const auto& l) { return l.first == id; });
}

void SubNewsMag::notifyListeners()
{
    const NewsModelPtr latest = latestNews();
    // A listener removed during the round is still called in it, and one added waits for the next
    // round.
    const auto copy = m_listeners; // a listener may add or remove listeners
    for (const auto& [id, listener] : copy) {
        // A listener that throws a standard exception is traced and the rest still get their call.
        try {
            if (listener)
                listener(latest);
        } catch (const std::exception& e) {
            newsTrace(QStringLiteral("子窗口新闻监听器异常: ") + QString::fromUtf8(e.what()));
        }
    }
}

// A known id moves to the front instead of appearing twice. With 30 items, a new id makes 31 and
// the last one drops out; a known id goes 30, 29, 30 and nothing is lost.
void SubNewsMag::insertNewestFirst(QList<NewsModelPtr>& list, const NewsModelPtr& item)
{
    if (!item || item->id.isEmpty())
        return;
    removeId(list, item->id);
    list.prepend(item);
    if (list.size() > kLimit)
        list.resize(kLimit);
}

// The hot filter applies to additions only; updates and deletions go through whatever the item's
// hot value is.
void SubNewsMag::fromJsonFor(const NewsModelPtr& item)
{
    if (!item)
        return;
    switch (item->action) {
    case 1:
        if (NewsFilterFacade::passesHot(item->hot)) {
            addToCache(item);
            newsTrace(QStringLiteral("子窗口已接收并缓存新增新闻: ") + item->id);
        } else {
            newsTrace(QStringLiteral("子窗口过滤掉一条新增新闻: ") + item->id);
        }
        break;
    case 2:
        updateInCache(item);
        newsTrace(QStringLiteral("子窗口已处理修改新闻: ") + item->id);
        break;
    case 3:
        deleteFromCache(item);
        newsTrace(QStringLiteral("子窗口已处理删除新闻: ") + item->id);
        break;
    default:
        newsTrace(QStringLiteral("子窗口收到未知类型的新闻操作 iAction=") + QString::number(item->action));
    }
}

void SubNewsMag::addToCache(const NewsModelPtr& item)
{
    if (!item || item->id.isEmpty())
        return;
    insertNewestFirst(m_all, item);
    if (onlyImportant() && isImportant(*item))
        insertNewestFirst(m_important, item);
    notifyListeners();
}

// A known item is replaced in place and keeps its position. An id missing from the general list is
// not added there. In the important list, an item that has become important goes to the front and
// one that no longer is gets removed.
void SubNewsMag::updateInCache(const NewsModelPtr& item)
{
    if (!item || item->id.isEmpty())
        return;
    for (NewsModelPtr& n : m_all) {
        if (n && n->id == item->id) {
            n = item;
            break;
        }
    }
    if (onlyImportant()) {
        if (isImportant(*item)) {
            bool replaced = false;
            for (NewsModelPtr& n : m_important) {
                if (n && n->id == item->id) {
                    n = item;
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                insertNewestFirst(m_important, item);
        } else {
            removeId(m_important, item->id);
        }
    }
    notifyListeners();
}

void SubNewsMag::deleteFromCache(const NewsModelPtr& item)
{
    if (!item || item->id.isEmpty())
        return;
    removeId(m_all, item->id);
    if (onlyImportant())
        removeId(m_important, item->id);
    notifyListeners();
}

// Merges into the general list. Walking backwards while prepending keeps the given order: A, B, C
// into a cache of B, D gives C, B, D, then B, C, D, then A, B, C, D. Trimming comes last, so the
// oldest entries are the ones that fall off.
void SubNewsMag::seedCacheNewestFirst(const QList<NewsModelPtr>& items)
{
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (*it && !(*it)->id.isEmpty()) {
            removeId(m_all, (*it)->id);
            m_all.prepend(*it);
        }
    }
    if (m_all.size() > kLimit)
        m_all.resize(kLimit);
    // While only-important is on, this list is not the one in use, so its listeners have nothing
    // new to show.
    if (!onlyImportant())
        notifyListeners();
}

// Unlike the seed method this starts from an empty list and drops unimportant items. It fills the
// list in either mode but notifies only when that list is in use.
void SubNewsMag::replaceImportantCacheNewestFirst(const QList<NewsModelPtr>& items)
{
    m_important.clear();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (*it && !(*it)->id.isEmpty() && isImportant(**it)) {
            removeId(m_important, (*it)->id);
            m_important.prepend(*it);
        }
    }
    if (m_important.size() > kLimit)
        m_important.resize(kLimit);
    if (onlyImportant())
        notifyListeners();
}

// Call this after the setting has changed, since the notification reads it to choose the list.
// When it was switched on, listeners get null until the important list is filled again.
void SubNewsMag::refreshAfterOnlyImportantToggle()
{
    m_important.clear();
    notifyListeners();
}

void SubNewsMag::resetForTests()
{
    m_all.clear();
    m_important.clear();
    m_listeners.clear();
}

} // namespace app

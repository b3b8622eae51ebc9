#include "app/news/newscategory.h"

#include "corekit/jsonfields.h"
#include "app/news/newsmag.h"
#include "corekit/clock.h"
#include "corekit/coreassert.h"

#include <algorithm>
#include <utility>

namespace app {

using namespace corekit::jsonfield;

NewsCategoryModel::NewsCategoryModel(AcceptIds ids, qint64 id_, QList<NewsModelPtr> list, QString name_,
                                     QString father)
    : id(id_), name(std::move(name_)), strFatherName(std::move(father)), newsList(std::move(list)),
      oldestTime(corekit::Clock::now()), acceptIds(ids ? std::move(ids) : std::make_shared<std::vector<qint64>>())
{
    for (const NewsModelPtr& n : newsList)
        if (n && !n->id.isEmpty())
            newsIdSet.insert(n->id);
}

namespace {
// The feed's ids share their length and most of their text: the last character tells most
// of them apart without the general compare.
bool sameId(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.isEmpty() || a.back() == b.back()) && a == b;
}
} // namespace

bool NewsCategoryModel::addNews(const NewsModelPtr& item, bool toHead)
{
    CORE_ASSERT(item, return false);
    if (item->id.isEmpty())
        return false;
    const qsizetype known = newsIdSet.size();
    newsIdSet.insert(item->id); // one lookup: a known id leaves the set as it was
    if (newsIdSet.size() == known)
        return false;
    if (toHead)
        newsList.prepend(item);
    else
        newsList.append(item);
    return true;
}

bool NewsCategoryModel::updateNews(const NewsModelPtr& item)
{
    CORE_ASSERT(item, return false);
    // An id the set does not hold is not listed: no scan of the list for it.
    if (item->id.isEmpty() || newsList.isEmpty() || !newsIdSet.contains(item->id))
        return false;
    for (NewsModelPtr& n : newsList) {
        if (n && sameId(n->id, item->id)) {
            n = item;
            return true;
        }
    }
    return false;
}

bool NewsCategoryModel::removeNewsById(const QString& id_)
{
    if (id_.isEmpty() || newsList.isEmpty() || !newsIdSet.contains(id_))
        return false;
    const qsizetype n = newsList.size();
    const NewsModelPtr* items = std::as_const(newsList).constData(); // the scan detaches nothing
    for (qsizetype i = 0; i < n; ++i) {
        if (items[i] && sameId(items[i]->id, id_)) {
            // Items go newest first and deletes name recent ones: closing the gap from the
            // head moves the few items before it, not the whole list after it.
            if (i < n / 2) {
                auto head = newsList.begin();
                std::move_backward(head, head + i, head + i + 1);
                newsList.removeFirst();
            } else {
                newsList.removeAt(i);
            }
            newsIdSet.remove(id_);
            return true;
        }
    }
    return false;
}

void NewsCategoryModel::clearNews()
{
    newsList.clear();
    // A cleared category (a reconnect) fills up again at once: the set gets a table of the
    // same room back instead of growing it step by step.
    const qsizetype room = newsIdSet.capacity();
    newsIdSet.clear();
    newsIdSet.reserve(room);
}

NewsClassifyModel::NewsClassifyModel() : id(NewsMag::instance().mainId()) {}

namespace {
QString nameOf(const ordered_json& j)
{
    return strictText(j, "name").value_or(QString());
}
qint64 idOf(const ordered_json& j)
{
    return strictInt(j, "id").value_or(0);
}
} // namespace

NewsClassifyModel NewsClassifyModel::fromJson(const ordered_json& j)
{
    if (!j.is_object())
        throw corekit::jsonfield::FormatError("classify entry is not an object");
    NewsClassifyModel m;
    m.name = nameOf(j);
    m.id = idOf(j);
    const ordered_json* isNew = member(j, "isNew");
    if (!isNew || !isNew->is_boolean())
        throw corekit::jsonfield::FormatError("\"isNew\" is not a boolean");
    m.categories.append(std::make_shared<NewsCategoryModel>(nullptr, m.id, QList<NewsModelPtr>{}, QStringLiteral("全部")));
    if (const ordered_json* child = member(j, "child"); child) {
        if (!child->is_array())
            throw corekit::jsonfield::FormatError("\"child\" is not an array");
        for (const ordered_json& c : *child) {
            if (!c.is_object())
                throw corekit::jsonfield::FormatError("a classify child is not an object");
            m.categories.append(std::make_shared<NewsCategoryModel>(nullptr, idOf(c), QList<NewsModelPtr>{}, nameOf(c)));
        }
    }
    return m;
}

} // namespace app

#include "app/news/newscategory.h"

#include "app/news/newsjson.h"
#include "app/news/newsmag.h"
#include "corekit/clock.h"
#include "corekit/coreassert.h"

namespace app {

using namespace corekit::jsonfield;

NewsCategoryModel::NewsCategoryModel(AcceptIds ids, qint64 id_, QList<NewsModelPtr> list, QString name_,
                                     QString father)
    : id(id_), name(std::move(name_)), strFatherName(std::move(father)), newsList(std::move(list)),
      oldestTime(corekit::Clock::now()), acceptIds(ids ? std::move(ids) : std::make_shared<std::vector<qint64>>())
{
}

bool NewsCategoryModel::addNews(const NewsModelPtr& item, bool toHead)
{
    CORE_ASSERT(item, return false);
    if (item->id.isEmpty() || newsIdSet.contains(item->id))
        return false;
    newsIdSet.insert(item->id);
    if (toHead)
        newsList.prepend(item);
    else
        newsList.append(item);
    return true;
}

bool NewsCategoryModel::updateNews(const NewsModelPtr& item)
{
    CORE_ASSERT(item, return false);
    if (item->id.isEmpty() || newsList.isEmpty())
        return false;
    for (NewsModelPtr& n : newsList) {
        if (n && n->id == item->id) {
            n = item;
            return true;
        }
    }
    return false;
}

bool NewsCategoryModel::removeNewsById(const QString& id_)
{
    if (id_.isEmpty() || newsList.isEmpty())
        return false;
    for (qsizetype i = 0; i < newsList.size(); ++i) {
        if (newsList[i] && newsList[i]->id == id_) {
            newsList.removeAt(i);
            newsIdSet.remove(id_);
            return true;
        }
    }
    return false;
}

void NewsCategoryModel::clearNews()
{
    newsList.clear();
    // The set keeps its table: a cleared category (a reconnect) fills up again at once, and
    // growing the table back step by step costs more than the room it holds.
    newsIdSet.removeIf([](const QString&) { return true; });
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
        throw NewsFormatError("classify entry is not an object");
    NewsClassifyModel m;
    m.name = nameOf(j);
    m.id = idOf(j);
    const ordered_json* isNew = member(j, "isNew");
    if (!isNew || !isNew->is_boolean())
        throw NewsFormatError("\"isNew\" is not a boolean");
    m.categories.append(std::make_shared<NewsCategoryModel>(nullptr, m.id, QList<NewsModelPtr>{}, QStringLiteral("全部")));
    if (const ordered_json* child = member(j, "child"); child) {
        if (!child->is_array())
            throw NewsFormatError("\"child\" is not an array");
        for (const ordered_json& c : *child) {
            if (!c.is_object())
                throw NewsFormatError("a classify child is not an object");
            m.categories.append(std::make_shared<NewsCategoryModel>(nullptr, idOf(c), QList<NewsModelPtr>{}, nameOf(c)));
        }
    }
    return m;
}

} // namespace app

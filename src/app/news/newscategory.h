#pragma once

#include "app/news/newsmodel.h"

#include <QDateTime>
#include <QMetaType>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

namespace app {

// Channel ids (main category) or classify ids (others). Shared so that the main
// category follows later channel-list replies.
using AcceptIds = std::shared_ptr<std::vector<qint64>>;

// One news category: its items, newest first, and the ids it holds.
struct NewsCategoryModel {
    NewsCategoryModel(AcceptIds acceptIds, qint64 id, QList<NewsModelPtr> newsList, QString name,
                      QString strFatherName = QStringLiteral("Quvio快讯"));

    qint64 id = 0;
    QString name;
    QString strFatherName;
    QList<NewsModelPtr> newsList;
    QDateTime oldestTime;
    AcceptIds acceptIds;
    NewsModelPtr lastChangedNews;
    int lastPageCount = 0;
    // Every non-empty id of the list, each listed once: whoever lists an item adds its id
    // (addNews does), so an id that is not here is not listed.
    QSet<QString> newsIdSet;

    // False for an empty or known id.
    bool addNews(const NewsModelPtr& item, bool toHead = false);
    // Replaces the first item with the same id; the id set is untouched.
    bool updateNews(const NewsModelPtr& item);
    bool removeNewsById(const QString& id);
    void clearNews();
};

using NewsCategoryPtr = std::shared_ptr<NewsCategoryModel>;

} // namespace app

// Two pointers that move as bytes: a QVariant then holds one in place (every list change
// posts one) instead of allocating it.
Q_DECLARE_TYPEINFO(app::NewsCategoryPtr, Q_RELOCATABLE_TYPE);

namespace app {

// One group of the "/classify" reply.
struct NewsClassifyModel {
    NewsClassifyModel(); // id: the news hub's main id
    QString name;
    qint64 id = 0;
    QList<NewsCategoryPtr> categories;

    // Throws corekit::jsonfield::FormatError for a mistyped "id", "name", "isNew" or "child".
    [[nodiscard]] static NewsClassifyModel fromJson(const ordered_json& j);
};

} // namespace app

Q_DECLARE_METATYPE(app::NewsCategoryPtr)

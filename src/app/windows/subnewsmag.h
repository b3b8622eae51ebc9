#pragma once

#include "app/news/newsmodel.h"

#include <QList>
#include <functional>
#include <vector>

namespace app {

// A float window's news: all items and the important ones, newest first, 30 each. The list
// in use is the important one while only-important is on.
class SubNewsMag {
public:
    static constexpr int kLimit = 30;
    using Listener = std::function<void(const NewsModelPtr& latest)>;

    static SubNewsMag& instance();
    SubNewsMag() = default;

    // Not an image item, and important ≥ 1 or, at 0, a calendar value of 3 stars or more.
    [[nodiscard]] static bool isImportant(const NewsModel& item);

    [[nodiscard]] QList<NewsModelPtr> newsCache() const;
    [[nodiscard]] NewsModelPtr latestNews() const;
    [[nodiscard]] const QList<NewsModelPtr>& allItems() const { return m_all; }
    [[nodiscard]] const QList<NewsModelPtr>& importantItems() const { return m_important; }

    int addListener(Listener listener);
    void removeListener(int id);

    // A broadcast item, by its action: 1 add (when it passes the hot filter), 2 update, 3 delete.
    void fromJsonFor(const NewsModelPtr& item);
    void addToCache(const NewsModelPtr& item);
    void updateInCache(const NewsModelPtr& item);
    void deleteFromCache(const NewsModelPtr& item);
    void seedCacheNewestFirst(const QList<NewsModelPtr>& items);
    void replaceImportantCacheNewestFirst(const QList<NewsModelPtr>& items);
    void refreshAfterOnlyImportantToggle();
    void notifyListeners();

    void resetForTests();

private:
    [[nodiscard]] static bool onlyImportant();
    static void insertNewestFirst(QList<NewsModelPtr>& list, const NewsModelPtr& item);

    QList<NewsModelPtr> m_all;
    QList<NewsModelPtr> m_important;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextListener = 1;
};

} // namespace app

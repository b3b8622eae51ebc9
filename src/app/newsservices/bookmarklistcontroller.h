#pragma once

#include "app/core/pager.h"
#include "app/newsservices/bookmarkmodels.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace app {

// One folder's paged list; a new value replaces the old one.
struct BookmarkListState {
    qint64 folderId = 0;
    QList<BookmarkListItemModel> items;
    bool isFirstLoading = false;
    bool isLoadingMore = false;
    bool hasMore = true;
    std::optional<QString> error;

    [[nodiscard]] static BookmarkListState initial(qint64 folderId) { return {folderId, {}, false, false, true, {}}; }
    struct Changes {
        std::optional<QList<BookmarkListItemModel>> items;
        std::optional<bool> isFirstLoading, isLoadingMore, hasMore;
        std::optional<QString> error; // none clears it
    };
    // The four flags and items keep their values unless given; the error is the given one.
    [[nodiscard]] BookmarkListState copyWith(Changes c) const;
};

// The bookmark lists of every folder (0: all bookmarks), loaded page by page with a text
// cursor; `changed` on every change. One load per folder at a time.
class BookmarkListController : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    BookmarkListController() = default;

    [[nodiscard]] qint64 currentFolderId() const { return m_current; }
    [[nodiscard]] BookmarkListState state() const { return stateFor(m_current); }
    [[nodiscard]] BookmarkListState stateFor(qint64 folderId) const;

    void setFolder(qint64 folderId, Done done = {});
    void refresh(Done done = {}) { _load(m_current, true, std::move(done)); }
    void retry(Done done = {}) { refresh(std::move(done)); }
    void loadMore(Done done = {}) { _load(m_current, false, std::move(done)); }
    void fetchFolder(qint64 folderId, Done done = {}) { _load(folderId, true, std::move(done)); }
    void retryFolder(qint64 folderId, Done done = {}) { fetchFolder(folderId, std::move(done)); }
    void loadMoreFolder(qint64 folderId, Done done = {}) { _load(folderId, false, std::move(done)); }
    // Drops the item's bookmark from every stored list.
    void removeByItem(const QString& itemId, const QString& itemType);
    [[nodiscard]] bool isLoading(qint64 folderId) const
    {
        const auto it = m_pagers.constFind(folderId);
        return it != m_pagers.constEnd() && it->loading();
    }

    // Every list and cursor goes (another user); loads in flight are dropped.
    void clear();

    [[nodiscard]] static QString _calcNextOffset(const QList<BookmarkListItemModel>& merged);

signals:
    void changed();

private:
    using Paging = Pager<QString>;
    Paging& _pager(qint64 folderId);
    [[nodiscard]] bool _holds(qint64 folderId, const Paging::Ticket& ticket) const;
    void _load(qint64 folderId, bool reset, Done done);
    void _finish(qint64 folderId, bool reset, Paging::Ticket ticket, const ordered_json& data, Done done);
    void _apply(qint64 folderId, bool reset, QList<BookmarkListItemModel> page, Done done);
    void _fail(qint64 folderId, const QString& error, Done done);
    void _fillHotIfNeeded(QList<BookmarkListItemModel> page, std::function<void(QList<BookmarkListItemModel>)> then);

    qint64 m_current = 0;
    QHash<qint64, BookmarkListState> m_states;
    // Each folder's cursor, one load at a time. A clear restarts them rather than dropping
    // them, so a page asked before it never matches a later load's ticket.
    QHash<qint64, Paging> m_pagers;
};

} // namespace app

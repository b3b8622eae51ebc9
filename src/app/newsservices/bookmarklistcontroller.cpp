/*
 * Keeps a bookmark list state and a pager for each folder and loads the lists page by page. _load
 * takes a ticket from the folder's pager and sends the request; _finish parses the answer and has
 * missing hot values looked up, _apply stores the page, and _fail stores an error. Answers come
 * later, so the ticket is checked before a result is stored. A load runs done whether its page was
 * stored, refused or dropped, and listeners learn of a new state through changed.
 */
#include "app/newsservices/bookmarklistcontroller.h"

#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/bookmarkrequestmag.h"

namespace app {

BookmarkListState BookmarkListState::copyWith(Changes c) const
{
    BookmarkListState s = *this;
    if (c.items)
        s.items = std::move(*c.items);
    if (c.isFirstLoading)
        s.isFirstLoading = *c.isFirstLoading;
    if (c.isLoadingMore)
        s.isLoadingMore = *c.isLoadingMore;
    if (c.hasMore)
        s.hasMore = *c.hasMore;
    // Unlike the fields above, the error is replaced in any case: a change that names none clears
    // the old one.
    s.error = std::move(c.error);
    return s;
}

BookmarkListState BookmarkListController::stateFor(qint64 folderId) const
{
    return m_states.value(folderId, BookmarkListState::initial(folderId));
}

void BookmarkListController::setFolder(qint64 folderId, Done done)
{
    if (folderId == m_current) {
        if (done)
            done();
        return;
    }
    m_current = folderId;
    if (!m_states.contains(folderId))
        m_states.insert(folderId, BookmarkListState::initial(folderId));
    emit changed();
    // Read after changed, as a listener may have begun this folder's load, and isFirstLoading then
    // prevents a second refresh. A folder whose list came back empty is fetched again on the next
    // switch to it.
    const BookmarkListState s = stateFor(folderId);
    if (s.items.isEmpty() && !s.isFirstLoading)
        refresh(std::move(done));
    else if (done)
        done();
}

QString BookmarkListController::_calcNextOffset(const QList<BookmarkListItemModel>& merged)
{
    if (merged.isEmpty())
        return QStringLiteral("0");
    // The next page starts at the offset of the last item held; a blank one falls back to "0".
    const QString t = merged.last().offset.trimmed();
    return t.isEmpty() ? QStringLiteral("0") : t;
}

// Makes the pager on first use, at cursor "0". Callers finish with the reference before they emit
// changed, as a listener may add pagers for other folders.
BookmarkListController::Paging& BookmarkListController::_pager(qint64 folderId)
{
    auto it = m_pagers.find(folderId);
    if (it == m_pagers.end()) {
        it = m_pagers.insert(folderId, Paging{});
        it->restart(QStringLiteral("0"));
    }
    return *it;
}

bool BookmarkListController::_holds(qint64 folderId, const Paging::Ticket& ticket) const
{
    const auto it = m_pagers.constFind(folderId);
    return it != m_pagers.constEnd() && it->holds(ticket);
}

void BookmarkListController::_load(qint64 folderId, bool reset, Done done)
{
    Paging& pager = _pager(folderId);
    // A reset waits for the load under way, as a further page does.
    if (reset && !pager.loading())
        pager.restart(QStringLiteral("0"));
    const auto ticket = pager.begin();
    // Without a ticket no request is sent, but done still runs so that the caller isn't left
    // waiting.
    if (!ticket) {
        if (done)
            done();
        return;
    }
    // Read before `changed`: its listeners may start other folders' loads.
    const QString cursor = pager.next();
    const BookmarkListState s = stateFor(folderId);
    // A reset drops the items at once, so the list is empty while its first page loads; a further
    // page keeps them.
    if (reset)
        m_states.insert(folderId, s.copyWith({QList<BookmarkListItemModel>{}, true, false, true, std::nullopt}));
    else
        m_states.insert(folderId, s.copyWith({std::nullopt, false, true, std::nullopt, std::nullopt}));
    emit changed();
    BookmarkRequestMag::listBookmarks(
        folderId, cursor, this,
        [this, folderId, reset, ticket = *ticket, done](const ordered_json& data) { _finish(folderId, reset, ticket, data, done); },
        [this, folderId, ticket = *ticket, done](const std::exception_ptr& error) {
            // A refused page is the list's failure, never an empty page that would end it.
            if (_holds(folderId, ticket))
                _fail(folderId, BookmarkFailure::of(error).listText(), done);
            else if (done)
                done();
        });
}

void BookmarkListController::_finish(qint64 folderId, bool reset, Paging::Ticket ticket, const ordered_json& data, Done done)
{
    if (!_holds(folderId, ticket)) {
        if (done)
            done();
        return;
    }
    QList<BookmarkListItemModel> page;
    try {
        page = BookmarkListData::fromJson(data).list;
    } catch (const std::exception& e) {
        _fail(folderId, QString::fromUtf8(e.what()), std::move(done));
        return;
    }
    _fillHotIfNeeded(std::move(page), [this, folderId, reset, ticket, done](QList<BookmarkListItemModel> filled) {
        // Checked a second time, as the ticket may have lapsed while the lookup was under way.
        if (!_holds(folderId, ticket)) {
            if (done)
                done();
            return;
        }
        _apply(folderId, reset, std::move(filled), done);
    });
}

void BookmarkListController::_apply(qint64 folderId, bool reset, QList<BookmarkListItemModel> page, Done done)
{
    // Read now and not when the load began, so items that removeByItem took out of earlier pages
    // meanwhile stay out.
    const BookmarkListState stored = stateFor(folderId);
    QList<BookmarkListItemModel> merged = reset ? page : stored.items + page;
    // An empty page, or one that leaves the cursor where it was, ends the list.
    Paging& pager = _pager(folderId);
    // Must come before merged is moved away and before hasMore is asked. With stored items up to
    // offset "20" and a page ending at "40", the next cursor is "40".
    pager.arrived(_calcNextOffset(merged), !page.isEmpty());
    m_states.insert(folderId, stored.copyWith({std::move(merged), false, false, pager.hasMore(), std::nullopt}));
    emit changed();
    if (done)
        done();
}

void BookmarkListController::_fail(qint64 folderId, const QString& error, Done done)
{
    m_states.insert(folderId, stateFor(folderId).copyWith({std::nullopt, false, false, std::nullopt, error}));
    // Told before changed, so a listener that tries again at once meets a pager that knows of the
    // failure.
    _pager(folderId).failed();
    emit changed();
    if (done)
        done();
}

void BookmarkListController::_fillHotIfNeeded(QList<BookmarkListItemModel> page,
                                              std::function<void(QList<BookmarkListItemModel>)> then)
{
    QStringList ids;
    for (const auto& e : page)
        if (e.isFlash() && e.hot.isEmpty() && !e.itemId.isEmpty() && !ids.contains(e.itemId))
            ids << e.itemId;
    if (ids.isEmpty()) {
        then(std::move(page));
        return;
    }
    // An id with no answer leaves its item as it was, and the page goes on to then. The lambda
    // moves the page out, so it serves for one call.
    BookmarkHotLookupMag::lookupByItemIds(ids, this, [page = std::move(page), then](QHash<QString, QString> hot) mutable {
        if (!hot.isEmpty())
            for (auto& e : page)
                if (e.hot.isEmpty())
                    if (const QString h = hot.value(e.itemId); !h.isEmpty())
                        e = e.copyWith(h);
        then(std::move(page));
    });
}

void BookmarkListController::removeByItem(const QString& itemId, const QString& itemType)
{
    const QString id = itemId.trimmed();
    const QString type = itemType.trimmed();
    if (id.isEmpty() || type.isEmpty())
        return;
    bool any = false;
    for (auto it = m_states.begin(); it != m_states.end(); ++it) {
        QList<BookmarkListItemModel> kept;
        for (const auto& e : it->items)
            if (!(e.itemType.trimmed() == type && e.itemId.trimmed() == id))
                kept << e;
        // Only lists that lost an item are stored again. The pagers aren't touched, so the next
        // page still starts from the cursor they hold.
        if (kept.size() != it->items.size()) {
            *it = it->copyWith({std::move(kept), std::nullopt, std::nullopt, std::nullopt, std::nullopt});
            any = true;
        }
    }
    if (any)
        emit changed();
}

void BookmarkListController::clear()
{
    // Back to "0" before changed goes out, so a load started by a listener begins at the first
    // page.
    for (Paging& pager : m_pagers)
        pager.restart(QStringLiteral("0"));
    m_current = 0;
    m_states.clear();
    emit changed();
}

} // namespace app

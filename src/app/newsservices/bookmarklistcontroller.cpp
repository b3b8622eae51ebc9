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
    const QString t = merged.last().offset.trimmed();
    return t.isEmpty() ? QStringLiteral("0") : t;
}

void BookmarkListController::_load(qint64 folderId, bool reset, Done done)
{
    const BookmarkListState s = stateFor(folderId);
    if (m_loading.contains(folderId) || (!reset && (!s.hasMore || s.isLoadingMore))) {
        if (done)
            done();
        return;
    }
    m_loading.insert(folderId);
    if (reset) {
        m_states.insert(folderId, s.copyWith({QList<BookmarkListItemModel>{}, true, false, true, std::nullopt}));
        m_next.insert(folderId, QStringLiteral("0"));
    } else {
        m_states.insert(folderId, s.copyWith({std::nullopt, false, true, std::nullopt, std::nullopt}));
    }
    emit changed();
    const QString cursor = reset ? QStringLiteral("0") : m_next.value(folderId, QStringLiteral("0"));
    BookmarkRequestMag::listBookmarks(folderId, cursor, this,
                                      [this, folderId, reset, gen = m_generation, done](std::optional<ordered_json> body) {
                                          _finish(folderId, reset, gen, body, done);
                                      });
}

void BookmarkListController::_finish(qint64 folderId, bool reset, quint64 gen, const std::optional<ordered_json>& body,
                                     Done done)
{
    if (gen != m_generation) {
        if (done)
            done();
        return;
    }
    QList<BookmarkListItemModel> page;
    try {
        page = BookmarkListResp::fromDynamic(body).data.list;
    } catch (const std::exception& e) {
        _fail(folderId, QString::fromUtf8(e.what()), std::move(done));
        return;
    }
    _fillHotIfNeeded(std::move(page), [this, folderId, reset, gen, done](QList<BookmarkListItemModel> filled) {
        if (gen != m_generation) {
            if (done)
                done();
            return;
        }
        _apply(folderId, reset, std::move(filled), done);
    });
}

void BookmarkListController::_apply(qint64 folderId, bool reset, QList<BookmarkListItemModel> page, Done done)
{
    const BookmarkListState stored = stateFor(folderId);
    QList<BookmarkListItemModel> merged = reset ? page : stored.items + page;
    const QString previous = m_next.value(folderId, QStringLiteral("0"));
    const QString next = _calcNextOffset(merged);
    m_next.insert(folderId, next);
    bool hasMore = stored.hasMore;
    if (page.isEmpty() || (!reset && next == previous) || (reset && next == QLatin1String("0")))
        hasMore = false;
    m_states.insert(folderId, stored.copyWith({std::move(merged), false, false, hasMore, std::nullopt}));
    m_loading.remove(folderId);
    emit changed();
    if (done)
        done();
}

void BookmarkListController::_fail(qint64 folderId, const QString& error, Done done)
{
    m_states.insert(folderId, stateFor(folderId).copyWith({std::nullopt, false, false, std::nullopt, error}));
    m_loading.remove(folderId);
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
    ++m_generation;
    m_current = 0;
    m_states.clear();
    m_next.clear();
    m_loading.clear();
    emit changed();
}

} // namespace app

/*
 * Keeps the comment list of one news item with its paging, loading and error state, and signals
 * changes to whoever shows it. Pages come from NewsCommentRequestMag, and a ticket from the pager
 * decides whether an answer still counts when it arrives. Local edits such as a like, a delete or
 * a pending reply change a copy of the list and publish it through setItems. After dispose() the
 * setters ignore calls, while answers still on their way may yet call their done callback.
 */
#include "app/newsservices/newscommentlistmag.h"

#include "app/account/userinfomag.h"
#include "app/core/session.h"

namespace app {

// Trimmed once here, so the isEmpty() tests further down also catch an id of blanks.
NewsCommentListMag::NewsCommentListMag(const QString& itemId, QObject* parent)
    : QObject(parent), m_itemId(itemId.trimmed())
{
}

// Signals on each call without comparing lists, unlike the setters below, which stay silent when
// the value is the same. Callers that edit the list therefore call it only after a real change.
void NewsCommentListMag::setItems(QList<NewsCommentModel> items)
{
    if (m_disposed)
        return;
    m_items = std::move(items);
    emit itemsChanged();
}

void NewsCommentListMag::setLoading(bool v)
{
    if (m_disposed || m_isLoading == v)
        return;
    m_isLoading = v;
    emit isLoadingChanged();
}

void NewsCommentListMag::setLoadingMore(bool v)
{
    if (m_disposed || m_isLoadingMore == v)
        return;
    m_isLoadingMore = v;
    emit isLoadingMoreChanged();
}

void NewsCommentListMag::setHasMore(bool v)
{
    if (m_disposed || m_hasMore == v)
        return;
    m_hasMore = v;
    emit hasMoreChanged();
}

void NewsCommentListMag::setErrorText(std::optional<QString> v)
{
    if (m_disposed || m_errorText == v)
        return;
    m_errorText = std::move(v);
    emit errorTextChanged();
}

void NewsCommentListMag::dispose()
{
    m_disposed = true;
    m_pager.stop();
}

void NewsCommentListMag::loadFirstPage(Done done)
{
    if (m_disposed)
        return;
    // Without an item there is nothing to ask for: the list is emptied and done runs at once,
    // before this call returns.
    if (m_itemId.isEmpty()) {
        m_pager.stop();
        setItems({});
        setHasMore(false);
        if (done)
            done();
        return;
    }
    m_pager.restart();
    // The optional is read without a test, so restart() has to come first to leave the pager ready
    // to begin.
    const auto ticket = *m_pager.begin();
    setLoading(true);
    // A loadMore answer whose ticket has lapsed skips its own reset, so the flag is cleared here.
    setLoadingMore(false);
    setErrorText(std::nullopt);
    NewsCommentRequestMag::fetchList(m_itemId, std::nullopt, this, [this, ticket, done](QList<NewsCommentModel> page) {
        if (!m_disposed && m_pager.holds(ticket)) {
            // The last id of the page is the cursor for the next one, and a page of at least
            // kPageLimit entries means more may follow. It must be read before the page is moved
            // into setItems.
            m_pager.arrived(page.isEmpty() ? std::nullopt : std::optional<QString>(page.last().id),
                            page.size() >= NewsCommentRequestMag::kPageLimit);
            // Set directly so that a slot on itemsChanged already reads the new value. The signal
            // then follows by hand, since setHasMore would see no difference and stay silent.
            m_hasMore = m_pager.hasMore();
            setItems(std::move(page));
            emit hasMoreChanged();
            setLoading(false);
        }
        if (done)
            done();
    });
}

void NewsCommentListMag::loadMore(Done done)
{
    // begin() is reached only with a live object, an item id and a cursor. Otherwise, or when the
    // pager gives no ticket, done runs at once and nothing is fetched.
    const auto ticket =
        m_disposed || m_itemId.isEmpty() || m_pager.next().trimmed().isEmpty() ? std::nullopt : m_pager.begin();
    if (!ticket) {
        if (done)
            done();
        return;
    }
    setLoadingMore(true);
    setErrorText(std::nullopt);
    NewsCommentRequestMag::fetchList(m_itemId, m_pager.next(), this, [this, ticket = *ticket, done](QList<NewsCommentModel> page) {
        if (!m_disposed && m_pager.holds(ticket)) {
            // Tested first because last() must not be called on an empty list. An empty page ends
            // the paging and leaves the items as they are.
            if (page.isEmpty()) {
                m_pager.arrivedLast();
                setHasMore(false);
            } else {
                m_pager.arrived(page.last().id, page.size() >= NewsCommentRequestMag::kPageLimit);
                setHasMore(m_pager.hasMore());
                setItems(m_items + page);
            }
            setLoadingMore(false);
        }
        if (done)
            done();
    });
}

void NewsCommentListMag::prependComment(const NewsCommentModel& comment)
{
    // A comment without an id is taken only while pending.
    if (comment.id.isEmpty() && !comment.isPending)
        return;
    QList<NewsCommentModel> next = m_items;
    next.prepend(comment);
    setItems(std::move(next));
}

void NewsCommentListMag::appendPendingReply(const QString& parentId, const NewsCommentModel& reply)
{
    const QString pid = parentId.trimmed();
    if (!pid.isEmpty()) {
        QList<NewsCommentModel> next = m_items;
        bool matched = false;
        // Only top-level ids are compared. When none matches, the reply is put at the head of the
        // main list instead of being lost.
        for (NewsCommentModel& c : next)
            if (c.id == pid) {
                QList<NewsCommentModel> subs = c.subItems;
                subs.prepend(reply);
                // The new reply goes first and the count rises with it, from 3 to 4 for example.
                // The like fields are passed as nullopt because this step does not change them.
                c = c.copyWith(std::nullopt, std::nullopt, c.subCount + 1, std::move(subs));
                matched = true;
            }
        if (matched) {
            setItems(std::move(next));
            return;
        }
    }
    prependComment(reply);
}

void NewsCommentListMag::_removeFromList(const QString& id)
{
    if (m_items.isEmpty())
        return;
    QList<NewsCommentModel> next = m_items;
    // A top-level match takes its replies with it and ends the search. Only without one are the
    // replies of each comment looked through.
    if (next.removeIf([&](const NewsCommentModel& c) { return c.id == id; }) > 0) {
        setItems(std::move(next));
        return;
    }
    bool changed = false;
    for (NewsCommentModel& c : next) {
        QList<NewsCommentModel> subs = c.subItems;
        if (subs.removeIf([&](const NewsCommentModel& r) { return r.id == id; }) > 0) {
            // The parent's count drops by one but not below 0, as it is a number of its own and
            // need not match the replies held here.
            c = c.copyWith(std::nullopt, std::nullopt, std::max<qint64>(0, c.subCount - 1), std::move(subs));
            changed = true;
        }
    }
    if (changed)
        setItems(std::move(next));
}

void NewsCommentListMag::deleteComment(const NewsCommentModel& comment, Result done)
{
    const QString id = comment.id.trimmed();
    // Nothing to delete counts as done without an error: an empty result means no error, here and
    // in toggleLike.
    if (id.isEmpty() || m_disposed) {
        if (done)
            done(std::nullopt);
        return;
    }
    if (Session::current().token().isEmpty()) {
        if (done)
            done(NewsCommentError{QStringLiteral("未登录")});
        return;
    }
    NewsCommentRequestMag::deleteComment(id, this, [this, id, done](bool ok) {
        if (!ok) {
            if (done)
                done(NewsCommentError{QStringLiteral("删除失败")});
            return;
        }
        // The list changes only once the service has agreed, so a failure needs no undoing. After
        // dispose() setItems ignores the call.
        _removeFromList(id);
        if (done)
            done(std::nullopt);
    });
}

std::optional<NewsCommentModel> NewsCommentListMag::_copyWithLike(const NewsCommentModel& comment, const QString& id,
                                                                  int status)
{
    auto liked = [status](const NewsCommentModel& c) {
        // The count is adjusted here without fetching again: 7 becomes 8 on a like, and 0 stays 0
        // when a like is taken back.
        const qint64 up = status == 1 ? c.up + 1 : std::max<qint64>(0, c.up - 1);
        return c.copyWith(up, status);
    };
    if (comment.id == id)
        return liked(comment);
    for (int i = 0; i < comment.subItems.size(); ++i)
        if (comment.subItems[i].id == id) {
            QList<NewsCommentModel> subs = comment.subItems;
            subs[i] = liked(subs[i]);
            return comment.copyWith(std::nullopt, std::nullopt, std::nullopt, std::move(subs));
        }
    // Tells _applyLikeUpdate that neither this comment nor one of its replies has the id, so no
    // signal is sent for an unchanged list.
    return std::nullopt;
}

void NewsCommentListMag::_applyLikeUpdate(const QString& id, int status)
{
    QList<NewsCommentModel> next = m_items;
    bool changed = false;
    for (NewsCommentModel& c : next)
        if (auto copy = _copyWithLike(c, id, status)) {
            c = std::move(*copy);
            changed = true;
        }
    if (changed)
        setItems(std::move(next));
}

void NewsCommentListMag::toggleLike(const NewsCommentModel& comment, Result done)
{
    const QString id = comment.id.trimmed();
    // A second tap while the first is under way ends here. Both would carry the same old state,
    // ask for the same status and raise the count twice, from 7 to 9.
    if (id.isEmpty() || m_likesInFlight.contains(id) || m_disposed) {
        if (done)
            done(std::nullopt);
        return;
    }
    if (Session::current().token().isEmpty()) {
        if (done)
            done(NewsCommentError{QStringLiteral("未登录")});
        return;
    }
    m_likesInFlight.insert(id);
    const int status = comment.upped == 1 ? 0 : 1;
    NewsCommentRequestMag::upComment(id, status, this, [this, id, status, done](bool ok) {
        // Freed before the result is looked at, so a failed request does not block later taps on
        // this comment.
        m_likesInFlight.remove(id);
        if (!ok) {
            if (done)
                done(NewsCommentError{QStringLiteral("操作失败")});
            return;
        }
        if (!m_disposed)
            _applyLikeUpdate(id, status);
        if (done)
            done(std::nullopt);
    });
}

} // namespace app

/*
 * Keeps one symbol's post list and its paging state in step with the repository's answers. A load
 * takes a ticket from the pager, and its answer touches the list, the paging or the error text
 * only while the pager still holds that ticket; the caller's done runs either way. Loading flags
 * are computed from the pager rather than stored, so paging changes are bracketed by a snapshot
 * and a comparison that emits the signals. Likes, comment counts and removals find their post by
 * id and replace the whole list.
 */
#include "app/detail/post/postmag.h"

#include "app/detail/post/postrepository.h"

namespace app::detail {

PostMag& PostMag::instance()
{
    static PostMag mag;
    return mag;
}

// Emits even when the new list equals the old one, so the local updates below return early when
// they find nothing to change.
void PostMag::setPosts(QList<PostModel> posts)
{
    m_posts = std::move(posts);
    emit postsChanged();
}

// Compares by value, so `before` must be taken ahead of the first pager call; a snapshot taken
// later would hide the change and no signal would go out.
void PostMag::announce(const Paging& before)
{
    const Paging now = paging();
    if (now.loading != before.loading)
        emit isLoadingChanged();
    if (now.loadingMore != before.loadingMore)
        emit isLoadingMoreChanged();
    if (now.hasMore != before.hasMore)
        emit hasMoreChanged();
}

void PostMag::setInitialized(bool v)
{
    if (m_isInitialized != v) {
        m_isInitialized = v;
        emit isInitializedChanged();
    }
}

void PostMag::setErrorText(const OptText& v)
{
    if (m_errorText != v) {
        m_errorText = v;
        emit errorTextChanged();
    }
}

void PostMag::resetForTests()
{
    const Paging before = paging();
    m_pager.restart();
    ++m_initSerial;
    m_symbol.reset();
    m_likeInFlight.clear();
    setInitialized(false);
    setErrorText(std::nullopt);
    setPosts({});
    announce(before);
}

void PostMag::initialize(const QString& symbol, std::function<void()> done)
{
    const Paging before = paging();
    m_pager.restart();
    // Lets the callback below tell whether another initialize or a reset came in between; if so,
    // done still runs but the initialized flag is left alone.
    const quint64 serial = ++m_initSerial;
    m_symbol = symbol;
    setInitialized(false);
    setErrorText(std::nullopt);
    setPosts({});
    announce(before);
    loadFirstPage([this, serial, done = std::move(done)] {
        if (serial == m_initSerial)
            setInitialized(true);
        if (done)
            done();
    });
}

void PostMag::loadFirstPage(std::function<void()> done)
{
    // Without a symbol no request goes out, yet done runs at once, so initialize still completes
    // for an empty symbol.
    if (!_configValid()) {
        if (done)
            done();
        return;
    }
    // A newer load drops this one's result, and a further page under way with it.
    const Paging before = paging();
    m_pager.restart();
    // Dereferenced unchecked: this relies on the restart just above leaving the pager free to
    // begin.
    const auto ticket = *m_pager.begin();
    setErrorText(std::nullopt);
    announce(before);
    PostRepository::fetchPostListBySymbol(
        QStringLiteral("0"), *m_symbol, this,
        [this, ticket, done](QList<PostModel> page) {
            if (m_pager.holds(ticket)) {
                const Paging before = paging();
                // Read before the page is moved into setPosts. A page shorter than kPageSize
                // counts as the end of the list.
                const bool full = page.size() >= PostRepository::kPageSize;
                // An empty first page passes "0" because there is no last post to take an id from.
                // The pager is updated before setPosts, so a slot on postsChanged already reads
                // the new paging state.
                m_pager.arrived(page.isEmpty() ? QStringLiteral("0") : page.last().idText(), full);
                setPosts(std::move(page));
                announce(before);
            }
            if (done)
                done();
        },
        [this, ticket, done](const PostError& e) {
            if (m_pager.holds(ticket)) {
                const Paging before = paging();
                m_pager.arrivedLast();
                setErrorText(e.toString());
                announce(before);
            }
            if (done)
                done();
        });
}

void PostMag::loadMore(std::function<void()> done)
{
    const Paging before = paging();
    // No ticket is taken without a symbol or before a first page has come, and begin() itself may
    // refuse; in each case done runs with no request sent.
    const auto ticket = !_configValid() || m_pager.next().isEmpty() ? std::nullopt : m_pager.begin();
    if (!ticket) {
        if (done)
            done();
        return;
    }
    setErrorText(std::nullopt);
    announce(before);
    PostRepository::fetchPostListBySymbol(
        m_pager.next(), *m_symbol, this,
        [this, ticket = *ticket, done](QList<PostModel> page) {
            if (m_pager.holds(ticket)) {
                const Paging before = paging();
                if (page.isEmpty()) {
                    m_pager.arrivedLast();
                } else {
                    m_pager.arrived(page.last().idText(), page.size() >= PostRepository::kPageSize);
                    QList<PostModel> all = m_posts;
                    all += page;
                    setPosts(std::move(all));
                }
                announce(before);
            }
            if (done)
                done();
        },
        [this, ticket = *ticket, done](const PostError& e) {
            if (m_pager.holds(ticket)) {
                const Paging before = paging();
                m_pager.arrivedLast();
                setErrorText(e.toString());
                announce(before);
            }
            if (done)
                done();
        });
}

// Sends one request per post id at a time: a call for an id under way, or for an empty id, returns
// without running done or fail.
void PostMag::toggleLike(const PostModel& post, std::function<void()> done, std::function<void(const PostError&)> fail)
{
    const QString id = post.idText();
    if (id.isEmpty() || m_likeInFlight.contains(id))
        return;
    m_likeInFlight.insert(id);
    // Fixed before the request, so the answer applies the direction that was asked for even if the
    // list has changed meanwhile.
    const bool unlike = post.isLiked();
    auto ok = [this, id, unlike, done] {
        // Not tied to a paging ticket: the post is looked up by id, and if the list no longer has
        // it, nothing changes.
        _applyLikeUpdate(id, unlike ? 0 : 1);
        m_likeInFlight.remove(id);
        if (done)
            done();
    };
    auto failed = [this, id, fail](const PostError& e) {
        m_likeInFlight.remove(id);
        if (fail)
            fail(e);
    };
    if (unlike)
        PostRepository::unlike(id, this, ok, failed);
    else
        PostRepository::like(id, this, ok, failed);
}

void PostMag::updateLikeStatusLocal(const QString& postId, int liked)
{
    if (!postId.isEmpty())
        _applyLikeUpdate(postId, liked);
}

void PostMag::_applyLikeUpdate(const QString& postId, int liked)
{
    if (m_posts.isEmpty())
        return;
    QList<PostModel> next = m_posts;
    for (PostModel& p : next) {
        if (p.idText() != postId)
            continue;
        // Any value but 1 counts down, and the count stops at 0: 4 likes become 5 or 3, while 0
        // stays 0 on an unlike.
        const qint64 count = std::max<qint64>(0, p.likeCount() + (liked == 1 ? 1 : -1));
        p = p.copyWith(p.counter.value_or(CounterModel{}).copyWith(std::nullopt, count), liked);
        setPosts(std::move(next));
        return;
    }
}

void PostMag::updateCommentCountLocal(const QString& postId, qint64 count)
{
    if (postId.isEmpty())
        return;
    // The edits go to a copy; m_posts stays as it was until setPosts swaps it in and signals.
    QList<PostModel> next = m_posts;
    for (PostModel& p : next) {
        if (p.idText() != postId)
            continue;
        if (p.counter && p.counter->commentCount == count)
            return;
        p = p.copyWith(p.counter.value_or(CounterModel{}).copyWith(std::max<qint64>(0, count)));
        setPosts(std::move(next));
        return;
    }
}

void PostMag::removePostById(const QString& postId)
{
    if (postId.isEmpty())
        return;
    QList<PostModel> next;
    for (const PostModel& p : m_posts)
        if (p.idText() != postId)
            next << p;
    // A shorter list means a post was dropped; an unknown id emits nothing.
    if (next.size() < m_posts.size())
        setPosts(std::move(next));
}

} // namespace app::detail

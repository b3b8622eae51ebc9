#pragma once

#include "app/core/pager.h"
#include "app/detail/post/postmodels.h"

#include <QObject>
#include <QSet>
#include <functional>

namespace app::detail {

// The posts of the symbol the posts tab shows, paged back by the last post's id. Every
// posts view shares the one instance; each change of a value is announced once.
class PostMag : public QObject {
    Q_OBJECT
public:
    static PostMag& instance();
    PostMag() = default;

    [[nodiscard]] const QList<PostModel>& posts() const { return m_posts; }
    // The pager's: a page under way is the first one while there is no last id yet.
    [[nodiscard]] bool isLoading() const { return m_pager.loading() && m_pager.next().isEmpty(); }
    [[nodiscard]] bool isLoadingMore() const { return m_pager.loading() && !m_pager.next().isEmpty(); }
    [[nodiscard]] bool isInitialized() const { return m_isInitialized; }
    [[nodiscard]] const OptText& errorText() const { return m_errorText; }
    [[nodiscard]] bool hasMore() const { return m_pager.hasMore(); }
    [[nodiscard]] const OptText& symbol() const { return m_symbol; }
    // The last post's id the next page is asked before; none until a first page came.
    [[nodiscard]] OptText nextMaxId() const { return m_pager.next().isEmpty() ? OptText() : OptText(m_pager.next()); }
    [[nodiscard]] const QSet<QString>& likeInFlight() const { return m_likeInFlight; }

    // Starts over for a symbol: empty list, then its first page; done runs after it.
    void initialize(const QString& symbol, std::function<void()> done = {});
    // The first page again (retry and refresh); the list stays while it loads.
    void loadFirstPage(std::function<void()> done = {});
    void loadMore(std::function<void()> done = {});
    // Likes or unlikes on the service, then updates the list; a failure goes to fail only.
    void toggleLike(const PostModel& post, std::function<void()> done = {}, std::function<void(const PostError&)> fail = {});
    // A like made elsewhere (the post detail); liked is 1 or 0.
    void updateLikeStatusLocal(const QString& postId, int liked);
    // A comment written in the post detail: the list shows the detail's new count, and a
    // detail opened again from the list starts from it.
    void updateCommentCountLocal(const QString& postId, qint64 count);
    void removePostById(const QString& postId);

    // Back to the state of a new manager (tests of the shared instance).
    void resetForTests();

    [[nodiscard]] bool _configValid() const { return m_symbol && !m_symbol->isEmpty(); }
    void _applyLikeUpdate(const QString& postId, int liked);

signals:
    void postsChanged();
    void isLoadingChanged();
    void isLoadingMoreChanged();
    void isInitializedChanged();
    void errorTextChanged();
    void hasMoreChanged();

private:
    struct Paging {
        bool loading, loadingMore, hasMore;
    };
    [[nodiscard]] Paging paging() const { return {isLoading(), isLoadingMore(), hasMore()}; }
    // Announces what the pager changed since `before`.
    void announce(const Paging& before);
    void setPosts(QList<PostModel> posts);
    void setInitialized(bool v);
    void setErrorText(const OptText& v);

    QList<PostModel> m_posts;
    bool m_isInitialized = false;
    OptText m_errorText;
    OptText m_symbol;
    QSet<QString> m_likeInFlight;
    // Pages by the last post's id ("" before the first page), and holds whether a page is
    // under way and whether there is more. initialize and loadFirstPage start it again, so a
    // page of another symbol or an older refresh is dropped.
    Pager<QString> m_pager;
    quint64 m_initSerial = 0;
};

} // namespace app::detail

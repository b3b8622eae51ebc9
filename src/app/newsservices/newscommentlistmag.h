#pragma once

#include "app/core/pager.h"
#include "app/newsservices/newscommentmag.h"

#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

namespace app {

// The comments of one item while its panel is open: pages by "lt_id", the user's
// just-sent comments, likes and deletions. Every change publishes a new list.
class NewsCommentListMag : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    using Result = std::function<void(std::optional<NewsCommentError> error)>;

    explicit NewsCommentListMag(const QString& itemId, QObject* parent = nullptr);

    [[nodiscard]] const QString& itemId() const { return m_itemId; }
    [[nodiscard]] const QList<NewsCommentModel>& items() const { return m_items; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool isLoadingMore() const { return m_isLoadingMore; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] const std::optional<QString>& errorText() const { return m_errorText; }
    // The last comment's id the next page is asked below; none until a page brought one.
    [[nodiscard]] std::optional<QString> nextLtId() const
    {
        return m_pager.next().isEmpty() ? std::nullopt : std::optional<QString>(m_pager.next());
    }
    [[nodiscard]] const QSet<QString>& likesInFlight() const { return m_likesInFlight; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

    void loadFirstPage(Done done = {});
    void loadMore(Done done = {});
    void prependComment(const NewsCommentModel& comment);
    void appendPendingReply(const QString& parentId, const NewsCommentModel& reply);
    // Fail with "未登录", "删除失败" or "操作失败"; the list changes only once the service agreed.
    void deleteComment(const NewsCommentModel& comment, Result done);
    void toggleLike(const NewsCommentModel& comment, Result done);
    // Later answers change nothing.
    void dispose();

    // The copy of comment with the like of id applied, or none when neither it nor a reply has id.
    [[nodiscard]] static std::optional<NewsCommentModel> _copyWithLike(const NewsCommentModel& comment,
                                                                      const QString& id, int status);

signals:
    void itemsChanged();
    void isLoadingChanged();
    void isLoadingMoreChanged();
    void hasMoreChanged();
    void errorTextChanged();

private:
    void setItems(QList<NewsCommentModel> items);
    void setLoading(bool v);
    void setLoadingMore(bool v);
    void setHasMore(bool v);
    void setErrorText(std::optional<QString> v);
    void _removeFromList(const QString& id);
    void _applyLikeUpdate(const QString& id, int status);

    QString m_itemId;
    QList<NewsCommentModel> m_items;
    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    bool m_hasMore = true; // as last announced; the pager's once a page has come
    std::optional<QString> m_errorText;
    // Pages by the last comment's id ("" before a page brought one); a load drops the
    // page of the one before it.
    Pager<QString> m_pager;
    QSet<QString> m_likesInFlight;
    bool m_disposed = false;
};

} // namespace app

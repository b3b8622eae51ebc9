#pragma once

#include "app/detail/post/postmodels.h"

#include <QObject>
#include <functional>

namespace app::detail {

// The community service: one request to its path "/" per operation, told apart by
// "action". Results and failures arrive on the UI loop, bound to the context object.
class PostRepository {
public:
    using Fail = std::function<void(const PostError&)>;
    template <typename T>
    using Done = std::function<void(T)>;
    using Ok = std::function<void()>;

    static constexpr int kPageSize = 20;
    static constexpr int kCommentLimit = 10;

    static void fetchPostListBySymbol(const QString& maxId, const QString& symbol, QObject* context,
                                      Done<QList<PostModel>> done, Fail fail);
    static void fetchPostComments(const QString& postId, QObject* context, Done<QList<PostCommentModel>> done, Fail fail);
    static void deleteFeed(const QString& postId, QObject* context, Ok done, Fail fail);
    static void like(const QString& postId, QObject* context, Ok done, Fail fail);
    static void unlike(const QString& postId, QObject* context, Ok done, Fail fail);
    static void postComment(const QString& content, const QString& postId, const OptText& referId, QObject* context,
                            Done<PostCommentModel> done, Fail fail);

    // A whole reply read as each request reads it; each throws PostError.
    [[nodiscard]] static QList<PostModel> readPostList(const ordered_json& reply);
    [[nodiscard]] static QList<PostCommentModel> readComments(const ordered_json& reply);
    // A like, an unlike or a removal: the refusal's words when it brings none.
    static void readAction(const ordered_json& reply, const char* refused);
    [[nodiscard]] static PostCommentModel readNewComment(const ordered_json& reply);

    // The text mixed into a comment's "access_token": environment QUVIO_COMMUNITY_SHARED_TEXT,
    // then the setting "community_shared_text", then the service's default. Never logged.
    [[nodiscard]] static QString sharedText();
    [[nodiscard]] static QString accessToken(const QString& deviceToken, const QString& content);

private:
    static void _postLikeAction(const QString& action, const QString& postId, QObject* context, Ok done,
                                Fail fail);
};

} // namespace app::detail

#pragma once

#include "app/detail/post/postmodels.h"
#include "corekit/net/headermap.h"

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

    static constexpr int kPageSize = 20;
    static constexpr int kCommentLimit = 10;

    static void fetchPostListBySymbol(const QString& maxId, const QString& symbol, QObject* context,
                                      Done<QList<PostModel>> done, Fail fail);
    static void fetchPostComments(const QString& postId, QObject* context, Done<QList<PostCommentModel>> done, Fail fail);
    static void deleteFeed(const QString& postId, QObject* context, Done<PostStatus> done, Fail fail);
    static void like(const QString& postId, QObject* context, Done<PostStatus> done, Fail fail);
    static void unlike(const QString& postId, QObject* context, Done<PostStatus> done, Fail fail);
    static void postComment(const QString& content, const QString& postId, const OptText& referId, QObject* context,
                            Done<PostCommentModel> done, Fail fail);

    // Built anew for every request: version, app id, agent, install id, token, version again.
    [[nodiscard]] static corekit::HeaderMap _wbConnectHeaders();
    // The reply as an object; throws PostError otherwise.
    [[nodiscard]] static ordered_json _decodeBodyMap(const ordered_json& body);
    // The decoding steps of each reply; each throws PostError.
    [[nodiscard]] static QList<PostModel> readPostList(const ordered_json& body);
    [[nodiscard]] static QList<PostCommentModel> readComments(const ordered_json& body);
    [[nodiscard]] static PostStatus readStatus(const ordered_json& body, const QString& defaultMessage);
    [[nodiscard]] static PostCommentModel readNewComment(const ordered_json& body);

    // The text mixed into a comment's "access_token": environment QUVIO_COMMUNITY_SHARED_TEXT,
    // then the setting "community_shared_text", then the service's default. Never logged.
    [[nodiscard]] static QString sharedText();
    [[nodiscard]] static QString accessToken(const QString& deviceToken, const QString& content);

private:
    static void _postLikeAction(const QString& action, const QString& postId, QObject* context, Done<PostStatus> done,
                                Fail fail);
};

} // namespace app::detail

#pragma once

#include "app/detail/post/postmodels.h"

#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app::detail {

class ActionItem;

// Opens a post's "详情" panel, 414 wide.
class PostDetailView {
public:
    using Opener = std::function<void(const PostModel&)>;
    // With an opener, only the opener runs.
    static void open(QWidget* context, const PostModel& post, Opener opener = {});
};

// One comment: avatar, nick with its membership icon, the text (a reply names whom it
// answers) and the time, region and reply icon.
class CommentTile : public QWidget {
    Q_OBJECT
public:
    CommentTile(const PostCommentModel& comment, std::function<void(const PostCommentModel&)> onReply, QWidget* parent = nullptr);
    [[nodiscard]] static QString _vipAsset(const PostCommentModel& comment);
    // The content as drawn: "回复" + nick + ":  " + content for a reply, else the content.
    [[nodiscard]] static QString _contentText(const PostCommentModel& comment);
    [[nodiscard]] static bool isReply(const PostCommentModel& comment);
    [[nodiscard]] const PostCommentModel& comment() const { return m_comment; }
    [[nodiscard]] QLabel* contentLabel() const { return m_content; }
    [[nodiscard]] QWidget* vipIcon() const { return m_vip; }
    void reply();

private:
    PostCommentModel m_comment;
    std::function<void(const PostCommentModel&)> m_onReply;
    QLabel* m_content = nullptr;
    QWidget* m_vip = nullptr;
};

class PostDetailBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 600;

    explicit PostDetailBody(const PostModel& post, QWidget* parent = nullptr);

    [[nodiscard]] const PostModel& item() const { return m_item; }
    [[nodiscard]] const QList<PostCommentModel>& comments() const { return m_comments; }
    [[nodiscard]] bool isLoadingComments() const { return m_loading; }
    [[nodiscard]] bool isLiking() const { return m_liking; }
    [[nodiscard]] qint64 headerCount() const;
    [[nodiscard]] QLabel* headerBadge() const { return m_badge; }
    [[nodiscard]] QLabel* endLabel() const { return m_end; }
    [[nodiscard]] ActionItem* likeButton() const { return m_like; }
    [[nodiscard]] QWidget* commentField() const { return m_field; }
    [[nodiscard]] QList<QWidget*> thumbnails() const { return m_thumbs; }
    [[nodiscard]] QList<CommentTile*> tiles() const;
    [[nodiscard]] QScrollArea* scroll() const { return m_scroll; }

    void _loadComments();
    void _onLikeTap();
    void _openCommentBox(const OptText& referId = std::nullopt, const OptText& referNick = std::nullopt);
    // A new comment from the composer: first in the list, the count one up.
    void addComment(const PostCommentModel& comment);
    [[nodiscard]] static QString _postRegionText(const PostModel& post);

private:
    void rebuild();
    void rebuildBottomBar();
    QWidget* _buildPostBlock(QWidget* parent);
    QWidget* _buildDisclaimer(QWidget* parent);
    QWidget* _buildCommentHeader(QWidget* parent);

    PostModel m_item;
    QList<PostCommentModel> m_comments;
    bool m_loading = true;
    bool m_liking = false;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QWidget* m_bar = nullptr;
    QWidget* m_field = nullptr;
    ActionItem* m_like = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_end = nullptr;
    QList<QWidget*> m_thumbs;
};

} // namespace app::detail

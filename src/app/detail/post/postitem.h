#pragma once

#include "app/detail/post/postmodels.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace app {
class HoverLightContainer;
class OneLineText;
}

namespace app::detail {

class PostContentTextWidget;

// A picture of assets/ at a fixed size: SVG (tinted when asked) or raster, contain fit.
class PostAssetIcon : public QWidget {
    Q_OBJECT
public:
    PostAssetIcon(QString path, QSize size, std::optional<QColor> tint = std::nullopt, QWidget* parent = nullptr);
    [[nodiscard]] const QString& path() const { return m_path; }
    void setPath(QString path)
    {
        m_path = std::move(path);
        update();
    }
    [[nodiscard]] const std::optional<QColor>& tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_path;
    std::optional<QColor> m_tint;
};

// A round avatar: the cached network image of a URL, or a grey person on the light surface.
class PostAvatar : public QWidget {
    Q_OBJECT
public:
    PostAvatar(const QString& url, int diameter, int iconSize, QWidget* parent = nullptr);
    [[nodiscard]] bool isPlaceholder() const { return m_placeholder; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_icon;
    bool m_placeholder;
};

// The author's badge: the picture of the kind of the post's VIP tags, 6 px after the nick.
class PostVipBadge : public QWidget {
    Q_OBJECT
public:
    PostVipBadge(const PostModel& post, int size = 16, QWidget* parent = nullptr);
    // A badge of a given picture (a comment's), nothing when empty.
    PostVipBadge(const QString& asset, int size, QWidget* parent = nullptr);
    [[nodiscard]] static QString _vipAssetForPost(const PostModel& post);
    [[nodiscard]] const QString& asset() const { return m_asset; }

private:
    QString m_asset;
};

// An icon, 4 px, and a count, on a hover surface.
class ActionItem : public QWidget {
    Q_OBJECT
public:
    ActionItem(const QString& asset, std::optional<qint64> count, std::function<void()> onTap,
               std::optional<QColor> tint = std::nullopt, std::optional<QColor> textColor = std::nullopt,
               QWidget* parent = nullptr);
    [[nodiscard]] QLabel* countLabel() const { return m_count; }
    [[nodiscard]] PostAssetIcon* icon() const { return m_icon; }
    void tap();

private:
    std::function<void()> m_onTap;
    PostAssetIcon* m_icon = nullptr;
    QLabel* m_count = nullptr;
    HoverLightContainer* m_surface = nullptr;
};

// A post's vote: one bar row per option, the end time and whether it has ended.
class PostVoteCard : public QWidget {
    Q_OBJECT
public:
    explicit PostVoteCard(const PostModel& post, QWidget* parent = nullptr);

    struct Share {
        qint64 count = 0; // below 0 counts as 0
        double share = 0; // 0 ... 1
        int percent = 0;  // rounded, halves away from zero
    };
    [[nodiscard]] static qint64 totalOf(const VoteModel& vote);
    [[nodiscard]] static Share shareOf(std::optional<qint64> num, qint64 total);
    // "截止时间：yyyy-MM-dd HH:mm" in local time; empty below 1.
    [[nodiscard]] static QString _formatEndTime(std::optional<qint64> end);
    [[nodiscard]] static bool _isEnded(std::optional<qint64> end, qint64 nowMs);
    // The line of an option row: name (or "选项"), two blanks, count, "票  ", percent, "%".
    [[nodiscard]] static QString optionLine(const VoteOptionModel& option, qint64 total);

    [[nodiscard]] bool isEmptyCard() const { return m_empty; }
    [[nodiscard]] OneLineText* endLabel() const { return m_end; }
    [[nodiscard]] QLabel* chip() const { return m_chip; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_empty = true;
    OneLineText* m_end = nullptr;
    QLabel* m_chip = nullptr;
};

// One card of the posts list.
class PostItem : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(const PostModel&)>;
    struct Actions {
        Action like;
        Action remove;     // after the confirmation
        Action openDetail; // the comment count and the preview
    };

    PostItem(const PostModel& post, Actions actions, QWidget* parent = nullptr);

    [[nodiscard]] const PostModel& post() const { return m_post; }
    [[nodiscard]] PostContentTextWidget* contentText() const { return m_text; }
    [[nodiscard]] ActionItem* commentAction() const { return m_comment; }
    [[nodiscard]] ActionItem* likeAction() const { return m_like; }
    [[nodiscard]] QWidget* deleteIcon() const { return m_delete; }
    [[nodiscard]] QWidget* preview() const { return m_preview; }
    [[nodiscard]] QList<QWidget*> thumbnails() const { return m_thumbs; }
    // Asks "删除该条帖子？"; only the confirm runs the delete action.
    void askDelete();

    [[nodiscard]] static bool _isOwnPost(const PostModel& post);
    [[nodiscard]] static QStringList _extractImageUrls(const PostModel& post);
    [[nodiscard]] static QString _vipHeadAssetForComment(const PostCommentModel& comment);
    // "刚刚", "N分钟前", "N小时前", "N天前"; above 9999999999 the time is in ms.
    [[nodiscard]] static QString _formatRelativeTime(std::optional<qint64> created);
    [[nodiscard]] static QString _formatRelativeTime(std::optional<qint64> created, qint64 nowMs);
    // A commenter's avatar: 24 px, in a 28 px box under its frame when it has one.
    [[nodiscard]] static QWidget* _buildCommentAvatar(const PostCommentModel& comment, QWidget* parent);
    // The first `limit` pictures: one big, else a wrapping grid of 96 px thumbnails.
    [[nodiscard]] static QWidget* _buildImageSection(const QStringList& urls, int limit, QSize single, QWidget* parent,
                                                     QList<QWidget*>* thumbs = nullptr);

    // The card's height at a width (the list's row height).
    [[nodiscard]] static int measureHeight(const PostModel& post, int width);

signals:
    // The text expanded or collapsed: the card has a new height.
    void heightChanged();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PostModel m_post;
    Actions m_actions;
    PostContentTextWidget* m_text = nullptr;
    ActionItem* m_comment = nullptr;
    ActionItem* m_like = nullptr;
    QWidget* m_delete = nullptr;
    QWidget* m_preview = nullptr;
    QList<QWidget*> m_thumbs;
    QWidget* m_bar = nullptr;
};

} // namespace app::detail

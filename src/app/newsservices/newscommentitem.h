#pragma once

#include "app/newsservices/newscommentmag.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

namespace app {

// Plain text in lines at the widget's width (never read as markup), with a line height.
class NewsCommentTextBlock : public QWidget {
    Q_OBJECT
public:
    NewsCommentTextBlock(QString text, QFont font, qreal lineHeight, std::function<QColor()> color, int maxLines = 0,
                         QWidget* parent = nullptr);
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QStringList lines(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : 300)}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    QFont m_font;
    qreal m_lineHeight;
    std::function<QColor()> m_color;
    int m_maxLines;
};

// One top-level comment with its replies: avatar, nick and badge, text, age and region,
// like / reply / delete. It keeps no state; the panel builds it again on every change.
class NewsCommentItem : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(const NewsCommentModel&)>;
    NewsCommentItem(NewsCommentModel comment, Action onReply, Action onLike, Action onDelete, QWidget* parent = nullptr);

    [[nodiscard]] const NewsCommentModel& comment() const { return m_comment; }
    // The height the row takes at a width.
    [[nodiscard]] static int measure(const NewsCommentModel& comment, int width);

    // The time text of a created-at value.
    [[nodiscard]] static QString _formatRelativeTime(const std::optional<QString>& createdAt);
    [[nodiscard]] static QString _formatDisplayTime(const QDateTime& at, const QString& text);
    [[nodiscard]] static QString _relativeFromDateTime(const QDateTime& at);
    [[nodiscard]] static QString _formatAbsoluteTime(const QDateTime& at);
    [[nodiscard]] static std::optional<QDateTime> _dateTimeFromMillis(const QString& text);
    [[nodiscard]] static std::optional<QDateTime> _tryParseLooseDateTime(const QString& text);
    // The badge picture of a comment, empty for none.
    [[nodiscard]] static QString _vipBadgeAsset(const NewsCommentModel& comment);
    [[nodiscard]] static bool _isOwnComment(const NewsCommentModel& comment);
    // The left part of a meta line: age and region.
    [[nodiscard]] static QString metaText(const NewsCommentModel& comment);
    // Asks "删除该条评论？" and calls onDelete only when confirmed.
    void _onDeleteTap(const NewsCommentModel& comment);

private:
    QWidget* _avatar();
    QWidget* _nickLine(const NewsCommentModel& c, double size);
    QWidget* _buildVipBadge(const NewsCommentModel& c, int size);
    QWidget* _buildMetaActions(const NewsCommentModel& c, bool topLevel);
    QWidget* _buildSubItemsBox();
    QWidget* _buildUnderReviewBadge();

    NewsCommentModel m_comment;
    Action m_onReply, m_onLike, m_onDelete;
};

} // namespace app

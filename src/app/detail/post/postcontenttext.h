#pragma once

#include "app/detail/post/postmodels.h"

#include <QFont>
#include <QWidget>

class QTextLayout;

namespace app::detail {

// One run of a post's text: body style, accent (the tags), or the tappable toggle.
struct PostTextSpan {
    enum class Style { Body, Accent, Toggle };
    QString text;
    Style style = Style::Body;
    bool operator==(const PostTextSpan&) const = default;
};
using PostTextSpans = QList<PostTextSpan>;

// The tags, body and collapse of a post's text, measured with QTextLayout at the width given.
class PostContentLayout {
public:
    static const QString kExpand;   // " 展开", a word joiner keeps the pair together
    static const QString kCollapse; // " 收起"
    static const QString kEllipsis; // "..."

    // "#name#  " per channel, then "$name$  " per symbol (a blank between two), or the
    // content's own "$…$" tag when the post names no symbols.
    [[nodiscard]] static PostTextSpans _buildLeadingSpans(const QList<ChannelModel>& channels, const QList<SymbolBean>& symbols,
                                                          const QString& content);
    [[nodiscard]] static QString _bodyText(const QString& content, const QList<SymbolBean>& symbols);

    struct Lines {
        int count = 0;
        double lastWidth = 0;
        bool exceeded = false; // more lines than maxLines (when a limit is given)
    };
    // The one layout function: every measurement goes through it, so tests can count them.
    [[nodiscard]] static Lines measure(const QString& text, const QFont& font, double width, int maxLines = 0);
    [[nodiscard]] static quint64 layoutCount();

    enum class Shape { Empty, Whole, Collapsed, Expanded };
    struct Result {
        Shape shape = Shape::Empty;
        PostTextSpans spans;
    };

    PostContentLayout(const PostModel& post, int maxLines, QFont font);
    [[nodiscard]] bool isEmpty() const { return m_leading.isEmpty() && m_body.isEmpty(); }
    [[nodiscard]] const PostTextSpans& leading() const { return m_leading; }
    [[nodiscard]] const QString& body() const { return m_body; }
    // What to draw at width for the expanded flag.
    [[nodiscard]] Result resolve(double width, bool expanded) const;
    // The longest body prefix whose collapsed form fits maxLines at width.
    [[nodiscard]] int _maxBodyPrefixLen(double width) const;
    [[nodiscard]] bool didExceedAt(int n, double width) const;

private:
    [[nodiscard]] QString leadingText() const;
    PostTextSpans m_leading;
    QString m_body;
    int m_maxLines;
    QFont m_font;
};

// A post's text: tags in the accent colour, the body, and the inline " 展开" / " 收起"
// toggle once it is longer than its line limit (5 in the list, 999 in the detail). The text is
// drawn from text formats, never as rich text.
class PostContentTextWidget : public QWidget {
    Q_OBJECT
public:
    PostContentTextWidget(const PostModel& post, int maxLines, QWidget* parent = nullptr);
    ~PostContentTextWidget() override;

    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    [[nodiscard]] PostContentLayout::Shape shape() const { return m_result.shape; }
    // The whole text shown, runs joined.
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] const PostTextSpans& spans() const { return m_result.spans; }
    // The toggle's area, empty when there is none.
    [[nodiscard]] QRect toggleRect() const;
    void toggle();
    // The selected characters (line breaks as "\n"), empty when none.
    [[nodiscard]] QString selectedText() const;
    void clearSelection();

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

signals:
    void expandedChanged(bool expanded);
    // The text needs another height (toggled, or laid out at a new width).
    void heightNeedChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void relayout(int width);
    void applyFormats();
    PostContentLayout m_layout;
    bool m_expanded = false;
    int m_width = -1;
    PostContentLayout::Result m_result;
    std::unique_ptr<QTextLayout> m_text;
    int m_height = 0;
    bool m_pressedToggle = false;
    [[nodiscard]] int cursorAt(QPointF pos) const;
    int m_anchor = -1;
    int m_caret = -1;
};

} // namespace app::detail

/*
 * Declares the widgets for reading and writing the comments of one news item.
 * NewsCommentPanel::open is the entry point and hands back a RightSlidePopupPanel, while
 * NewsCommentPanelBody holds the item, the list and the handlers for scrolling, refreshing,
 * replying, liking and deleting. NewsCommentPopup is the separate editor, which reports a comment
 * through its Sent callback. That callback carries just the sent comment, whereas _onCommentSent
 * in the body also takes the comment replied to, so the code opening the editor has to supply that
 * second value itself.
 */
#pragma once

#include "app/news/newsmodel.h"
#include "app/newsservices/newscommentmag.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QScrollBar;
class QStackedWidget;
class QVariantAnimation;

namespace app {

class CommonPopupPanel;
class EmojiPicker;
class HoverWidget;
class InfiniteListView;
class NewsCommentListMag;
class RightSlidePopupPanel;

// The comments of one flash item in a panel from the right edge.
class NewsCommentPanel {
public:
    static constexpr int kWidth = 414;
    static RightSlidePopupPanel* open(QWidget* context, const NewsModel& item);
};

// The panel's content: headline, "全部评论" with the count, the list, the input bar.
class NewsCommentPanelBody : public QWidget {
    Q_OBJECT
public:
    explicit NewsCommentPanelBody(NewsModel item, QWidget* parent = nullptr);
    ~NewsCommentPanelBody() override;

    // Trims on every call and leaves m_item as received: an id of " 42 " gives "42", and one of
    // blanks gives an empty string.
    [[nodiscard]] QString _flashId() const { return m_item.id.trimmed(); }
    // Static, like the colour below, so both depend on the item passed in and not on a built
    // panel.
    [[nodiscard]] static QString _newsTitle(const NewsModel& item);
    [[nodiscard]] static QColor _newsTitleColor(const NewsModel& item);
    [[nodiscard]] NewsCommentListMag* listMag() const { return m_listMag; }
    [[nodiscard]] InfiniteListView* list() const { return m_list; }
    // "empty", "loading", "error" or "list".
    [[nodiscard]] QString listState() const;
    [[nodiscard]] QString countText() const;
    [[nodiscard]] bool showBackToTop() const { return m_showBackToTop; }
    [[nodiscard]] QWidget* backToTopButton() const { return m_backToTop; }
    [[nodiscard]] HoverWidget* inputBar() const { return m_inputBox; }
    [[nodiscard]] QWidget* refreshButton() const { return m_refresh; }

    void _handleScroll();
    void _scrollToTop();
    // The default is an empty std::function, and calling an empty one throws
    // std::bad_function_call, so it has to be tested before use. The same holds for
    // _refreshCommentCount.
    void _onRefresh(std::function<void()> done = {});
    void _onInputTap();
    void _onReplyPlaceholder(const NewsCommentModel& comment);
    void _onCommentSent(const NewsCommentModel& sent, const std::optional<NewsCommentModel>& replyTo);
    [[nodiscard]] QString _topLevelParentIdFor(const NewsCommentModel& comment) const;
    void _onLikeTap(const NewsCommentModel& comment);
    void _onDeleteTap(const NewsCommentModel& comment);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void _refreshCommentCount(std::function<void()> done = {});
    void rebuild();
    void syncRows();
    void placeBackToTop();
    [[nodiscard]] int rowWidth() const;

    // The body's own copy, so it does not depend on how long the caller's item lives.
    NewsModel m_item;
    // This pointer and m_stack have no default value, unlike the widgets below, so the constructor
    // has to set them before anything reads them.
    NewsCommentListMag* m_listMag;
    QStackedWidget* m_stack;
    QLabel* m_errorText = nullptr;
    InfiniteListView* m_list = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_backToTop = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_refresh = nullptr;
    HoverWidget* m_inputBox = nullptr;
    QVariantAnimation* m_scrollAnim = nullptr;
    QList<NewsCommentModel> m_rows;
    int m_measuredWidth = 0;
    bool m_showBackToTop = false;
};

// The editor of a comment or a reply, with the emoji panel.
class NewsCommentPopup : public QWidget {
    Q_OBJECT
public:
    using Sent = std::function<void(const NewsCommentModel& sent)>;
    static constexpr int kWidth = 420;
    // The login page instead when signed out.
    static NewsCommentPopup* open(QWidget* context, const QString& itemId, Sent onSent,
                                  const std::optional<QString>& replyId = std::nullopt,
                                  const std::optional<QString>& replyNick = std::nullopt);
    [[nodiscard]] static bool isSignedIn();

    NewsCommentPopup(QString itemId, std::optional<QString> replyId, std::optional<QString> replyNick, Sent onSent,
                     QWidget* parent = nullptr);
    [[nodiscard]] QPlainTextEdit* input() const { return m_input; }
    [[nodiscard]] bool isSending() const { return m_isSending; }
    [[nodiscard]] bool showEmojiPanel() const { return m_showEmojiPanel; }
    [[nodiscard]] EmojiPicker* emojiPicker() const { return m_picker; }
    [[nodiscard]] QWidget* emojiBox() const { return m_emojiBox; }
    [[nodiscard]] HoverWidget* sendButton() const { return m_send; }
    [[nodiscard]] HoverWidget* emojiToggle() const { return m_toggle; }
    [[nodiscard]] QString sendText() const;
    void setPanel(CommonPopupPanel* panel);

    void _send();
    void _toggleEmojiPanel();

protected:
    // Returning true swallows the event before the watched object sees it; returning false lets it
    // through.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_itemId;
    // Both default to nullopt in open(), which marks a plain comment. The optional keeps "no
    // reply" distinct from an empty string.
    std::optional<QString> m_replyId, m_replyNick;
    Sent m_onSent;
    // The five widget pointers from here to m_picker have no default value, so the constructor
    // must set each one before a getter or the event filter can use it.
    QPlainTextEdit* m_input;
    HoverWidget* m_send;
    HoverWidget* m_toggle;
    QWidget* m_emojiBox;
    EmojiPicker* m_picker;
    // Typed as QObject because the panel class is only forward declared here, so panel() has to
    // cast it back. QPointer turns null when the panel is destroyed, so panel() can return null.
    QPointer<QObject> m_panel; // the CommonPopupPanel it lies in
    [[nodiscard]] CommonPopupPanel* panel() const;
    bool m_isSending = false;
    bool m_showEmojiPanel = false;
};

} // namespace app

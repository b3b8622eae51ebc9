#pragma once

#include "app/detail/post/postmodels.h"

#include <QWidget>
#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace app {
class EmojiPicker;
class HoverLightContainer;
}

namespace app::detail {

class PostAssetIcon;

// The composer of a comment on a post, or a reply to one of its comments.
class PostCommentPopup {
public:
    using Success = std::function<void(const PostCommentModel&)>;
    // Signed out: the login page instead. Otherwise a "评论" / "回复" panel, 420 wide.
    static void open(QWidget* context, const QString& postId, Success onSuccess, const OptText& referId = std::nullopt,
                     const OptText& referNick = std::nullopt);
    [[nodiscard]] static QString titleFor(const OptText& referNick);
};

class PostCommentPopupBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinLines = 3;
    static constexpr int kMaxLines = 6;

    PostCommentPopupBody(QString postId, PostCommentPopup::Success onSuccess, OptText referId, OptText referNick,
                         QWidget* parent = nullptr);

    [[nodiscard]] QString _hint() const;
    void _toggleEmojiPanel();
    void _send();

    [[nodiscard]] QPlainTextEdit* field() const { return m_field; }
    [[nodiscard]] QPushButton* sendButton() const { return m_send; }
    [[nodiscard]] EmojiPicker* emojiPanel() const { return m_emoji; }
    [[nodiscard]] bool isSending() const { return m_sending; }
    [[nodiscard]] bool isEmojiShown() const { return m_emojiShown; }
    // The field's height for a number of lines (kMinLines to kMaxLines).
    [[nodiscard]] int fieldHeightFor(int lines) const;

private:
    void fitField();
    void setSending(bool on);
    void applySkin();
    void closePopup();
    void relayoutPanel();

    QString m_postId;
    PostCommentPopup::Success m_onSuccess;
    OptText m_referId, m_referNick;
    QPlainTextEdit* m_field = nullptr;
    QPushButton* m_send = nullptr;
    PostAssetIcon* m_toggleIcon = nullptr;
    HoverLightContainer* m_toggle = nullptr;
    QWidget* m_inputBox = nullptr;
    EmojiPicker* m_emoji = nullptr;
    bool m_sending = false;
    bool m_emojiShown = false;
};

} // namespace app::detail

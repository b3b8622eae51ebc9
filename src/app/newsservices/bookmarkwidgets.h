#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace app {

class OverlayDialog;

// A filled, rounded button; disabled it takes the skin's disabled colours and does nothing.
class BookmarkFillButton : public QAbstractButton {
    Q_OBJECT
public:
    BookmarkFillButton(const QString& text, QColor fill, QColor textColor, int height, QWidget* parent = nullptr,
                       int fontPx = 14);
    void setColors(QColor fill, QColor textColor);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QColor m_fill, m_text;
};

// An SVG asset drawn at a size; light and dark variants; a tap runs the action.
class BookmarkIconButton : public QAbstractButton {
    Q_OBJECT
public:
    BookmarkIconButton(QString light, QString dark, QSize size, QWidget* parent = nullptr);
    void setIcons(QString light, QString dark);
    [[nodiscard]] QString currentIcon() const;
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_light, m_dark;
    QSize m_size;
};

// "加载失败：" and the error, with "重试" on its right.
class BookmarkErrorBox : public QWidget {
    Q_OBJECT
public:
    BookmarkErrorBox(const QString& error, std::function<void()> onRetry, QWidget* parent = nullptr);
    [[nodiscard]] QLabel* label() const { return m_label; }
    [[nodiscard]] BookmarkFillButton* retryButton() const { return m_retry; }
    void setRetryEnabled(bool on);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* m_label;
    BookmarkFillButton* m_retry;
};

// A small spinner centred in a box of the given height.
class BookmarkSpinnerBox : public QWidget {
    Q_OBJECT
public:
    explicit BookmarkSpinnerBox(int height, QWidget* parent = nullptr);
};

// The bookmark screens' modal dialogs: at most 360 wide, a tap outside dismisses.
class BookmarkDialogs {
public:
    // Title with a close icon, the message, "取消" and the confirm button in `confirmFill`.
    // done(true) only for the confirm button.
    static OverlayDialog* confirm(QWidget* context, const QString& title, const QString& message,
                                  const QString& confirmText, QColor confirmFill, std::function<void(bool)> done);

    struct NameOptions {
        QString title, hint, initial, confirmText;
        bool withDelete = false; // "删除文件夹" below the input
    };
    // The edit dialog's answer: a new name, the delete request, or neither.
    struct _FolderEditResult {
        std::optional<QString> name;
        bool deleteRequested = false;
    };
    static constexpr int kMaxNameLength = 20;
    // A name input (at most 20 characters, focused): confirm and Enter answer the trimmed
    // text only when it is not blank.
    static OverlayDialog* nameInput(QWidget* context, const NameOptions& options, std::function<void(_FolderEditResult)> done);
};

} // namespace app

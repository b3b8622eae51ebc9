#pragma once

#include "uikit/overlayentry.h"

#include <QColor>
#include <QPointer>
#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;

namespace app {

enum class DialogResult { cancel, confirm, dismiss };
[[nodiscard]] QString toString(DialogResult r); // "DialogResult.confirm"

struct ConfirmDialogWithRememberResult {
    DialogResult result = DialogResult::dismiss;
    bool remember = false;
    bool operator==(const ConfirmDialogWithRememberResult&) const = default;
};

// A modal dialog in the window's overlay: a full-window layer with a centred card.
// done() runs once with the result, or with nothing when the dialog is destroyed
// without one of its own close actions.
class OverlayDialog : public OverlayEntry {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<ConfirmDialogWithRememberResult>)>;
    enum class Kind { info, confirm, remember, simple, content };

    OverlayDialog(QWidget* host, Kind kind, bool barrierDismissible, Done done);
    ~OverlayDialog() override;

    void close(DialogResult result);
    [[nodiscard]] QWidget* card() const { return m_card; }
    [[nodiscard]] QAbstractButton* button(const QString& text) const;
    [[nodiscard]] QCheckBox* rememberBox() const { return m_box; }
    // Toggles the box as a tap on its label does.
    void tapRememberLabel();
    [[nodiscard]] bool remember() const;
    // A tap on the layer outside the card, as the user would make it.
    void tapOutside();

    void relayout() override;
    // Centres the card over `area` of `over` (its own coordinates) instead of the window,
    // kept inside the window, following `over` as it moves.
    void centreOver(QWidget* over, const QRect& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class DialogUtils;
    Kind m_kind;
    bool m_dismissible;
    bool m_tintLayer = false;
    QColor m_barrier;
    Done m_done;
    QWidget* m_card = nullptr;
    QCheckBox* m_box = nullptr;
    std::optional<int> m_messageWidth;
    QPointer<QWidget> m_over;
    QRect m_overArea;
};

class DialogUtils {
public:
    static OverlayDialog* showInfoDialog(const QString& message, QWidget* context, const QString& title,
                                         bool barrierDismissible = true, std::function<void()> done = {});

    struct ConfirmOptions {
        bool barrierDismissible = true;
        QString cancelText = QStringLiteral("取消");
        QString confirmText = QStringLiteral("确定");
        std::optional<int> dialogWidth;
    };
    static OverlayDialog* showConfirmDialog(const QString& message, QWidget* context, const QString& title,
                                            const ConfirmOptions& options,
                                            std::function<void(std::optional<DialogResult>)> done);

    // Confirm / cancel ("关闭程序") with a "记住我的选择" box. With the box ticked, closing
    // by either button stores "exit_ask_each_close_enabled" = false and posts askEachClose;
    // a dismiss stores nothing whatever the box shows.
    static OverlayDialog* showConfirmDialogWithRemember(const QString& confirmText, const QString& message, QWidget* context,
                                                        std::function<void(std::optional<ConfirmDialogWithRememberResult>)> done);

    // A fixed dialog around content (the browser-login content); it closes itself. Given
    // `over`, it is centred over `overArea` of that widget rather than the window.
    static OverlayDialog* showSimpleDialog2(QWidget* context, QWidget* content, QWidget* over = nullptr,
                                            const QRect& overArea = {});

    // Content (taken over, its own look) centred over a barrier of the given colour; a tap
    // on the barrier or Escape closes it with `dismiss`, a tap on the content does not.
    // With barrierDismissible false only the content's own actions close it.
    static OverlayDialog* showContentDialog(QWidget* context, QWidget* content, const QColor& barrier,
                                            std::function<void()> done = {}, bool barrierDismissible = true);
};

} // namespace app

#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QTimer;
class QStackedWidget;

namespace app {

class LoginManager;

// The web-authorisation dialog's content: starts the browser login, waits for its callback
// and ends after 30 s from its opening whatever it shows ("重试" does not restart the wait).
// Ending by the wait says so when the sign-in is still pending in the browser.
class LoginDialogChild : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 30000;
    static inline const QString kStillPendingText = QStringLiteral("网页登录等待超时，在浏览器中完成登录后将自动登录");
    explicit LoginDialogChild(QWidget* parent = nullptr);
    ~LoginDialogChild() override;

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] std::optional<QString> errorText() const { return m_error; }
    // What the dialog ended with (none while open).
    [[nodiscard]] std::optional<bool> result() const { return m_result; }
    void tapRetry() { doLogin(); }
    // Time left before the dialog gives up (-1 once it ended).
    [[nodiscard]] int timeoutRemainingMs() const;
    void tapClose() { finish(false); }

    // Tests shorten the wait of dialogs made after this (0: the default).
    static void setTimeoutForTests(int ms);

signals:
    void finished(bool ok);

private:
    void startTimeoutTimer();
    void doLogin();
    void showState();
    void finish(bool ok);

    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<bool> m_result;
    QTimer* m_timeout = nullptr;
    LoginManager* m_manager;
    quint64 m_attempt = 0;
    QStackedWidget* m_views = nullptr;
    QLabel* m_errorLabel = nullptr;
};

} // namespace app

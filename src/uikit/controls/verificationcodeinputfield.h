#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QTimer;

namespace app {

class HoverWidget;

// The SMS-code row: a digits-only field and the get-code button with its 60 s countdown.
// The owner sends the request in `GetCode` and answers through the given function:
// true = a code was sent (countdown starts), false or nothing = the button stays ready.
// While an answer is pending the button ignores presses, so one press sends one SMS.
class VerificationCodeInputField : public QWidget {
    Q_OBJECT
public:
    using Answer = std::function<void(std::optional<bool>)>;
    using GetCode = std::function<void(Answer)>;

    static constexpr int kCountdownSeconds = 60;

    explicit VerificationCodeInputField(GetCode onGetCode,
                               QString hintText = QStringLiteral("请输入验证码"),
                               QString buttonText = QStringLiteral("获取验证码"), QWidget* parent = nullptr);

    [[nodiscard]] int secondsLeft() const { return m_secondsLeft; }
    [[nodiscard]] bool isRequesting() const { return m_requesting; }
    [[nodiscard]] QString buttonLabel() const;
    [[nodiscard]] HoverWidget* button() const { return m_button; }
    // The code text lives here; owners read and clear it through the line edit.
    [[nodiscard]] QLineEdit* lineEdit() const { return m_edit; }
    // The button's action (also what a click runs).
    void pressGetCode();
    // Tests shorten the countdown tick.
    void setTickIntervalMs(int ms);

private:
    void startCountdown();
    void onTick();
    void refreshButton();

    QLineEdit* m_edit;
    GetCode m_onGetCode;
    QString m_buttonText;
    HoverWidget* m_button = nullptr;
    QTimer* m_timer = nullptr;
    int m_secondsLeft = 0;
    bool m_requesting = false;
    quint64 m_requestSeq = 0;
};

} // namespace app

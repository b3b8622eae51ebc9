#pragma once

#include "uikit/widgets/hoverwidgets.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;

namespace app {

class LoginRequestMag;
class PhoneInputField;
class VerificationCodeInputField;

namespace loginform {

// An optional asynchronous yes/no the forms await before they submit or ask for an SMS
// code; an empty one counts as yes.
using AgreementCheck = std::function<void(std::function<void(bool)> answer)>;

// A usage event of the login page ("opn" "1", "pn" "登录页").
void recordEvent(const QString& mn, const QString& opo, const std::optional<ordered_json>& opp = std::nullopt);

// The greeting ("Hi!") over the form's title.
QWidget* greeting(const QString& hello, const QString& title, QWidget* parent);
// The 1-px rule under a field row.
QWidget* thinRule(QWidget* parent);
// Two links at the ends of one row.
QWidget* linkRow(const QString& left, std::function<void()> onLeft, const QString& right, std::function<void()> onRight,
                 QWidget* parent);

// The full-width submit button, 45 high, always enabled.
class PrimaryButton : public HoverWidget {
    Q_OBJECT
public:
    PrimaryButton(QString text, std::function<void()> onTap, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const { return m_text; }
    QSize sizeHint() const override { return {200, 45}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
};

// The password field (masked with "•" unless shown) with its eye and an optional widget
// at the end ("忘记密码?").
class PasswordRow : public QWidget {
    Q_OBJECT
public:
    PasswordRow(const QString& hint, QWidget* trailing, QWidget* parent = nullptr);
    [[nodiscard]] QLineEdit* lineEdit() const { return m_edit; }
    [[nodiscard]] bool isPasswordVisible() const { return m_visible; }
    [[nodiscard]] HoverWidget* eye() const { return m_eye; }
    [[nodiscard]] QString eyeAsset() const;
    void togglePasswordVisibility();

private:
    QLineEdit* m_edit;
    HoverWidget* m_eye;
    bool m_visible = false;
};

// What every sign-in form shares: the country of the phone row ("+86" / "CN" when made),
// the optional agreement check and the SMS-code flow.
class LoginFormBase : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] PhoneInputField* phoneField() const { return m_phone; }
    [[nodiscard]] QString dialCode() const { return m_dialCode; }
    [[nodiscard]] QString regionCode() const { return m_regionCode; }
    [[nodiscard]] QString phoneText() const;
    // The form's submit button ("登录", "注册", "修改密码").
    [[nodiscard]] PrimaryButton* submitButton() const { return m_submit; }
    virtual void submit() = 0;

protected:
    LoginFormBase(AgreementCheck check, QWidget* parent);
    PhoneInputField* makePhoneField(bool historyEnabled);
    PrimaryButton* makeSubmit(const QString& text);
    // Runs then() once the agreement check said yes (at once without a check).
    void afterAgreement(std::function<void()> then);
    // The SMS-code flow behind "获取验证码": agreement (when asked), still on screen, the
    // event (when given), then the captcha with the pending target; answers the field.
    VerificationCodeInputField* makeCodeField(bool checkAgreement, std::optional<QString> eventMn);
    static LoginRequestMag& requests();

    AgreementCheck m_check;
    PhoneInputField* m_phone = nullptr;
    PrimaryButton* m_submit = nullptr;
    QString m_dialCode = QStringLiteral("+86");
    QString m_regionCode = QStringLiteral("CN");
};

} // namespace loginform
} // namespace app

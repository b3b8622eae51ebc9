#pragma once

#include "app/account/login/loginformkit.h"

namespace app {

class VerificationCodeInputField;
class AgreementTextWidget;

// The password login: phone, password with its eye and "忘记密码?", the links to the SMS
// login and the registration, "登录" and the agreement text.
class AccountLogin : public loginform::LoginFormBase {
    Q_OBJECT
public:
    AccountLogin(std::function<void()> onSwitchToPhoneLogin, std::function<void()> onRegister,
                 std::function<void()> onForgotPassword, loginform::AgreementCheck check = {}, QWidget* parent = nullptr);
    [[nodiscard]] loginform::PasswordRow* passwordRow() const { return m_password; }
    void submit() override;

private:
    void onForgotPasswordPressed();
    std::function<void()> m_onForgot;
    loginform::PasswordRow* m_password;
};

// The SMS-code login: phone, code with "获取验证码", the links to the password login and the
// registration, "登录" and the agreement text.
class PhoneLogin : public loginform::LoginFormBase {
    Q_OBJECT
public:
    PhoneLogin(std::function<void()> onSwitchToAccountLogin, std::function<void()> onRegister,
               loginform::AgreementCheck check = {}, QWidget* parent = nullptr);
    [[nodiscard]] VerificationCodeInputField* codeField() const { return m_code; }
    void submit() override;

private:
    VerificationCodeInputField* m_code;
};

// The registration: phone (no history), code, new password, "注册" and the agreement
// text. It offers no way back; the card's close icon is the only other way out.
class RegisterView : public loginform::LoginFormBase {
    Q_OBJECT
public:
    explicit RegisterView(loginform::AgreementCheck check = {}, QWidget* parent = nullptr);
    [[nodiscard]] VerificationCodeInputField* codeField() const { return m_code; }
    [[nodiscard]] loginform::PasswordRow* passwordRow() const { return m_password; }
    void submit() override;

private:
    VerificationCodeInputField* m_code;
    loginform::PasswordRow* m_password;
};

// The password reset: "记得密码？立即登录", phone, code, new password and "修改密码"; no
// agreement check, no agreement text, no usage events.
class ResetPwd : public loginform::LoginFormBase {
    Q_OBJECT
public:
    explicit ResetPwd(std::function<void()> onBackToLogin, QWidget* parent = nullptr);
    [[nodiscard]] VerificationCodeInputField* codeField() const { return m_code; }
    [[nodiscard]] loginform::PasswordRow* passwordRow() const { return m_password; }
    void submit() override;

private:
    VerificationCodeInputField* m_code;
    loginform::PasswordRow* m_password;
};

} // namespace app

#pragma once

#include "app/account/login/loginformkit.h"
#include "app/account/login/loginstate.h"

#include <QPointer>
#include <QWidget>

namespace app {

// What both login cards share: one LoginState, the sub-screen built afresh for it on every
// switch (nothing typed survives a switch), and the way to the web-authorisation dialog.
class LoginShell : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] LoginState state() const { return m_state; }
    // The sub-screen shown now.
    [[nodiscard]] loginform::LoginFormBase* currentForm() const { return m_form; }
    // The web-authorisation icon (for taps and its tooltip).
    [[nodiscard]] QWidget* webAuthButton() const { return m_webAuth; }

    void switchToAccountLogin() { switchTo(LoginState::accountLogin, "account"); }
    void switchToPhoneLogin() { switchTo(LoginState::phoneLogin, "sms"); }
    void switchToRegisterView() { switchTo(LoginState::registerView, "register"); }
    void switchToResetPassword() { switchTo(LoginState::resetPassword, "reset_password"); }
    void onRegisterPressed() { switchToRegisterView(); }
    void onWebAuthPressed();

protected:
    // wide: the card that records usage events and hands no agreement check down.
    LoginShell(LoginState initial, bool wide, QWidget* parent);
    void buildCurrentLoginWidget();
    QWidget* makeWebAuthIcon(const QString& light, const QString& dark);
    // Where the sub-screen goes.
    virtual void placeForm(QWidget* form) = 0;
    // The part of the card the web-authorisation dialog is centred over.
    [[nodiscard]] virtual QRect webAuthDialogArea() const { return rect(); }

private:
    void switchTo(LoginState state, const char* to);

    LoginState m_state;
    bool m_wide;
    QPointer<loginform::LoginFormBase> m_form;
    QWidget* m_webAuth = nullptr;
};

// The wide card (600 x 403) of the normal window: the sub-screen in a 327-wide column, the
// picture panel with the web-authorisation entry on the right.
class LoginPage : public LoginShell {
    Q_OBJECT
public:
    explicit LoginPage(QWidget* parent = nullptr);

protected:
    void placeForm(QWidget* form) override;
    // The picture panel: the dialog then covers none of the column's fields.
    [[nodiscard]] QRect webAuthDialogArea() const override;
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_column;
};

// The compact card (420 x 515) of the mini window: the sub-screen over the web-authorisation
// entry; it hands down an agreement check that always answers yes.
class AppLoginPage : public LoginShell {
    Q_OBJECT
public:
    static constexpr int kCardBorderRadius = 8;
    explicit AppLoginPage(LoginState initial = LoginState::accountLogin, QWidget* parent = nullptr);

protected:
    void placeForm(QWidget* form) override;
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_formSlot;
};

} // namespace app

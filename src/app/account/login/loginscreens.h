#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace app {

class LoginRequestMag;
class UserInfoMag;

// Wires the sign-in screens into the app: the guest sign-in handler, the country picker of
// the phone fields, the captcha page over the card, and the card closing on a login,
// registration or password change. The composition root installs it once; tests install
// their own request and user managers and uninstall afterwards.
class LoginScreens {
public:
    static void install(LoginRequestMag* requests = nullptr, UserInfoMag* users = nullptr);
    static void uninstall();

    // What the forms send through (the installed one, else the instance).
    [[nodiscard]] static LoginRequestMag& requests();
    [[nodiscard]] static UserInfoMag& users();

    // The picker for PhoneInputField's country button.
    [[nodiscard]] static QWidget* makeCountryPicker(const QString& selectedCode, std::function<void(QString, QString)> chosen,
                                                    std::function<void()> closed);
    // verifyPageRequested: a new captcha page over the card (the general slot).
    static void showVerifyPage(int height);
};

} // namespace app

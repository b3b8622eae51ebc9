/*
 * Connects the request and user managers to what the user sees: the login card, the captcha page
 * and the country picker. install() stores the managers, registers the handlers and connects the
 * signals, and uninstall() takes all of that back. A request for a captcha opens a page over the
 * card, while a successful login or a dismiss request hides the card.
 */
#include "app/account/login/loginscreens.h"

#include "app/account/countrycodeservice.h"
#include "app/account/login/countrycodepicker.h"
#include "app/account/login/loginpage.h"
#include "app/account/loginpagerequest.h"
#include "app/account/loginrequestmag.h"
#include "app/account/loginverifyhandler.h"
#include "app/account/privacyconsentmag.h"
#include "app/account/userinfomag.h"
#include "app/core/windowutil.h"
#include "uikit/controls/phoneinputfield.h"
#include "uikit/widgets/modaloverlay.h"

#include <QApplication>
#include <QPointer>

namespace app {
namespace {

// The managers are held as QPointer, so one that is destroyed reads as null and the accessors fall
// back to the shared instance.
struct Installed {
    QPointer<LoginRequestMag> requests;
    QPointer<UserInfoMag> users;
    bool custom = false;
    QList<QMetaObject::Connection> connections;
};
Installed& installed()
{
    static Installed i;
    return i;
}

// Where the captcha page goes: over the card when one is shown, else over the active window.
QWidget* verifyContext()
{
    if (QWidget* card = ModalOverlay::general())
        return card;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // Last resort when no window is active; the type test skips popups, tooltips and dialogs.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Window)
            return w;
    return nullptr;
}

} // namespace

void LoginScreens::install(LoginRequestMag* requests, UserInfoMag* users)
{
    // Removes an earlier installation first, else a second install would leave two connections and
    // open two captcha pages per request.
    uninstall();
    Installed& i = installed();
    i.custom = requests != nullptr;
    i.requests = requests;
    i.users = users;
    LoginPageRequest::setHandler([](QWidget* context) { UserInfoMag::showLoginPage(context); });
    PhoneInputField::setCountryPickerFactory(&LoginScreens::makeCountryPicker);
    LoginVerifyHandler::setRequests(requests);
    // Resolved only after the fields above are set, so the signals come from the given manager or
    // else the shared instance.
    LoginRequestMag* r = &LoginScreens::requests();
    UserInfoMag* u = &LoginScreens::users();
    i.connections << QObject::connect(r, &LoginRequestMag::verifyPageRequested, r, [](int h) { showVerifyPage(h); });
    i.connections << QObject::connect(r, &LoginRequestMag::loginOverlayDismissRequested, r, [] { ModalOverlay::hide(); });
    i.connections << QObject::connect(u, &UserInfoMag::loginSucceeded, u, [] { ModalOverlay::hide(); });
}

void LoginScreens::uninstall()
{
    Installed& i = installed();
    // The shared instances live on after an uninstall, so their connections have to be cut one by
    // one.
    for (const auto& c : std::as_const(i.connections))
        QObject::disconnect(c);
    i.connections.clear();
    i = Installed{};
    LoginPageRequest::setHandler({});
    PhoneInputField::setCountryPickerFactory({});
    LoginVerifyHandler::setRequests(nullptr);
}

LoginRequestMag& LoginScreens::requests()
{
    const Installed& i = installed();
    return i.requests ? *i.requests : LoginRequestMag::instance();
}

UserInfoMag& LoginScreens::users()
{
    const Installed& i = installed();
    return i.users ? *i.users : UserInfoMag::instance();
}

QWidget* LoginScreens::makeCountryPicker(const QString& selectedCode, std::function<void(QString, QString)> chosen,
                                         std::function<void()> closed)
{
    // Reduces the chosen country to two strings, the dial code first and the region code second.
    return new CountryCodePicker(
        selectedCode, [chosen = std::move(chosen)](const CountryCode& c) { chosen(c.dialCode, c.code); }, std::move(closed));
}

void LoginScreens::showVerifyPage(int height)
{
    QWidget* context = verifyContext();
    // Checked before the page is created, so a request with no window to show it in is dropped.
    if (!context)
        return;
    ModalOverlay::showVerify(LoginVerifyWebViewPage::create(), context, height);
}

// The card for the window's mode, behind the privacy gate; a second call replaces the first.
void UserInfoMag::showLoginPage(QWidget* context)
{
    // The answer may come after the context is gone, so the callback holds a guarded pointer and
    // tests it again.
    QPointer<QWidget> ctx(context);
    if (!ctx)
        return;
    PrivacyConsentMag::ensurePrivacyBeforeLogin(context, [ctx](bool agreed) {
        if (!agreed || !ctx)
            return;
        // The window mode is read after consent, so the card fits the mode at that time. The cast
        // gives the two sibling card types a common pointer type, which the conditional operator
        // needs.
        QWidget* card = WindowUtil::instance().isMiniWindow() ? static_cast<QWidget*>(new AppLoginPage(LoginState::accountLogin))
                                                              : new LoginPage;
        ModalOverlay::show(card, ctx, [] {});
    });
}

} // namespace app

#pragma once

#include "corekit/json.h"

#include <QString>
#include <functional>

class QWidget;

namespace app {

class LoginRequestMag;

// Reads the captcha result the verification page posts ({"ret", "ticket", "randstr"}) and,
// for a passed captcha, asks for the SMS code and closes the verification slot.
class LoginVerifyHandler {
public:
    using Action = std::function<void(const QString& ticket, const QString& randstr)>;

    // ret: an integer as it is, anything else as decimal text ("0" when absent, 0 when it
    // does not parse); the action runs only for ret 0 with both texts non-empty.
    // Returns whether it ran.
    static bool handleVerifyCallback(const ordered_json& result, const Action& action);
    // The page's callback: requestGetSmsCode, then ModalOverlay::hideVerify.
    static void handleVerifyComplete(const ordered_json& result);

    // Where the SMS request goes (tests give their own; none: the instance).
    static void setRequests(LoginRequestMag* requests);
};

// The captcha page shown in the verification slot: the files host's
// "/quvioclient/config/index.html?port=0" in the embedded browser, whose "VerifyCallback"
// channel reaches LoginVerifyHandler::handleVerifyComplete. The browser sits on a floor
// the account screens do not link, so the composition root installs the panel factory;
// without one the slot stays empty and the fault is logged.
class LoginVerifyWebViewPage {
public:
    using VerifyCallback = std::function<void(const ordered_json& posted)>;
    // Makes the browser panel for url (visible, not in VIP mode) that hands every object
    // the page posts on its "VerifyCallback" channel to onVerify.
    using PanelFactory = std::function<QWidget*(const QString& url, VerifyCallback onVerify)>;
    static void setPanelFactory(PanelFactory factory);

    [[nodiscard]] static QString url();
    // A new page, wired to the handler.
    [[nodiscard]] static QWidget* create();
};

} // namespace app

#pragma once

#include <QString>

namespace webpane {

class WebViewController;

// Takes the login out of hosted pages on log-out: the browser's "x-token" cookie, the
// page's own copy of the cookie, its `u_token` variable and its stored "x-token".
namespace VipWebAuth {
void clearNativeCookie();
// Only on a created browser; each step guarded in the page.
void clearPageAuth(WebViewController* controller);
// The cookie, then the page, then the address again (the current page when empty).
void clearOnLogout(WebViewController* controller, const QString& url);
// The script clearPageAuth runs.
[[nodiscard]] QString pageAuthScript();
} // namespace VipWebAuth

// The VIP pages' one shared place; it holds nothing yet.
class VipWebViewMag {
public:
    static VipWebViewMag& instance();
};

} // namespace webpane

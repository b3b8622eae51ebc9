/*
 * Removes the login from the browser and from the open page on log-out. clearOnLogout clears the
 * native cookie first, which needs no page, then has a created browser run the script from
 * pageAuthScript and load again.
 */
#include "webpane/vipwebauth.h"

#include "webpane/webauth.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewmanager.h"

namespace webpane {

void VipWebAuth::clearNativeCookie() { WebviewManager::instance().deleteCookie(); }

QString VipWebAuth::pageAuthScript()
{
    // The domain is configuration; quoted as a JSON string so no text of it becomes script.
    QString domain = WebConfig::cookieDomain();
    // Backslashes are doubled first; the other way round, the one added before a quote would be
    // doubled too. So a'b becomes a\'b.
    domain.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    // An expiry date in the past makes the browser drop the cookie, provided domain and path match
    // the stored one. Each step has its own try, so a throwing localStorage does not stop the
    // others.
    return QStringLiteral(
               "(function(){"
               "try{document.cookie='x-token=; expires=Thu, 01 Jan 1970 00:00:00 GMT; domain=%1; path=/; secure';}catch(e){}"
               "try{window.u_token=null;}catch(e){}"
               "try{if(window.localStorage){window.localStorage.removeItem('x-token');}}catch(e){}"
               "})();")
        .arg(domain);
}

void VipWebAuth::clearPageAuth(WebViewController* controller)
{
    if (!controller || !controller->isCreated())
        return;
    controller->executeJavaScript(pageAuthScript());
}

void VipWebAuth::clearOnLogout(WebViewController* controller, const QString& url)
{
    clearNativeCookie();
    if (!controller || !controller->isCreated())
        return;
    clearPageAuth(controller);
    if (!url.isEmpty())
        controller->loadUrl(url);
    else
        controller->reload();
}

VipWebViewMag& VipWebViewMag::instance()
{
    static VipWebViewMag mag;
    return mag;
}

} // namespace webpane

/*
 * Tells hosted pages who is signed in and which domain the login cookie belongs to. The domain is
 * worked out anew on every call, so a changed setting takes effect without a restart.
 */
#include "webpane/webauth.h"

#include "corekit/localstorageutil.h"

#include <QPointer>
#include <QUrl>

namespace webpane {
namespace {

class GuestAuth : public WebAuthSource {
public:
    [[nodiscard]] QString token() const override { return {}; }
};

// QPointer turns null when the installed source is destroyed, and WebAuth::source then falls back
// to the guest.
QPointer<WebAuthSource>& installed()
{
    static QPointer<WebAuthSource> source;
    return source;
}

} // namespace

WebAuthSource& WebAuth::source()
{
    static GuestAuth guest;
    WebAuthSource* s = installed();
    return s ? *s : guest;
}

void WebAuth::install(WebAuthSource* source) { installed() = source; }

QString WebConfig::cookieDomain()
{
    const QString fromEnv = qEnvironmentVariable("QUVIO_COOKIE_DOMAIN").trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    // Settings are read only once the store is initialised; before that, an unset or blank
    // variable leads straight to the default.
    if (corekit::LocalStorageUtil::store().isInitialised()) {
        const QString fromSettings =
            corekit::LocalStorageUtil::getString(QStringLiteral("svc_cookie_domain")).value_or(QString()).trimmed();
        if (!fromSettings.isEmpty())
            return fromSettings;
    }
    return QStringLiteral(".quvio.com");
}

bool WebConfig::urlContainsDomain(const QString& url)
{
    const QString domain = cookieDomain();
    return !domain.isEmpty() && url.contains(domain);
}

bool WebConfig::hostInDomain(const QString& url)
{
    QString bare = cookieDomain();
    while (bare.startsWith(QLatin1Char('.')))
        bare.remove(0, 1);
    return !bare.isEmpty() && QUrl(url).host().contains(bare);
}

} // namespace webpane

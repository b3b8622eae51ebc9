/*
 * Sends the account services' requests and works out the base addresses they and the web pages
 * use. Requests go to an installed transport if there is one, otherwise to DioHttps. Hosts with a
 * row in the service configuration are resolved there; the web host has no row and is resolved
 * here.
 */
#include "app/account/accounthttp.h"

#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"
#include "corekit/localstorageutil.h"

namespace app {
namespace {

AccountTransport& transport() { static AccountTransport t; return t; }

// The web pages' host; the services' hosts are rows of the service configuration.
constexpr const char* kWebEnv = "QUVIO_WEB_URL";
constexpr const char* kWebKey = "svc_web_url";
constexpr const char* kWebDefault = "https://www.quvio.com";

// An empty result means the web host, and callers then use the constants above.
std::optional<ServiceHost> serviceHost(AccountHost host)
{
    switch (host) {
    case AccountHost::UserCentre: return ServiceHost::UserCentre;
    case AccountHost::Logout: return ServiceHost::Logout;
    case AccountHost::Files: return ServiceHost::Files;
    case AccountHost::Privacy: return ServiceHost::Privacy;
    case AccountHost::AppServer: return ServiceHost::AppServer;
    case AccountHost::Web: break;
    }
    return std::nullopt;
}

// The first non-blank source wins; a value of spaces counts as unset.
QString webBase()
{
    QString url = qEnvironmentVariable(kWebEnv).trimmed();
    // Settings are read only once the store is initialised, so an earlier call falls through to
    // the default.
    if (url.isEmpty() && corekit::LocalStorageUtil::store().isInitialised())
        url = corekit::LocalStorageUtil::getString(QString::fromLatin1(kWebKey)).value_or(QString()).trimmed();
    if (url.isEmpty())
        url = QString::fromLatin1(kWebDefault);
    // All trailing slashes go, so that url() can add exactly one: "host//" with path "a" gives
    // "host/a".
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

} // namespace

void AccountHttp::send(ServiceRequest request, QObject* context, ServiceCall::Data data, ServiceCall::Failed failed)
{
    if (transport())
        transport()(std::move(request), context, std::move(data), std::move(failed));
    else
        DioHttps::instance().call(std::move(request), context, std::move(data), std::move(failed));
}

void AccountHttp::setTransport(AccountTransport t) { transport() = std::move(t); }

QString AccountHosts::baseUrl(AccountHost host)
{
    if (const auto h = serviceHost(host))
        return ServiceConfig::baseUrl(*h);
    return webBase();
}

QString AccountHosts::url(AccountHost host, const QString& path)
{
    return baseUrl(host) + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

QString AccountHosts::envName(AccountHost host)
{
    if (const auto h = serviceHost(host))
        return ServiceConfig::envName(*h);
    return QString::fromLatin1(kWebEnv);
}

QString AccountHosts::settingsKey(AccountHost host)
{
    if (const auto h = serviceHost(host))
        return ServiceConfig::settingsKey(*h);
    return QString::fromLatin1(kWebKey);
}


} // namespace app

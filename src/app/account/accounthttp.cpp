#include "app/account/accounthttp.h"

#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"
#include "corekit/localstorageutil.h"

#include <QTimer>

namespace app {
namespace {

AccountTransport& transport() { static AccountTransport t; return t; }

// The app's shared REST client, which turns every failure into its toasts and "nothing".
void defaultTransport(const AccountRequest& request, QObject* context, AccountReply reply)
{
    DioOptions options;
    options.params = request.params;
    options.data = request.data;
    options.showResponse = request.showResponse;
    options.failedStatus = request.failedStatus;
    for (const auto& [name, value] : request.headers)
        options.headers.set(name, value);
    const DioMethod method = request.method == QLatin1String("post") ? DioMethod::Post : DioMethod::Get;
    DioHttps::instance().request(request.url, method, std::move(options), context, std::move(reply));
}

struct HostRow { AccountHost host; const char* env; const char* key; const char* def; };
constexpr HostRow kHosts[] = {
    {AccountHost::Logout, "QUVIO_LOGOUT_URL", "svc_logout_url", "https://passport.quvio.com"},
    {AccountHost::Web, "QUVIO_WEB_URL", "svc_web_url", "https://www.quvio.com"},
    {AccountHost::Privacy, "QUVIO_PRIVACY_URL", "svc_privacy_url", "https://user-api.quvio.com"},
    {AccountHost::AppServer, "QUVIO_APPSERVER_URL", "svc_appserver_url", "https://app.quvio.com"},
};

const HostRow& row(AccountHost h)
{
    for (const auto& r : kHosts)
        if (r.host == h)
            return r;
    return kHosts[0];
}

QString configured(const char* env, const char* key, const char* def)
{
    const QString fromEnv = qEnvironmentVariable(env).trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (corekit::LocalStorageUtil::store().isInitialised()) {
        const QString fromSettings =
            corekit::LocalStorageUtil::getString(QString::fromLatin1(key)).value_or(QString()).trimmed();
        if (!fromSettings.isEmpty())
            return fromSettings;
    }
    return QString::fromLatin1(def);
}

} // namespace

void AccountHttp::send(const AccountRequest& request, QObject* context, AccountReply reply)
{
    if (transport())
        transport()(request, context, std::move(reply));
    else
        defaultTransport(request, context, std::move(reply));
}

void AccountHttp::setTransport(AccountTransport t) { transport() = std::move(t); }

QString AccountHosts::baseUrl(AccountHost host)
{
    // The shared families come from the networking core's configuration.
    if (host == AccountHost::UserCentre)
        return ServiceConfig::baseUrl(ServiceHost::UserCentre);
    if (host == AccountHost::Files)
        return ServiceConfig::baseUrl(ServiceHost::Files);
    const auto& r = row(host);
    QString url = configured(r.env, r.key, r.def);
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString AccountHosts::url(AccountHost host, const QString& path)
{
    return baseUrl(host) + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

QString AccountHosts::envName(AccountHost host)
{
    if (host == AccountHost::UserCentre) return ServiceConfig::envName(ServiceHost::UserCentre);
    if (host == AccountHost::Files) return ServiceConfig::envName(ServiceHost::Files);
    return QString::fromLatin1(row(host).env);
}

QString AccountHosts::settingsKey(AccountHost host)
{
    if (host == AccountHost::UserCentre) return ServiceConfig::settingsKey(ServiceHost::UserCentre);
    if (host == AccountHost::Files) return ServiceConfig::settingsKey(ServiceHost::Files);
    return QString::fromLatin1(row(host).key);
}

QString AccountHosts::userAppId() { return ServiceConfig::appId(HeaderFamily::UserServices); }

} // namespace app

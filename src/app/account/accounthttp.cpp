#include "app/account/accounthttp.h"

#include "corekit/localstorageutil.h"

#include <QTimer>

namespace app {
namespace {

AccountTransport& transport() { static AccountTransport t; return t; }

void defaultTransport(const AccountRequest&, QObject* context, AccountReply reply)
{
    // No HTTP client wired: the call fails as a transport failure would.
    QTimer::singleShot(0, context, [reply = std::move(reply)] { reply(std::nullopt); });
}

struct HostRow { AccountHost host; const char* env; const char* key; const char* def; };
constexpr HostRow kHosts[] = {
    {AccountHost::UserCentre, "QUVIO_USER_URL", "svc_user_url", "https://user-api.quvio.com"},
    {AccountHost::Logout, "QUVIO_LOGOUT_URL", "svc_logout_url", "https://passport.quvio.com"},
    {AccountHost::Web, "QUVIO_WEB_URL", "svc_web_url", "https://www.quvio.com"},
    {AccountHost::Files, "QUVIO_FILES_URL", "svc_files_url", "https://static.quvio.com"},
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

QString AccountHosts::envName(AccountHost host) { return QString::fromLatin1(row(host).env); }
QString AccountHosts::settingsKey(AccountHost host) { return QString::fromLatin1(row(host).key); }

QString AccountHosts::userAppId() { return configured("QUVIO_APPID_USER", "app_id_user", "Hs4VpQe9Yd2GwLc6"); }

} // namespace app

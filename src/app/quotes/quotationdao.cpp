#include "app/quotes/quotationdao.h"

#include "app/core/appinfo.h"
#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/session.h"
#include "app/core/systeminfoservice.h"

#include <QUrl>

namespace app {

corekit::HeaderMap QuotationDao::userConfigHeaders()
{
    corekit::HeaderMap h;
    h.set(QStringLiteral("x-token"), Session::current().token());
    h.set(QStringLiteral("x-version"), QStringLiteral("1.0.0"));
    h.set(QStringLiteral("x-app-id"), ServiceConfig::appId(HeaderFamily::UserServices));
    return h;
}

corekit::HeaderMap QuotationDao::hotStocksHeaders()
{
    corekit::HeaderMap h;
    h.set(QStringLiteral("User-Agent"), QStringLiteral("Quvio Android Client(v 6.34.3)"));
    h.set(QStringLiteral("x-version"), QStringLiteral("1.0"));
    h.set(QStringLiteral("x-app-id"), ServiceConfig::appId(HeaderFamily::Market));
    h.set(QStringLiteral("x-udid"), SystemInfoService::getOrCreateLocalUuid());
    h.set(QStringLiteral("x-token"), Session::current().token());
    h.set(QStringLiteral("x-app-ver"), SystemInfoService::getPlatform() + QStringLiteral("_base_") + AppInfo::version());
    h.set(QStringLiteral("Host"), QUrl(ServiceConfig::baseUrl(ServiceHost::Market)).host());
    h.set(QStringLiteral("Connection"), QStringLiteral("Keep-Alive"));
    return h;
}

ordered_json QuotationDao::saveBody(const QString& config)
{
    ordered_json body = ordered_json::object();
    body["name"] = kMarketChoose;
    body["config"] = corekit::toStd(config);
    return body;
}

void QuotationDao::getUserConfigList(QObject* context, Reply done)
{
    DioOptions o;
    o.headers = userConfigHeaders();
    DioHttps::instance().request(ServiceConfig::url(ServiceHost::UserConfig, QStringLiteral("/config/list")), DioMethod::Get,
                                 std::move(o), context, std::move(done));
}

void QuotationDao::saveUserConfig(const QString& config, QObject* context, Reply done)
{
    DioOptions o;
    o.headers = userConfigHeaders();
    o.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    o.data = saveBody(config);
    DioHttps::instance().request(ServiceConfig::url(ServiceHost::UserConfig, QStringLiteral("/config/save")), DioMethod::Post,
                                 std::move(o), context, std::move(done));
}

void QuotationDao::requestConfigUrl(const QString& url, QObject* context, Reply done)
{
    QString clean = url;
    clean.remove(QLatin1Char(' '));
    DioHttps::instance().request(clean, DioMethod::Get, DioOptions{}, context, std::move(done));
}

void QuotationDao::getHotStocks(QObject* context, Reply done)
{
    DioOptions o;
    o.headers = hotStocksHeaders();
    DioHttps::instance().request(ServiceConfig::url(ServiceHost::Market, QStringLiteral("/market/gethots")), DioMethod::Get,
                                 std::move(o), context, std::move(done));
}

} // namespace app

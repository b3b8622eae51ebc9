/*
 * Issues the board's configuration and hot-stock requests through the shared HTTP client and folds
 * success and failure into one callback taking an optional body. The public calls differ just in
 * the request they build; the local send function does the delivery.
 */
#include "app/quotes/quotationdao.h"

#include "app/core/net/diohttps.h"
#include "app/core/net/servicecall.h"

namespace app {
namespace {

// The board reads these replies itself: the data of the call, or nothing once the client
// has shown the failure.
void send(ServiceRequest request, QObject* context, QuotationDao::Reply done)
{
    // Both handlers below need the one callback, so they share it on the heap instead of each
    // holding a copy.
    auto shared = std::make_shared<QuotationDao::Reply>(std::move(done));
    DioHttps::instance().call(
        std::move(request), context,
        [shared](const ordered_json& body) {
            // An empty std::function throws when called, so a caller that wants no answer may pass
            // one.
            if (*shared)
                (*shared)(body);
        },
        [shared](const std::exception_ptr&) {
            if (*shared)
                (*shared)(std::nullopt);
        });
}

} // namespace

ordered_json QuotationDao::saveBody(const QString& config)
{
    ordered_json body = ordered_json::object();
    body["name"] = kMarketChoose;
    // The configuration goes in as one JSON string, not as nested JSON: the text [1] is sent as
    // "[1]".
    body["config"] = corekit::toStd(config);
    return body;
}

void QuotationDao::getUserConfigList(QObject* context, Reply done)
{
    send({ServiceFamily::UserConfig, "GET", QStringLiteral("/config/list")}, context, std::move(done));
}

void QuotationDao::saveUserConfig(const QString& config, QObject* context, Reply done)
{
    send({ServiceFamily::UserConfig, "POST", QStringLiteral("/config/save"), ordered_json::object(), saveBody(config)},
         context, std::move(done));
}

void QuotationDao::requestConfigUrl(const QString& url, QObject* context, Reply done)
{
    QString clean = url;
    // Removes inner spaces as well as outer ones, so "a b " becomes "ab"; tabs stay.
    clean.remove(QLatin1Char(' '));
    send({ServiceFamily::UserConfigFile, "GET", clean}, context, std::move(done));
}

void QuotationDao::getHotStocks(QObject* context, Reply done)
{
    send({ServiceFamily::HotStocks, "GET", QStringLiteral("/market/gethots")}, context, std::move(done));
}

} // namespace app

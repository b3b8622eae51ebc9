#pragma once

#include "app/market/domains.h"
#include "app/market/marketerror.h"
#include "app/market/marketordermo.h"
#include "app/market/marketrecords.h"
#include "candlegraph/model/bomb/bombmo.h"
#include "corekit/net/net.h"

#include <QObject>
#include <functional>
#include <optional>

namespace app {

// The reply envelope of the market services.
struct ResponseData {
    std::optional<int> status;
    std::optional<QString> message;
    ordered_json data;
    // Throws corekit::ApiError when "status" is not 200 (code -1 without one, message ""
    // without one), corekit::jsonfield::FormatError when the body is not an object.
    [[nodiscard]] static ResponseData fromJson(const ordered_json& body);
};

// The headers the market client puts on a request besides the request's own.
enum class MarketHeaderSet {
    // Its common ones ("x-udid" empty, the market "x-app-id", "x-app-ver") over the request's
    // own, and the stored token: the app configuration, the history files and the delta
    // alerts (the market services go by their family's row).
    Common,
    // None: the request carries its whole set itself, its own "x-udid", and a token only
    // when it sets one (a service with a header set of its own).
    Own,
};

// Requests of the base client on a market domain that carry a header set of their own.
class BaseRequest {
public:
    // A GET on the domain that sends exactly `headers` (MarketHeaderSet::Own).
    [[nodiscard]] static corekit::NetRequest requestDomainOwnHeaders(const Domain& domain, const QString& path,
                                                                     const corekit::HeaderMap& headers,
                                                                     corekit::TransferTimeouts timeouts);

    static void setHeaderSet(corekit::NetRequest& request, MarketHeaderSet set);
    [[nodiscard]] static MarketHeaderSet headerSetOf(const corekit::NetRequest& request); // Common unless set
    // What the client adds by the request's header set; the token is read by the caller per request.
    static void addClientHeaders(corekit::NetRequest& request, const corekit::HeaderMap& common, const QString& token);
};

// The market calls of the chart screens and the detail tabs. Each answers once, to a
// callback bound to the context: the record, or the failure (see MarketFailure). Nothing
// is retried, logged or shown here.
class MarketRequest {
public:
    template <class T>
    using Done = std::function<void(T)>;

    static void getMarketOrder(const QString& pair, QObject* context, Done<MarketOrderMo> done, MarketFailure fail);
    static void getMarketHeaderConfig(const QString& code, const QString& exchange, QObject* context,
                                      Done<MarketHeaderConfigMo> done, MarketFailure fail);
    // The capital bombs from seven days before to 15 minutes after now.
    static void getBombList(const QString& code, QObject* context, Done<candlegraph::BombList> done,
                            MarketFailure fail);
    // A missing start or end is left out of the query.
    static void getTransactionList(const QString& code, std::optional<qint64> start, std::optional<qint64> end,
                                   QObject* context, Done<candlegraph::TransactionListDataMo> done, MarketFailure fail);

    // From the kept app configuration, no request: 1 when the order book lists the code,
    // the exchange has the VIP indicators and the full code is not left out of them.
    [[nodiscard]] static MarketOrderExistMo getMarketOrderExistOnlyLocal(const QString& code, const QString& exchange);

    // Runs a prepared request of a service that is not read as the envelope: read gets the
    // decoded body as it came (null for an empty one, a text when it is not JSON); only a
    // failed transfer goes to fail.
    static void runBody(corekit::NetRequest request, QObject* context, std::function<void(const ordered_json& body)> read,
                        MarketFailure fail);
};

class MarketDao {
public:
    // The local answer, on a later turn of the event loop.
    static void getMarketOrderExist(const QString& code, const QString& exchange, QObject* context,
                                    std::function<void(MarketOrderExistMo)> done);
};

} // namespace app

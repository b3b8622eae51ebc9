#pragma once

#include "app/market/domains.h"
#include "app/market/marketerror.h"
#include "app/market/marketordermo.h"
#include "app/market/marketrecords.h"
#include "candlegraph/model/bomb/bombmo.h"

#include <QObject>
#include <functional>
#include <optional>

namespace app {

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
};

class MarketDao {
public:
    // The local answer, on a later turn of the event loop.
    static void getMarketOrderExist(const QString& code, const QString& exchange, QObject* context,
                                    std::function<void(MarketOrderExistMo)> done);
};

} // namespace app

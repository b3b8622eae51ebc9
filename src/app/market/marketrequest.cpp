/*
 * Sends the market queries and turns each reply into a typed record for the caller. A call builds
 * a ServiceRequest and hands it to ServiceCall with a decoding callback from reader(), which
 * passes on either the record or the decoding exception. The order-book existence check is the
 * exception: it is worked out from the loaded app configuration and needs no request.
 */
#include "app/market/marketrequest.h"

#include "app/core/net/servicecall.h"
#include "app/market/configutil.h"
#include "corekit/clock.h"
#include "corekit/jsonfields.h"

#include <QTimer>

namespace app {

namespace {

// Decodes the payload, then hands the record on outside the decoding guard: what the
// caller's callback throws is not a decoding error.
template <class T, class Read>
std::function<void(const ordered_json&)> reader(Read readRecord, MarketRequest::Done<T> done, MarketFailure fail)
{
    // The callbacks are captured by value because the reply arrives after the calling function has
    // returned. Just FormatError becomes a failure; other exception types from the decoder pass
    // through to whoever delivers the reply.
    return [readRecord, done, fail](const ordered_json& data) {
        std::optional<T> record;
        try {
            record = readRecord(data);
        } catch (const corekit::jsonfield::FormatError&) {
            fail(std::current_exception());
            return;
        }
        done(std::move(*record));
    };
}

} // namespace

void MarketRequest::getMarketOrder(const QString& pair, QObject* context, Done<MarketOrderMo> done, MarketFailure fail)
{
    ServiceRequest r{ServiceFamily::MarketOrder, "GET", QStringLiteral("/order-book"), {{"pair", corekit::toStd(pair)}}};
    // The failure callback is copied, not moved, into the reader: the same one is also given to
    // ServiceCall, and a move could leave that second use empty.
    ServiceCall::send(std::move(r), context, reader<MarketOrderMo>(MarketOrderMo::fromJson, std::move(done), fail), fail);
}

void MarketRequest::getMarketHeaderConfig(const QString& code, const QString& exchange, QObject* context,
                                          Done<MarketHeaderConfigMo> done, MarketFailure fail)
{
    ServiceRequest r{ServiceFamily::MarketDingPan, "GET", QStringLiteral("/vip/quote/header/config/app"),
                     {{"code", corekit::toStd(code)}, {"exchange", corekit::toStd(exchange)}}};
    ServiceCall::send(std::move(r), context, reader<MarketHeaderConfigMo>(MarketHeaderConfigMo::fromJson, std::move(done), fail), fail);
}

void MarketRequest::getBombList(const QString& code, QObject* context, Done<candlegraph::BombList> done,
                                MarketFailure fail)
{
    // Seconds, not milliseconds. The start is counted back from this end, so the window is exactly
    // seven days long: with now at 1000000 the end is 1000900 and the start 396100.
    const qint64 end = corekit::Clock::nowMs() / 1000 + 900;
    ServiceRequest r{ServiceFamily::MarketIndicators, "GET", QStringLiteral("/symbol-historical-transaction/getLatest"),
                     {{"code", corekit::toStd(code)}, {"start_time", end - 604800}, {"end_time", end}}};
    // One unreadable element fails the whole list, so the caller never gets a partial one. An
    // empty array is a valid, empty result.
    auto read = [](const ordered_json& data) {
        if (!data.is_array())
            corekit::jsonfield::wrongKind("data", "an array of capital bombs", data);
        candlegraph::BombList list;
        list.reserve(data.size());
        for (const ordered_json& e : data) {
            QString why;
            auto bomb = e.is_object() ? candlegraph::BombMo::fromJson(e, &why) : std::nullopt;
            // The reason is empty when the element was not an object, since the record's reader
            // was then not called.
            if (!bomb)
                throw corekit::jsonfield::FormatError("capital bomb: " + (why.isEmpty() ? std::string("not an object") : why.toStdString()));
            list.push_back(std::make_shared<candlegraph::BombMo>(*bomb));
        }
        return list;
    };
    ServiceCall::send(std::move(r), context, reader<candlegraph::BombList>(read, std::move(done), fail), fail);
}

void MarketRequest::getTransactionList(const QString& code, std::optional<qint64> start, std::optional<qint64> end,
                                       QObject* context, Done<candlegraph::TransactionListDataMo> done,
                                       MarketFailure fail)
{
    // A null value is left out of the query.
    ServiceRequest r{ServiceFamily::MarketIndicators, "GET", QStringLiteral("/symbol-historical-transaction/getBombHistoryData"),
                     {{"code", corekit::toStd(code)},
                      {"start", start ? ordered_json(*start) : ordered_json()},
                      {"end", end ? ordered_json(*end) : ordered_json()}}};
    // Unlike the bomb list, this payload is a single object that holds the list, so an array is
    // refused.
    auto read = [](const ordered_json& data) {
        QString why;
        auto list = data.is_object() ? candlegraph::TransactionListDataMo::fromJson(data, &why) : std::nullopt;
        if (!list)
            throw corekit::jsonfield::FormatError("transaction list: " + (why.isEmpty() ? std::string("not an object") : why.toStdString()));
        return *list;
    };
    ServiceCall::send(std::move(r), context, reader<candlegraph::TransactionListDataMo>(read, std::move(done), fail), fail);
}

MarketOrderExistMo MarketRequest::getMarketOrderExistOnlyLocal(const QString& code, const QString& exchange)
{
    const std::optional<MarketDetailConfigMo>& detail = ConfigUtil::configUtil().appConfig().marketDetailConfig;
    const QStringList exist = detail && detail->orderbook ? detail->orderbook->exist : QStringList();
    const QStringList enabled = detail ? detail->vipIndicator.enableVarietiesExchanges : QStringList();
    const QStringList disabled = detail ? detail->vipIndicator.disableVarieties : QStringList();
    const QString fullCode = code + QLatin1Char('.') + exchange;
    // The order book lists bare codes while the exclusions list full ones: for code "ABC" on
    // exchange "XY" the lookups are "ABC", "XY" and "ABC.XY". Without a configuration the lists
    // are empty and the answer is 0.
    const int answer = exist.contains(code) && enabled.contains(exchange) && !disabled.contains(fullCode) ? 1 : 0;
    return MarketOrderExistMo::fromJson({{"exist", answer}}).value_or(MarketOrderExistMo{});
}

void MarketDao::getMarketOrderExist(const QString& code, const QString& exchange, QObject* context,
                                    std::function<void(MarketOrderExistMo)> done)
{
    // The callback never runs inside this call and is dropped if the context is destroyed first.
    // The configuration is read when the timer fires, so a change made in between counts.
    QTimer::singleShot(0, context, [code, exchange, done = std::move(done)] {
        done(MarketRequest::getMarketOrderExistOnlyLocal(code, exchange));
    });
}

} // namespace app

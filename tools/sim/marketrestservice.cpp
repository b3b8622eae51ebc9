/*
 * Answers the market's REST routes with generated data and lets a test bend those answers through
 * control routes. install ties each path to its handler; a served route works out its data and
 * passes it through answer, which applies the behaviour set for that path, fills in the web base
 * and sets the delay. The control routes change the behaviours and the order book waits, or reset
 * them, and later calls see the change. Capital flow is a pure function of time, so repeated calls
 * and the feed's own pushes follow one curve.
 */
#include "marketrestservice.h"

#include "bombfeed.h"
#include "corekit/jsonfields.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

using corekit::jsonfield::intOf;
using corekit::jsonfield::stringOf;

namespace sim {
namespace {

// A parameter that is absent, empty or not a whole number gives the default.
qint64 paramInt(const HttpCall& c, const char* key, qint64 def)
{
    bool ok = false;
    const qint64 v = c.query.queryItemValue(QString::fromLatin1(key)).toLongLong(&ok);
    return ok ? v : def;
}

// Levels from high to low in steps of "step" around the live price: 30 above, the price's
// own level and 30 below, with volumes that vary by level and pair.
ordered_json orderBook(const QString& pair, double livePrice)
{
    const double fallback = pair.startsWith(QLatin1String("XAG")) ? 31.25 : 2650.5;
    // Zero stands for no live price, which is what orderBookReply passes when no price callback is
    // set.
    const double price = livePrice > 0 ? livePrice : fallback;
    // A thousandth of the price, rounded to cents and at least one cent: 2650.5 gives 2.65, 31.25
    // gives 0.03.
    const double step = std::max(0.01, std::round(price / 1000 * 100) / 100);
    // The centre is the multiple of the step nearest the price, so levels stay put while the price
    // moves within a step: 2650.5 with step 2.65 gives 2650.
    const double centre = std::round(price / step) * step;
    // The hash depends on the pair alone, so a pair shows the same volumes at each level on every
    // call.
    quint32 h = 2166136261u;
    for (const QChar c : pair)
        h = (h ^ c.unicode()) * 16777619u;
    ordered_json levels = ordered_json::array();
    // Both ends are included, which makes 61 levels.
    for (int i = 30; i >= -30; --i) {
        // Adding 64 keeps the number positive before the unsigned cast: it runs from 34 to 94.
        const quint32 v = (h ^ quint32(i + 64) * 2654435761u) * 2246822519u;
        // The remainder is 0 to 899, so a volume lies between 1 and 90.9.
        const double ol = double((v >> 8) % 900) / 10 + 1;
        const double os = double((v >> 20) % 900) / 10 + 1;
        // Rounding to six decimals removes the floating-point tail that the multiplication leaves
        // in the price.
        const double at = std::round((centre + i * step) * 1e6) / 1e6;
        levels.push_back({{"ol", ol}, {"os", os}, {"pl", ol / 2}, {"ps", os / 2}, {"price", at}});
    }
    // min and max are the outermost levels: centre 2650 with step 2.65 gives 2570.5 and 2729.5.
    return {{"pair", pair.toStdString()}, {"period", "1h"}, {"time", QDateTime::currentSecsSinceEpoch()},
            {"price", centre}, {"min", centre - 30 * step}, {"max", centre + 30 * step}, {"step", step},
            {"view", "depth"}, {"source", "sim"}, {"levels", levels}};
}

} // namespace

MarketRestService::MarketRestService() : config(seedConfig()) {}

// Builds a new document on each call, so changes made to config are gone after a reset. The
// "@web/" prefixes stay in the document and are replaced only in the reply.
ordered_json MarketRestService::seedConfig()
{
    ordered_json detail = ordered_json::object();
    detail["orderbook"] = {{"exist", {"XAUUSD", "XAGUSD", "USOIL"}}};
    detail["vip_indicator"] = {{"enable_varieties_exchanges", {"GOODS", "FXCM"}},
                               {"disable_varieties", {"USOIL.GOODS"}}};
    detail["futures_stock_dif"] = {{"enable_varieties",
                                    {{{"stock", "XAUUSD.GOODS"}, {"futures", "Gold.CBF"}},
                                     {{"stock", "XAGUSD.GOODS"}, {"futures", "Silver.CBF"}}}}};
    detail["whale_tracking"] = {{"enable_varieties", {"XAUUSD.GOODS"}}, {"limit", 50}};
    // The side tabs: gold has every one, silver pivot points, USOIL none.
    detail["pivoting_point"] = {"XAU", "XAG"};
    detail["capital_flow_direction"] = {
        {"corner", nullptr},
        {"enable_varieties", {{{"orign", "XAUUSD.GOODS"}, {"target", "XAUUSD"}, {"target_code", "XAUUSD"}}}}};
    detail["dingpan_minipm"] = {{{"code", "XAUUSD.GOODS"}, {"name", "盯盘神器"}, {"corner", nullptr}, {"img", nullptr},
                                 {"url", "@web/dingpan/index.html?symbol=XAUUSD"}}};
    detail["qihuo"] = {{{"name", "原油期货"}, {"config", {{"tab", {{"name", "期货"}, {"url", "@web/qihuo/index.html"}}}}}}};
    ordered_json doc = ordered_json::object();
    doc["flashMarketDefault"] = {"XAUUSD.GOODS", "XAGUSD.GOODS", "USOIL.GOODS"};
    doc["market_detail_config"] = std::move(detail);
    return doc;
}

// callList and reset use this list to pick the calls they show or clear. install registers its
// routes separately, so a route added there must be added here too if its calls are to be listed.
// The control routes are left out, which keeps a test's own commands out of the list.
QStringList MarketRestService::servedRoutes()
{
    return {QString::fromLatin1(kConfigPath),
            QString::fromLatin1(kTestConfigPath),
            QStringLiteral("/order-book"),
            QStringLiteral("/vip/quote/header/config/app"),
            QStringLiteral("/symbol-historical-transaction/getLatest"),
            QStringLiteral("/symbol-historical-transaction/getBombHistoryData"),
            QString::fromLatin1(kVpmPath)};
}

// Turns a route's data into the reply, bent by the behaviour stored for exactly this path. The
// cases are tried in order and the first that fits wins; the web base and the delay are applied
// after them, whichever it was.
HttpReply MarketRestService::answer(const HttpCall& call, const ordered_json& data)
{
    const Behaviour b = behaviours.value(call.path);
    HttpReply reply;
    const bool document = call.path.startsWith(QLatin1String("/files/"));
    // Tested first, so it wins over a status or noStatus set together with it, for documents as
    // well.
    if (b.nonObject) {
        reply = HttpReply::json(ordered_json::array({1, 2, 3}));
    } else if (document) {
        // A document goes out bare, without an envelope, and a failure shows in the HTTP status.
        // noStatus and replacement data have no effect on this branch.
        reply = b.status == 200 ? HttpReply::json(data) : HttpReply::json(ordered_json::object(), b.status);
    } else if (b.noStatus) {
        reply = HttpReply::json({{"data", data}});
    } else if (b.status != 200) {
        // Here the failure is told in the body's "status"; no HTTP status is passed along.
        ordered_json j = {{"status", b.status}, {"message", b.message.toStdString()}, {"data", nullptr}};
        reply = HttpReply::json(j);
    } else {
        // Replacement data counts only here, on an ordinary successful reply.
        reply = HttpReply::envelope(b.data ? *b.data : data);
    }
    // Works on the finished text, so links in replacement data are filled in too. The opening
    // quote is part of the match, so only strings that begin with "@web/" change.
    reply.body.replace("\"@web/", "\"" + webBase.toUtf8() + "/");
    reply.delayMs = b.waitMs;
    return reply;
}

HttpReply MarketRestService::orderBookReply(const HttpCall& call)
{
    const QString pair = call.query.queryItemValue(QStringLiteral("pair"));
    HttpReply reply = answer(call, orderBook(pair, livePrice ? livePrice(pair) : 0));
    // The longer of the two waits holds, not their sum: 200 for the path and 500 for the pair wait
    // 500 ms. A pair without an entry counts as 0.
    reply.delayMs = std::max(reply.delayMs, orderBookWaitMs.value(pair));
    return reply;
}

// Control: POST {"pair", "waitMs"} holds the replies for one pair that long (0 clears),
// so a test can change the symbol while one is on its way.
HttpReply MarketRestService::holdOrderBook(const HttpCall& call)
{
    const ordered_json j = call.json();
    if (!j.is_object() || !j.contains("pair") || !j["pair"].is_string())
        return HttpReply::json({{"error", "pair missing"}}, 400);
    const QString pair = QString::fromStdString(j["pair"].get<std::string>());
    // A missing, zero or negative wait removes the pair's entry.
    const int wait = int(intOf(j, "waitMs").value_or(0));
    if (wait > 0)
        orderBookWaitMs.insert(pair, wait);
    else
        orderBookWaitMs.remove(pair);
    return HttpReply::json({{"ok", true}});
}

HttpReply MarketRestService::quoteHeader(const HttpCall& call)
{
    const QString code = call.query.queryItemValue(QStringLiteral("code"));
    const QString exchange = call.query.queryItemValue(QStringLiteral("exchange"));
    // The full code is put together again from both parameters: XAUUSD and GOODS give
    // XAUUSD.GOODS.
    ordered_json list = ordered_json::array({{{"name", "盘口"}, {"code", (code + "." + exchange).toStdString()}}});
    // Gold has a PRO page; every other symbol the mini page.
    const bool gold = code == QLatin1String("XAUUSD");
    return answer(call, {{"type", gold ? "vip" : "mini"},
                         {"group_id", gold ? "gold_g1" : "g1"},
                         {"url", "@web/dingpan/index.html"},
                         {"list", list}});
}

// Control: POST {"path", "status", "message", "nonObject", "noStatus", "waitMs", "data"} sets a
// route's behaviour ("status" 200 and nothing else clears it).
HttpReply MarketRestService::setBehaviour(const HttpCall& call)
{
    const ordered_json j = call.json();
    if (!j.is_object() || !j.contains("path") || !j["path"].is_string())
        return HttpReply::json({{"error", "path missing"}}, 400);
    // Starts from a fresh Behaviour and replaces the stored one whole, so a field left out of the
    // request does not keep its earlier value.
    Behaviour b;
    b.status = int(intOf(j, "status").value_or(200));
    b.message = stringOf(j, "message").value_or(QString());
    // Only a JSON true sets a flag; 1 or "true" leaves it off.
    auto flag = [&j](const char* k) { return j.contains(k) && j[k].is_boolean() && j[k].get<bool>(); };
    b.nonObject = flag("nonObject");
    b.noStatus = flag("noStatus");
    b.waitMs = int(intOf(j, "waitMs").value_or(0));
    if (j.contains("data"))
        b.data = j["data"];
    // The key must equal the path of the later calls, since answer looks it up by call.path.
    behaviours.insert(QString::fromStdString(j["path"].get<std::string>()), b);
    return HttpReply::json({{"ok", true}});
}

HttpReply MarketRestService::callList(const RouteTable& routes)
{
    ordered_json list = ordered_json::array();
    for (const HttpCall& c : routes.callsOf(servedRoutes())) {
        ordered_json headers = ordered_json::object();
        // Names are put in lower case so that a test finds a header however the client wrote it;
        // of two that differ only in case, the later one stays.
        for (const auto& [k, v] : c.headers)
            headers[k.toLower().toStdString()] = v.toStdString();
        list.push_back({{"path", c.path.toStdString()}, {"query", c.query.toString().toStdString()}, {"headers", headers}});
    }
    return HttpReply::json(list);
}

HttpReply MarketRestService::reset(RouteTable& routes)
{
    // Only the served routes' calls are cleared; calls recorded for other routes in the same table
    // remain.
    routes.clearCalls(servedRoutes());
    behaviours.clear();
    orderBookWaitMs.clear();
    config = seedConfig();
    return HttpReply::json({{"ok", true}});
}

// The handlers keep this service by pointer, and the calls and reset routes also keep a reference
// to the table, so both must outlive the registered routes.
void MarketRestService::install(RouteTable& routes)
{
    // The document ignores "?t=".
    for (const char* path : {kConfigPath, kTestConfigPath})
        routes.add("GET", QString::fromLatin1(path), [this](const HttpCall& c) { return answer(c, config); });
    routes.add("GET", QStringLiteral("/order-book"), [this](const HttpCall& c) { return orderBookReply(c); });
    routes.add("POST", QStringLiteral("/__sim/market/orderbook/wait"), [this](const HttpCall& c) { return holdOrderBook(c); });
    routes.add("GET", QStringLiteral("/vip/quote/header/config/app"), [this](const HttpCall& c) { return quoteHeader(c); });
    routes.add("GET", QStringLiteral("/symbol-historical-transaction/getLatest"),
               [this](const HttpCall& c) { return answer(c, latestBombs(c)); });
    routes.add("GET", QStringLiteral("/symbol-historical-transaction/getBombHistoryData"),
               [this](const HttpCall& c) { return answer(c, bombHistory(c)); });
    routes.add("GET", QString::fromLatin1(kVpmPath), [this](const HttpCall& c) { return answer(c, capitalFlowPage(c)); });
    routes.add("POST", QStringLiteral("/__sim/market-rest/behaviour"), [this](const HttpCall& c) { return setBehaviour(c); });
    routes.add("GET", QStringLiteral("/__sim/market-rest/calls"), [&routes](const HttpCall&) { return callList(routes); });
    routes.add("POST", QStringLiteral("/__sim/market-rest/reset"), [this, &routes](const HttpCall&) { return reset(routes); });
}

// Whole division by 300 holds the value still for five minutes: seconds 600 to 899 all give t = 2.
// pushCapitalFlow relies on this to place its live values around the series' current one.
double MarketRestService::capitalFlowAt(qint64 seconds)
{
    // A slow swing through inflows and outflows, of a few hundred million.
    const double t = double(seconds / 300);
    // The larger wave takes about 4.7 hours and the smaller about 72 minutes; together they stay
    // within 300 million either way.
    return std::round(std::sin(t / 9.0) * 2.6e8 + std::sin(t / 2.3) * 4.0e7);
}

ordered_json MarketRestService::capitalFlowSeries(const QString& targetCode, qint64 nowSeconds)
{
    // Any target but XAUUSD gets this empty array, not an error.
    ordered_json out = ordered_json::array();
    if (targetCode != QLatin1String("XAUUSD"))
        return out;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(nowSeconds);
    // Starts at yesterday's local midnight, so the series covers one to two days: at 10:00 it
    // reaches back 34 hours.
    const qint64 start = QDateTime(now.date().addDays(-1), QTime(0, 0)).toSecsSinceEpoch();
    // Begins at the current five-minute mark and goes back, which gives the newest-first order
    // that capitalFlowPage depends on.
    for (qint64 t = nowSeconds / 300 * 300; t >= start; t -= 300) {
        // The remainder counts from midnight UTC, so the quiet rows are those from 00:00 to 00:55
        // UTC.
        const bool closed = t % 86400 < 3600; // one quiet hour a day
        out.push_back({{"money_flow", capitalFlowAt(t)}, {"mkt_status", closed ? "休市中" : "交易中"}, {"time", t}, {"time_mill", t * 1000}});
    }
    return out;
}

ordered_json MarketRestService::capitalFlowPage(const HttpCall& c)
{
    // Values at or before "time", newest first, "count" of them.
    const QString symbol = c.query.queryItemValue(QStringLiteral("symbol"));
    bool ok = false;
    // Without a readable time the limit becomes the largest value, which gives the newest page.
    qint64 before = c.query.queryItemValue(QStringLiteral("time")).toLongLong(&ok);
    if (!ok)
        before = std::numeric_limits<qint64>::max();
    // A missing, unreadable, zero or negative count gives one value.
    const int count = std::max(1, c.query.queryItemValue(QStringLiteral("count")).toInt());
    ordered_json page = ordered_json::array();
    // The first matches are the newest ones, so filling up to count gives the page next to "time".
    // The limit is inclusive: asking with the time of a row already received returns that row
    // again.
    for (const ordered_json& v : capitalFlowSeries(symbol, QDateTime::currentSecsSinceEpoch()))
        if (v["time"].get<qint64>() <= before && int(page.size()) < count)
            page.push_back(v);
    return page;
}

ordered_json MarketRestService::latestBombs(const HttpCall& c)
{
    // The asked window in the app's clock; the records fall in it on whole minutes.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Without a window the last seven days are used, 604800 seconds up to now.
    return bombfeed::bombs(c.query.queryItemValue(QStringLiteral("code")), paramInt(c, "start_time", now - 604800),
                           paramInt(c, "end_time", now));
}

ordered_json MarketRestService::bombHistory(const HttpCall& c)
{
    // The last two hours of minutes in the server time base of the volume ticks, so a tick
    // lands on the newest record or after it; the window is recorded, not applied.
    const qint64 serverNow = QDateTime::currentSecsSinceEpoch() + 8 * 3600;
    return {{"config", bombfeed::configText()},
            {"data", bombfeed::transactions(c.query.queryItemValue(QStringLiteral("code")), serverNow)}};
}

} // namespace sim

#include "marketfeed.h"

#include "bombfeed.h"
#include "corekit/jsonfields.h"
#include "marketfeedwire.h"

using corekit::jsonfield::boolOf;
using corekit::jsonfield::intOf;
using corekit::jsonfield::stringOf;

namespace sim {

void MarketFeed::install(RouteTable& routes)
{
    // Longer than "/files/", so it wins over the plain files.
    routes.addPrefix("GET", QString::fromLatin1(kHistoryFileRoute), [this](const HttpCall& c) { return serveHistoryFile(c); });
    routes.add("POST", QStringLiteral("/__sim/market/kline/corrupt"), [this](const HttpCall& c) { return controlCorrupt(c); });
    routes.add("POST", QStringLiteral("/__sim/market/kline/fail"), [&routes](const HttpCall& c) { return controlFailDownloads(routes, c); });
    routes.add("POST", QStringLiteral("/__sim/market/kline/historyFirst"), [this](const HttpCall&) { return controlHistoryFirst(); });
    routes.add("POST", QStringLiteral("/__sim/market/drop"), [this](const HttpCall&) { return controlDrop(); });
    routes.add("POST", QStringLiteral("/__sim/market/send"), [this](const HttpCall& c) { return controlSend(c); });
    routes.add("POST", QStringLiteral("/__sim/market/silence"), [this](const HttpCall& c) { return controlSilence(c); });
    routes.add("POST", QStringLiteral("/__sim/market/hot"), [this](const HttpCall& c) { return controlHot(c); });
    routes.add("POST", QStringLiteral("/__sim/market/bomb"), [this](const HttpCall& c) { return controlBomb(c); });
    routes.add("POST", QStringLiteral("/__sim/market/capitalflow"), [this](const HttpCall& c) { return controlCapitalFlow(c); });
    routes.add("GET", QStringLiteral("/__sim/market/rooms"), [this](const HttpCall&) { return controlRooms(); });
    routes.add("POST", QStringLiteral("/__sim/market/voltick"), [this](const HttpCall& c) { return controlVolTick(c); });
    routes.add("GET", QStringLiteral("/__sim/market/voltick/requests"), [this](const HttpCall&) { return controlVolTickRequests(); });
}

// {"name": "<file name>"} or {} for any: the next download of it is cut in half.
HttpReply MarketFeed::controlCorrupt(const HttpCall& c)
{
    const ordered_json body = c.json();
    const bool named = body.is_object() && body.contains("name") && body["name"].is_string();
    corruptNextDownload(named ? QString::fromStdString(body["name"].get<std::string>()) : QStringLiteral("*"));
    return HttpReply::envelope(nullptr);
}

// {"count": n}: the next n downloads answer HTTP 500 (default 1).
HttpReply MarketFeed::controlFailDownloads(RouteTable& routes, const HttpCall& c)
{
    const ordered_json body = c.json();
    const int count = body.is_object() && body.contains("count") && body["count"].is_number_integer() ? body["count"].get<int>() : 1;
    const QString route = QString::fromLatin1(kHistoryFileRoute);
    routes.clearFaults(route);
    routes.failNext(route, count, downloadFailure());
    return HttpReply::envelope(nullptr);
}

// The next K-line subscription's first series waits until the next history list went out.
HttpReply MarketFeed::controlHistoryFirst()
{
    sendHistoryBeforeFirst();
    return HttpReply::envelope(nullptr);
}

HttpReply MarketFeed::controlDrop()
{
    dropConnections();
    return HttpReply::envelope(nullptr);
}

// {"hex": "..."} goes scrambled as one packet; {"raw": "..."} goes as the frame itself.
HttpReply MarketFeed::controlSend(const HttpCall& c)
{
    const ordered_json body = c.json();
    if (!body.is_object())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("body must be an object"));
    if (body.contains("hex") && body["hex"].is_string()) {
        sendAll(QByteArray::fromHex(QByteArray::fromStdString(body["hex"].get<std::string>())));
        return HttpReply::envelope(nullptr);
    }
    if (body.contains("raw") && body["raw"].is_string()) {
        sendRawAll(QByteArray::fromHex(QByteArray::fromStdString(body["raw"].get<std::string>())));
        return HttpReply::envelope(nullptr);
    }
    return HttpReply::envelope(nullptr, 400, QStringLiteral("hex or raw needed"));
}

// {"on": true} stops answering and pushing; {"on": false} resumes.
HttpReply MarketFeed::controlSilence(const HttpCall& c)
{
    const ordered_json body = c.json();
    setSilent(boolOf(body, "on").value_or(false));
    return HttpReply::envelope(nullptr);
}

// The body is the 5001 JSON itself.
HttpReply MarketFeed::controlHot(const HttpCall& c)
{
    const ordered_json body = c.json();
    if (!body.is_object())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("body must be an object"));
    pushHot(body);
    return HttpReply::envelope(nullptr);
}

// {"code": "XAUUSD", "data": [...]} goes out as a 5005 capital-bomb broadcast; without
// "data", one seeded record of the current minute. {"type": n, "text": "..."} sends
// any broadcast as it is.
HttpReply MarketFeed::controlBomb(const HttpCall& c)
{
    const ordered_json body = c.json();
    if (!body.is_object())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("body must be an object"));
    if (body.contains("text") && body["text"].is_string()) {
        sendAll(bombfeed::broadcastPacket(int(intOf(body, "type").value_or(1)),
                                          QString::fromStdString(body["text"].get<std::string>())));
        return HttpReply::envelope(nullptr);
    }
    const QString code = stringOf(body, "code").value_or(QString());
    if (code.isEmpty())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("code or text needed"));
    pushBomb(code, body.contains("data") ? body["data"] : ordered_json::array());
    return HttpReply::envelope(nullptr);
}

// {"room": "XAUUSD", "value": {...}} sends a capital-flow value (5005 type 5002) to that
// room (every joined room without "room"); without "value", the seeded one of now.
HttpReply MarketFeed::controlCapitalFlow(const HttpCall& c)
{
    const ordered_json body = c.json();
    if (!body.is_object())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("body must be an object"));
    pushCapitalFlow(stringOf(body, "room").value_or(QString()),
                    body.contains("value") ? body["value"] : ordered_json::object());
    return HttpReply::envelope(nullptr);
}

// The rooms joined now and every room command received.
HttpReply MarketFeed::controlRooms() const
{
    ordered_json commands = ordered_json::array();
    for (const RoomCommand& r : std::as_const(roomCommands))
        commands.push_back({{"target", r.target.toStdString()}, {"flag", r.flag}});
    ordered_json joined = ordered_json::array();
    for (const QString& r : joinedRooms())
        joined.push_back(r.toStdString());
    return HttpReply::envelope({{"joined", joined}, {"commands", commands}});
}

// {"code": "GC.FFE", "timestamp", "close", "volume", "bid", "ask"} goes out as a 10025.
HttpReply MarketFeed::controlVolTick(const HttpCall& c)
{
    const ordered_json body = c.json();
    if (!body.is_object() || stringOf(body, "code").value_or(QString()).isEmpty())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("code needed"));
    pushVolTick(body);
    return HttpReply::envelope(nullptr);
}

// The 10124 requests received, oldest first.
HttpReply MarketFeed::controlVolTickRequests() const
{
    ordered_json list = ordered_json::array();
    for (const QStringList& codes : std::as_const(volTickRequests)) {
        ordered_json one = ordered_json::array();
        for (const QString& code : codes)
            one.push_back(code.toStdString());
        list.push_back(one);
    }
    return HttpReply::envelope(list);
}

} // namespace sim

/*
 * Answers one POST route with an envelope of alert items and the time span they cover, and adds
 * control routes that disturb a coming reply. install() binds the handlers, and answer() checks
 * the request, picks the preset or seeded list and wraps it. Two one-shot flags live in the
 * object, set by control calls and used up by the next accepted request, while delays and failures
 * are handed to the route table. The random engine is also shared state, so a seeded list depends
 * on the seed and on the lists drawn before it.
 */
#include "deltaservice.h"

#include "corekit/clock.h"
#include "corekit/jsonfields.h"

#include <algorithm>
#include <set>

namespace sim {

// The set drops repeated times and sorts the rest. count must not exceed 400, the number of
// distinct offsets, or the loop never ends.
ordered_json DeltaService::seededItems(int count)
{
    // Integer division cuts the clock down to the start of its bar: second 1000000 gives 1111 *
    // 900 = 999900. The offsets start at 1, so the current bar itself is never listed.
    const qint64 current = corekit::Clock::nowMs() / 1000 / kBarSeconds * kBarSeconds;
    std::uniform_int_distribution<int> back(1, 400);
    std::bernoulli_distribution top(0.5);
    std::set<qint64> times;
    while (int(times.size()) < count)
        times.insert(current - qint64(back(m_rng)) * kBarSeconds);
    ordered_json list = ordered_json::array();
    for (qint64 t : times)
        list.push_back({{"alert_type", top(m_rng) ? "TOP" : "BOTTOM"}, {"kline_time", t}});
    return list;
}

HttpReply DeltaService::answer(const HttpCall& call)
{
    const ordered_json body = call.json();
    const QByteArray id = call.header("x-app-id");
    if (call.header("x-version") != "1.0.0" || id.isEmpty() || (!appId.isEmpty() && id != appId.toUtf8()))
        return HttpReply::envelope(nullptr, 401, QStringLiteral("bad headers"));
    // The limit must be the text "20"; a number 20 is refused. Both refusals return before the
    // one-shot flags are read, so a flag waits for a request that passes.
    if (!body.is_object() || !body.contains("limit") || body["limit"] != "20")
        return HttpReply::envelope(nullptr, 400, QStringLiteral("bad limit"));

    ordered_json list = items ? *items : seededItems(20);
    if (std::exchange(mistypeNext, false))
        list.push_back({{"alert_type", "TOP"}, {"kline_time", "soon"}});
    ordered_json data = ordered_json::object();
    qint64 first = 0, last = 0;
    // The span counts only integer times, so the mistyped item stays in the list without touching
    // it. 0 stands for "none yet", and an empty list reports 0 for all three times.
    for (const auto& item : list)
        if (item.is_object() && item.contains("kline_time") && item["kline_time"].is_number_integer()) {
            const qint64 t = item["kline_time"].get<qint64>();
            first = first == 0 ? t : std::min(first, t);
            last = std::max(last, t);
        }
    data["start_time"] = first;
    data["end_time"] = last;
    data["last_time"] = last;
    // The list is moved only after the span was read from it, so a reply without the list still
    // carries the times.
    if (!std::exchange(omitListNext, false))
        data["data"] = std::move(list);
    return HttpReply::envelope(std::move(data));
}

HttpReply DeltaService::setDelay(RouteTable& routes, const HttpCall& call)
{
    routes.delayNext(QString::fromLatin1(kRoute), int(corekit::jsonfield::intOf(call.json(), "ms").value_or(0)));
    return HttpReply::envelope(nullptr);
}

HttpReply DeltaService::setFailure(RouteTable& routes)
{
    // The count of 1 limits the failure to one call.
    routes.failNext(QString::fromLatin1(kRoute), 1, HttpReply::json({{"status", 500}, {"message", "delta failed"}, {"data", nullptr}}, 500));
    return HttpReply::envelope(nullptr);
}

HttpReply DeltaService::omitList()
{
    omitListNext = true;
    return HttpReply::envelope(nullptr);
}

HttpReply DeltaService::mistype()
{
    mistypeNext = true;
    return HttpReply::envelope(nullptr);
}

HttpReply DeltaService::count(const RouteTable& routes) const
{
    return HttpReply::envelope({{"requests", routes.calls(QString::fromLatin1(kRoute)).size()}});
}

void DeltaService::install(RouteTable& routes)
{
    routes.add("POST", QString::fromLatin1(kRoute), [this](const HttpCall& c) { return answer(c); });
    routes.add("POST", QStringLiteral("/__sim/delta/delay"), [this, &routes](const HttpCall& c) { return setDelay(routes, c); });
    routes.add("POST", QStringLiteral("/__sim/delta/fail"), [this, &routes](const HttpCall&) { return setFailure(routes); });
    routes.add("POST", QStringLiteral("/__sim/delta/nolist"), [this](const HttpCall&) { return omitList(); });
    routes.add("POST", QStringLiteral("/__sim/delta/mistyped"), [this](const HttpCall&) { return mistype(); });
    routes.add("GET", QStringLiteral("/__sim/delta/count"), [this, &routes](const HttpCall&) { return count(routes); });
}

} // namespace sim

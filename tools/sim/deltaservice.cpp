#include "deltaservice.h"

#include "corekit/clock.h"

#include <algorithm>
#include <set>

namespace sim {

ordered_json DeltaService::seededItems(int count)
{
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
    calls << call;
    const ordered_json body = call.json();
    const QByteArray id = call.header("x-app-id");
    if (call.header("x-version") != "1.0.0" || id.isEmpty() || (!appId.isEmpty() && id != appId.toUtf8()))
        return HttpReply::envelope(nullptr, 401, QStringLiteral("bad headers"));
    if (!body.is_object() || !body.contains("limit") || body["limit"] != "20")
        return HttpReply::envelope(nullptr, 400, QStringLiteral("bad limit"));

    HttpReply reply;
    if (std::exchange(failNext, false)) {
        reply = HttpReply::json({{"status", 500}, {"message", "delta failed"}, {"data", nullptr}}, 500);
    } else {
        ordered_json list = items ? *items : seededItems(20);
        if (std::exchange(mistypeNext, false))
            list.push_back({{"alert_type", "TOP"}, {"kline_time", "soon"}});
        ordered_json data = ordered_json::object();
        qint64 first = 0, last = 0;
        for (const auto& item : list)
            if (item.is_object() && item.contains("kline_time") && item["kline_time"].is_number_integer()) {
                const qint64 t = item["kline_time"].get<qint64>();
                first = first == 0 ? t : std::min(first, t);
                last = std::max(last, t);
            }
        data["start_time"] = first;
        data["end_time"] = last;
        data["last_time"] = last;
        if (!std::exchange(omitListNext, false))
            data["data"] = std::move(list);
        reply = HttpReply::envelope(std::move(data));
    }
    reply.delayMs = std::exchange(nextDelayMs, 0);
    return reply;
}

void DeltaService::install(RouteTable& routes)
{
    routes.add("POST", QStringLiteral("/historyData/getDelta"), [this](const HttpCall& c) { return answer(c); });
    routes.add("POST", QStringLiteral("/__sim/delta/delay"), [this](const HttpCall& c) {
        const ordered_json body = c.json();
        nextDelayMs = int(corekit::jsonInt(body, "ms"));
        return HttpReply::envelope(nullptr);
    });
    routes.add("POST", QStringLiteral("/__sim/delta/fail"), [this](const HttpCall&) {
        failNext = true;
        return HttpReply::envelope(nullptr);
    });
    routes.add("POST", QStringLiteral("/__sim/delta/nolist"), [this](const HttpCall&) {
        omitListNext = true;
        return HttpReply::envelope(nullptr);
    });
    routes.add("POST", QStringLiteral("/__sim/delta/mistyped"), [this](const HttpCall&) {
        mistypeNext = true;
        return HttpReply::envelope(nullptr);
    });
    routes.add("GET", QStringLiteral("/__sim/delta/count"), [this](const HttpCall&) {
        return HttpReply::envelope({{"requests", requestCount()}});
    });
}

} // namespace sim

#pragma once

#include "routetable.h"

#include <QList>
#include <QString>

#include <optional>
#include <random>

namespace sim {

// The delta alerts of the gold chart: POST "/historyData/getDelta" with "x-version" 1.0.0,
// the market "x-app-id" and {"limit": "20"} answers an envelope with {"start_time",
// "end_time", "last_time", "data": [{"alert_type", "kline_time"}]}: seeded "TOP" and
// "BOTTOM" alerts on 15-minute bar times before the clock's current bar. Control routes
// under "/__sim/delta/" shape the next reply. The route table keeps the calls of kRoute
// and its faults and delays.
class DeltaService {
public:
    static constexpr qint64 kBarSeconds = 900;
    static constexpr const char* kRoute = "/historyData/getDelta";

    explicit DeltaService(quint32 seed) : m_rng(seed) {}
    void install(RouteTable& routes);

    // The "x-app-id" to accept; empty accepts any that is present.
    QString appId;
    // The alert list to answer with; none = the seeded list.
    std::optional<ordered_json> items;
    // The next reply only: without the "data" list, or with an item whose "kline_time" is a text.
    bool omitListNext = false;
    bool mistypeNext = false;

    // `count` alerts on distinct bar times before the current 15-minute bar, oldest first.
    [[nodiscard]] ordered_json seededItems(int count);

private:
    HttpReply answer(const HttpCall& call);
    HttpReply setDelay(RouteTable& routes, const HttpCall& call);
    HttpReply setFailure(RouteTable& routes);
    HttpReply omitList();
    HttpReply mistype();
    HttpReply count(const RouteTable& routes) const;
    std::mt19937 m_rng;
};

} // namespace sim

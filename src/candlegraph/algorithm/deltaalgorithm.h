#pragma once

#include "candlegraph/algorithm/absalgorithm.h"

#include "corekit/json.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace candlegraph {

// The delta marks of the gold charts on 15-minute bars: the service's alert list, fetched
// when the chart asks for it or when the last fetch is 9 999 minutes old, kept in the holder
// and indexed by bar time. Nothing is computed locally.
class DeltaAlgorithm final : public AbsAlgorithm {
public:
    static constexpr int kDeltaPeriod = 14;
    static constexpr qint64 kRefetchMs = 599'940'000;
    static constexpr const char* kPath = "/historyData/getDelta";

    // Posts `body` to kPath of the market service and answers once, to callbacks bound to
    // the context: the decoded reply body, or the failure. The chart package cannot reach the
    // app's services, so the app installs it at start-up; tests point it at the simulator.
    using Fetcher = std::function<void(QObject* context, const ordered_json& body,
                                       std::function<void(const ordered_json& reply)> done,
                                       std::function<void(const std::exception_ptr& error)> failed)>;
    // An empty fetcher removes it; without one no request is sent.
    static void setFetcher(Fetcher fetcher);

    using AbsAlgorithm::AbsAlgorithm;

    // The chart shows delta marks: its symbol is one of KLineGlobal::deltaConfigs (exact)
    // and its period is 15 minutes.
    [[nodiscard]] static bool isDeltaChart(const DataHolder& holder);
    // Off a delta chart: the alerts, their map and the fetch time go; a reply still out is
    // dropped when it arrives. On a delta chart nothing changes.
    void reset() override;
    // Applies the decoded reply body: its "data" object's list replaces the alerts (none when
    // it has no list) and each alert enters the map under its bar time (0 without one), a
    // later one replacing an earlier. Throws on a body of the wrong shape, before any change.
    static void applyReply(DataHolder& holder, const ordered_json& body);

protected:
    void handle(Done done) override;
};

} // namespace candlegraph

#pragma once

#include "candlegraph/algorithm/absalgorithm.h"
#include "candlegraph/algorithm/astlogic.h"

#include <functional>
#include <memory>

namespace corekit {
class BackgroundGuard;
}

namespace candlegraph {

// The adaptive supertrend "银弹", kept for the chart's life. Each run copies the main and LP
// series, computes on a background worker (AstLogic) and applies the result on the UI thread
// only when no newer run started and no reset came in between.
class AstAlgorithm final : public AbsAlgorithm {
public:
    // Tests: runs on the worker with the run's seq just before its result is handed back.
    using WorkerHook = std::function<void(qint64 seq)>;
    static void setWorkerHook(WorkerHook hook);

    AstAlgorithm(KLineChartController* controller, DataHolder* dataHolder);
    ~AstAlgorithm() override;

    [[nodiscard]] qint64 seq() const { return m_seq; }
    // Clears the results, and drops whatever run is still in flight.
    void reset() override;

protected:
    void handle(Done done) override;

private:
    void apply(AstLogic::Result& result);

    std::shared_ptr<AstConfigMo> astConfig;
    qint64 m_seq = 0;
    CandleList dataLp;
    std::unique_ptr<corekit::BackgroundGuard> m_guard;
};

} // namespace candlegraph

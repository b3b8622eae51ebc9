#pragma once

#include "candlegraph/algorithm/absalgorithm.h"
#include "candlegraph/model/config/indicatorconfigs.h"

#include <memory>

namespace candlegraph {

// The ATR pane's average true range, into atr. Unlike IndicatorFunction::calculateATR its
// seed counts bar 0 (with high - low as its true range).
class AtrAlgorithm final : public AbsAlgorithm {
public:
    struct Result {
        bool write = false;      // fewer bars than the length leave every slot alone
        std::vector<double> atr; // one per bar, oldest first; invalid before bar len - 1
    };

    AtrAlgorithm(KLineChartController* controller, DataHolder* dataHolder);

    [[nodiscard]] static Result compute(const BarColumns& bars, qint64 len);
    void apply(const Result& result);
    // A live tick: the newest bar's value from its predecessor's (newest first); false when
    // the bars are too few for that and a full run is needed.
    static bool computeNewest(const CandleList& newestFirst, qint64 len);

protected:
    void handle(Done done) override;
    bool handleTick(bool appended) override;

private:
    const std::shared_ptr<AtrConfigMo> config;
};

} // namespace candlegraph

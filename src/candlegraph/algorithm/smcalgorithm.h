#pragma once

#include "candlegraph/algorithm/absalgorithm.h"
#include "candlegraph/algorithm/structurekit.h"
#include "candlegraph/model/config/smcconfigmo.h"

#include <map>
#include <memory>
#include <vector>

namespace candlegraph {

// The smart-money overlay "聪明钱" over the completed bars: internal (length 5) and swing
// (length 50) structure breaks labelled "BOS" or "CH", an order block at each break, fair
// value gaps and equal highs and lows. Each bar gets a fresh SmcMo; the holder's three maps
// name the bars the overlay draws.
class SmcAlgorithm final : public AbsAlgorithm {
public:
    static constexpr qint64 kInternalLength = 5;
    static constexpr qint64 kSwingLength = 50;
    static constexpr qint64 kAtrLength = 200;
    static constexpr qint64 kMinBars = 200; // the structure passes need more than this
    static constexpr size_t kMaxBreaks = 20;
    static constexpr size_t kMaxBlocks = 5;

    // What one run leaves: a record per completed bar and the published bars by index
    // (time -> bar index).
    struct Result {
        std::vector<SmcMo> records;
        std::map<qint64, qint64> swingBlocks;
        std::map<qint64, qint64> internalBlocks;
        std::map<qint64, qint64> structureBreaks;
    };

    SmcAlgorithm(KLineChartController* controller, DataHolder* dataHolder);

    // Completed bars oldest first.
    [[nodiscard]] static Result compute(const BarColumns& bars, const SmcConfigMo& config);

protected:
    void handle(Done done) override;

private:
    const std::shared_ptr<SmcConfigMo> config;
};

} // namespace candlegraph

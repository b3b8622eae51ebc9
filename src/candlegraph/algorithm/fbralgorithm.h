#pragma once

#include "candlegraph/algorithm/absalgorithm.h"
#include "candlegraph/algorithm/structurekit.h"
#include "candlegraph/model/config/smcconfigmo.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace candlegraph {

// The false-breakout radar "假突破雷达" over the completed bars: swing (50) and internal (5)
// order blocks, overlapping blocks of one type merged, and a sell (buy) signal where a bar
// pierces a bearish (bullish) block by at least `threshold` per cent of its height and
// closes back. At the last bar up to five merged and five internal blocks become boxes.
class FbrAlgorithm final : public AbsAlgorithm {
public:
    static constexpr qint64 kSwingLength = 50;
    static constexpr qint64 kInternalLength = 5;
    static constexpr qint64 kAtrLength = 200;
    static constexpr qint64 kMinBars = 200; // the pass needs more than this
    static constexpr size_t kMaxMerged = 10;
    static constexpr size_t kBoxSlots = 20;
    static constexpr size_t kMaxBoxes = 5;

    struct Result {
        std::vector<FbrMo> records;
        std::map<qint64, ObBox> swingBoxes;    // origin time -> box
        std::map<qint64, ObBox> internalBoxes;
    };

    FbrAlgorithm(KLineChartController* controller, DataHolder* dataHolder);

    // Completed bars oldest first.
    [[nodiscard]] static Result compute(const BarColumns& bars, const FbrConfigMo& config);
    // Merges overlapping blocks of one type into the first of them, in place.
    static void merge(structure::ObLists& lists);
    // The swing blocks then the internal ones, merged, at most kMaxMerged.
    [[nodiscard]] static structure::ObLists mergedBlocks(const structure::ObLists& swing,
                                                         const structure::ObLists& internal);
    // The first bearish block in order that the bar pierces by at least `threshold` per cent of
    // its height and closes back below (sell: that block's top), and the same for bullish
    // blocks below (buy: the bottom).
    struct Signals {
        std::optional<double> sell;
        std::optional<double> buy;
    };
    [[nodiscard]] static Signals falseBreakouts(const structure::ObLists& merged, double high, double low,
                                                double close, double threshold);

protected:
    void handle(Done done) override;

private:
    const std::shared_ptr<FbrConfigMo> config;
};

} // namespace candlegraph

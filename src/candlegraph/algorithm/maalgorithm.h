#pragma once

#include "candlegraph/algorithm/absalgorithm.h"
#include "candlegraph/model/config/indicatorconfigs.h"

#include <array>

namespace candlegraph {

// Up to four simple moving averages of the close, into ma1 .. ma4.
class MaAlgorithm final : public AbsAlgorithm {
public:
    using AbsAlgorithm::AbsAlgorithm;

    // Every shown bar's four slots become invalid.
    void reset() override;
    void resetNewest() override;
    // A live tick: only the newest bar's values, from the closes before it (newest first).
    static void computeNewest(const CandleList& newestFirst, const MaConfigMo& config);

protected:
    // A line is computed when it is enabled, its period p (the value cut to an integer) is at
    // least 1 and there are more bars than the value; its first value stands on the bar with
    // p older bars. It goes to the first of the four lines whose settings equal its own, so
    // a repeated line fills only the first slot. The values go to the holder, worked out a
    // block at a time as it puts them on the bars with the other lines.
    void handle(Done done) override;
    bool handleTick(bool appended) override;
    [[nodiscard]] bool copiesBars() const override { return false; }
    [[nodiscard]] bool runCoversReset() const override { return true; }
};

} // namespace candlegraph

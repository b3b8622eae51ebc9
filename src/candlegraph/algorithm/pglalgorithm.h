#pragma once

#include "candlegraph/algorithm/patternalgorithm.h"
#include "candlegraph/model/config/indicatorconfigs.h"

#include <memory>

namespace candlegraph {

// Inside bars "孕线": a bar within the previous bar's range whose own range reaches the
// average true range gets lines at its high (top) and low (bottom); with "位置" 1 the lines
// go to the bar before it. The PGL definition's script runs unchanged.
class PglAlgorithm final : public PatternAlgorithm {
public:
    PglAlgorithm(KLineChartController* controller, DataHolder* dataHolder);

protected:
    [[nodiscard]] QString script() const override;
    [[nodiscard]] ordered_json runArguments() const override;
    [[nodiscard]] Reading reading() const override { return Reading::LinesHighLow; }
    [[nodiscard]] MarkSlot markSlot() const override { return MarkSlot::pgl; }
    void store(CandleMo& candle, double top, double bottom) const override;

private:
    const std::shared_ptr<PglConfigMo> config;
};

} // namespace candlegraph

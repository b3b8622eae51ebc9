#pragma once

#include "candlegraph/algorithm/patternalgorithm.h"
#include "candlegraph/model/config/indicatorconfigs.h"

#include <memory>

namespace candlegraph {

// Pin bars: a long upper shadow at a new high marks the bar above, a long lower shadow at a
// new low below (the PINBAR definition's rule plus the new-high and new-low conditions).
class PinBarAlgorithm final : public PatternAlgorithm {
public:
    PinBarAlgorithm(KLineChartController* controller, DataHolder* dataHolder);

    [[nodiscard]] static const QString& variantScript();

protected:
    [[nodiscard]] QString script() const override { return variantScript(); }
    [[nodiscard]] ordered_json runArguments() const override;
    [[nodiscard]] Reading reading() const override { return Reading::Icons; }
    [[nodiscard]] MarkSlot markSlot() const override { return MarkSlot::pinBar; }
    void store(CandleMo& candle, double top, double bottom) const override;

private:
    const std::shared_ptr<PinBarConfigMo> config;
};

} // namespace candlegraph

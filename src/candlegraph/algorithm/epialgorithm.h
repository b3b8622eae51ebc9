#pragma once

#include "candlegraph/algorithm/patternalgorithm.h"
#include "candlegraph/model/config/indicatorconfigs.h"

#include <memory>

namespace candlegraph {

// Engulfing pairs "吞没": a rising bar engulfing a falling one marks both bars below their
// lows, a falling bar engulfing a rising one both above their highs. Runs the EPI
// definition's script without its tolerance.
class EpiAlgorithm final : public PatternAlgorithm {
public:
    EpiAlgorithm(KLineChartController* controller, DataHolder* dataHolder);

    [[nodiscard]] static const QString& variantScript();

protected:
    [[nodiscard]] QString script() const override { return variantScript(); }
    [[nodiscard]] ordered_json runArguments() const override;
    [[nodiscard]] Reading reading() const override { return Reading::IconsLowHigh; }
    [[nodiscard]] MarkSlot markSlot() const override { return MarkSlot::epi; }
    void store(CandleMo& candle, double top, double bottom) const override;

private:
    const std::shared_ptr<EpiConfigMo> config;
};

} // namespace candlegraph

#pragma once

#include "candlegraph/algorithm/absalgorithm.h"
#include "candlegraph/model/config/indicatorconfigs.h"

#include <memory>

namespace candlegraph {

// The volume profile "筹码峰": the price span of the `range` newest completed bars cut into
// `num` rows; each bar's volume spread over the rows its body and wicks cover (wicks count
// twice, half to each side), split into rising and falling volume; the point of control and
// a value area grown from it over the rising volumes. Stored as the holder's vpData.
class VpAlgorithm final : public AbsAlgorithm {
public:
    static constexpr double kScale = 50.0;

    VpAlgorithm(KLineChartController* controller, DataHolder* dataHolder);

    // The part of a segment's volume f, spread evenly over its length e between c and d,
    // that falls into the row between a and b.
    [[nodiscard]] static double getVol(double a, double b, double c, double d, double e, double f);
    // Completed bars, oldest first. No bar in the span gives the empty profile, so nothing is
    // drawn; fewer than one row fails.
    [[nodiscard]] static VpMo compute(const BarColumns& completed, const VpConfigMo& config);

protected:
    void handle(Done done) override;
    bool handleTick(bool appended) override;

private:
    const std::shared_ptr<VpConfigMo> config;
};

} // namespace candlegraph

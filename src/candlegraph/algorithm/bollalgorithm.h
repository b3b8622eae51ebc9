#pragma once

#include "candlegraph/algorithm/absalgorithm.h"
#include "candlegraph/model/config/indicatorconfigs.h"

namespace candlegraph {

// Bollinger bands: the mean of the last p closes and two population standard deviations
// above and below it, into bollUp, bollMb, bollDn.
class BollAlgorithm final : public AbsAlgorithm {
public:
    static constexpr double kWidth = 2.0;

    struct Result {
        size_t first = 0; // the bar of the first set; the p - 1 older bars get none
        std::vector<double> up, middle, down;
    };

    using AbsAlgorithm::AbsAlgorithm;

    // Every shown bar's three band slots become invalid.
    void reset() override;

    // Bars oldest first; nothing when the period is below 1 or longer than the bars.
    [[nodiscard]] static Result compute(const BarColumns& bars, const BollConfigMo& config);
    void apply(const Result& result);

protected:
    void handle(Done done) override;
};

} // namespace candlegraph

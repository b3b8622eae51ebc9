#pragma once

#include "candlegraph/algorithm/absalgorithm.h"
#include "candlegraph/model/config/indicatorconfigs.h"

#include <array>

namespace candlegraph {

// Up to four simple moving averages of the close, into ma1 .. ma4.
class MaAlgorithm final : public AbsAlgorithm {
public:
    struct Result {
        std::array<Column, 4> lines; // an empty column leaves its slot alone
    };

    using AbsAlgorithm::AbsAlgorithm;

    // Every shown bar's four slots become invalid.
    void reset() override;

    // Bars oldest first. A line is computed when it is enabled, its period p (the value cut
    // to an integer) is at least 1 and there are more bars than the value; its first value
    // stands on the bar with p older bars. It goes to the first of the four lines whose
    // settings equal its own, so a repeated line fills only the first slot.
    [[nodiscard]] static Result compute(const BarColumns& bars, const MaConfigMo& config);
    void apply(const Result& result);

protected:
    void handle(Done done) override;
};

} // namespace candlegraph

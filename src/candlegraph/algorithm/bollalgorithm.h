#pragma once

#include "candlegraph/algorithm/absalgorithm.h"
#include "candlegraph/model/config/indicatorconfigs.h"

namespace candlegraph {

// Bollinger bands: the mean of the last p closes and two population standard deviations
// above and below it, into bollUp, bollMb, bollDn.
class BollAlgorithm final : public AbsAlgorithm {
public:
    static constexpr double kWidth = 2.0;

    using AbsAlgorithm::AbsAlgorithm;

    // Every shown bar's three band slots become invalid.
    void reset() override;
    void resetNewest() override;
    // A live tick: only the newest bar's bands, from the closes before it (newest first).
    static void computeNewest(const CandleList& newestFirst, double period);

protected:
    // Nothing when the period is below 1 or longer than the bars; the p - 1 oldest bars get
    // no set. The values go to the holder, which puts them on the bars with the other lines.
    void handle(Done done) override;
    bool handleTick(bool appended) override;
    [[nodiscard]] bool copiesBars() const override { return false; }
    [[nodiscard]] bool runCoversReset() const override { return true; }

private:
    // The three lines of bars j0..j1-1 (oldest first) of n, from the closes oldest first.
    static void bands(const std::vector<double>& close, double value, size_t n, size_t j0, size_t j1,
                      double* const* out);
};

} // namespace candlegraph

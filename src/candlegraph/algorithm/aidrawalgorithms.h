#pragma once

#include "candlegraph/algorithm/absalgorithm.h"
#include "candlegraph/model/config/indicatorconfigs.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace candlegraph {

// The AI drawings, computed locally from the shown bars. Unlike the other computations they
// index the chart's list as it is held, newest first (index 0 the newest bar).

// Trend lines: the newest three pivot highs and lows over at most 350 windows of `period`
// bars, older first, into aiTrendHighIndexes / aiTrendLowIndexes.
class AiTrendAlgorithm final : public AbsAlgorithm {
public:
    static constexpr qint64 kMaxWindows = 350;
    static constexpr size_t kMaxPivots = 3;

    AiTrendAlgorithm(KLineChartController* controller, DataHolder* dataHolder);

    struct Pivots {
        std::vector<int> highs;
        std::vector<int> lows;
    };
    // Bars newest first; a period below 1 fails.
    [[nodiscard]] static Pivots compute(const BarColumns& newestFirst, qint64 period);

protected:
    void handle(Done done) override;

private:
    const std::shared_ptr<AiTrendConfigMo> config;
};

// Fibonacci: a zigzag of depth `depth`, deviation 5 points and backstep 3; its two newest
// turning points (bar index -> price) into aiFibonacciLevels. A depth of 3 or less, or fewer
// bars than the depth, leaves the old points.
class AiFibonacciAlgorithm final : public AbsAlgorithm {
public:
    static constexpr int kBackstep = 3;

    AiFibonacciAlgorithm(KLineChartController* controller, DataHolder* dataHolder);

    // Bars newest first; none when nothing is to be computed.
    [[nodiscard]] static std::optional<std::map<int, double>> compute(const BarColumns& newestFirst, qint64 depth);
    // 10^-d for the d decimals (at most 6) of a price.
    [[nodiscard]] static double pointOf(double price);

protected:
    void handle(Done done) override;

private:
    const std::shared_ptr<AiFibonacciConfigMo> config;
};

// Support and resistance "VPC": price channels of a tenth of the 300-bar range grown around
// the 20 newest pivots, the strongest `count` that do not overlap, as midpoints into
// aiVpcLevels.
class AiVpcAlgorithm final : public AbsAlgorithm {
public:
    static constexpr qint64 kRangeBars = 300;
    static constexpr size_t kMaxPivots = 20;
    static constexpr qint64 kMinStrength = 2;

    struct Channel {
        double hi = 0;
        double lo = 0;
        qint64 strength = 0;
    };
    struct Kept {
        std::vector<double> his;
        std::vector<double> los;
        std::vector<qint64> strengths;
    };

    AiVpcAlgorithm(KLineChartController* controller, DataHolder* dataHolder);

    // Bars oldest first.
    [[nodiscard]] static std::vector<double> compute(const BarColumns& oldestFirst, qint64 period, qint64 count);
    [[nodiscard]] static Channel _getRSVal(size_t index, double width, const std::vector<double>& pivots);
    // False when an overlapping kept channel is stronger; an overlapping one that is not is
    // removed.
    [[nodiscard]] static bool _checkRS(const Channel& c, Kept& kept);

protected:
    void handle(Done done) override;

private:
    const std::shared_ptr<AiVpcConfigMo> config;
};

} // namespace candlegraph

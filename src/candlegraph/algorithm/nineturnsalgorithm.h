#pragma once

#include "candlegraph/algorithm/absalgorithm.h"

namespace candlegraph {

// Nine-turn counts: runs of closes that keep beating (or falling below) the close four bars
// earlier. A run is marked once it reaches 6 bars, renumbered "1".."l" as it grows, loses its
// marks when it ends before 9 and keeps "1".."9" for good when it reaches 9.
class NineTurnsAlgorithm final : public AbsAlgorithm {
public:
    static constexpr size_t kMinBars = 9;

    struct Result {
        bool write = false;        // fewer than 9 bars leave the marks as they are
        std::vector<qint8> up;     // count per bar, oldest first; 0 = no mark
        std::vector<qint8> down;
    };

    using AbsAlgorithm::AbsAlgorithm;

    [[nodiscard]] static Result compute(const BarColumns& bars);
    void apply(const Result& result);

protected:
    void handle(Done done) override;
    // Only the newest bar's run (at most nine bars) can change: that run is rewritten.
    bool handleTick(bool appended) override;
};

} // namespace candlegraph

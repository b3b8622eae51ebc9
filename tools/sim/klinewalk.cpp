#include "klinewalk.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace sim {

std::vector<WalkBar> klineWalk(const KLineWalkOptions& o)
{
    std::vector<WalkBar> bars(size_t(std::max(0, o.count)));
    std::mt19937 rng(o.seed);
    auto unit = [&rng] { return double(rng()) / 4294967296.0; }; // [0, 1)
    const double scale = std::pow(10.0, o.precision);
    auto round = [scale](double v) { return std::round(v * scale) / scale; };
    double close = o.start;
    // Walked from the oldest bar, as prices follow each other in time.
    for (int k = 0; k < o.count; ++k) {
        WalkBar& b = bars[size_t(o.count - 1 - k)];
        b.time = o.newestTime - qint64(o.count - 1 - k) * o.periodSeconds;
        b.open = round(close);
        // A step of up to ±0.4 %, with a slow swing so the walk shows trends.
        const double swing = 0.0008 * std::sin(k / 37.0);
        const double step = ((unit() - 0.5) * 0.008 + swing) * o.stepScale;
        close = std::max(1.0 / scale, close * (1 + step));
        b.close = round(close);
        const double top = std::max(b.open, b.close);
        const double bottom = std::min(b.open, b.close);
        b.high = round(top * (1 + unit() * 0.002 * o.stepScale));
        b.low = round(bottom * std::max(0.0, 1 - unit() * 0.002 * o.stepScale));
        b.volume = 100 + qint64(unit() * 5000);
    }
    return bars;
}

} // namespace sim

#pragma once

#include <QtGlobal>

#include <vector>

namespace sim {

// One bar of the simulator's price walk.
struct WalkBar {
    qint64 time = 0; // bar start, epoch s
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    qint64 volume = 0;
};

struct KLineWalkOptions {
    quint32 seed = 20240301;
    int count = 200;
    qint64 newestTime = 1'767'225'600; // 2026-01-01 00:00 UTC
    int periodSeconds = 60;
    double start = 2000;
    int precision = 2;
    // How far a bar moves against a minute's walk: long bars move as far as the minutes
    // do over their span, or their newest bar (made of the minutes) stands out as a spike.
    double stepScale = 1.0;
};

// The seeded random walk that every simulated bar comes from: the same options give the same
// bars on every machine (raw generator words only, no library distributions). Newest first.
[[nodiscard]] std::vector<WalkBar> klineWalk(const KLineWalkOptions& options);

} // namespace sim

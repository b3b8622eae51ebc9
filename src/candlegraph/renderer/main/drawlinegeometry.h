#pragma once

#include "candlegraph/model/candle/candlemo.h"

#include <QPointF>

#include <optional>

namespace candlegraph {

// The mapping between bar indexes, x and bar times that drawn lines are placed with,
// including virtual bars right of the newest and left of the oldest bar. Indexes count into
// the newest-first list (0 is the newest bar; negative ones lie right of it).
struct DrawLineAxis {
    const CandleList* candles = nullptr;
    double chartWidth = 0;      // right edge of the bar area
    double scrollRemainder = 0; // the scroll within one slot
    int startIndex = 0;         // list index of the bar in the first slot
    double candleRange = 0;     // slot width
    int visibleCount = 0;
    int period = 0;

    [[nodiscard]] double indexToLocStaticX(int index) const;
    [[nodiscard]] int locXToIndex(double x) const;
    [[nodiscard]] qint64 estimatePeriodInterval() const;
    [[nodiscard]] qint64 indexToVirtualTime(int index) const;
    [[nodiscard]] int findIndexByTimeExt(qint64 time) const;
    // Over a newest-first list; a time between two bars yields one of its neighbours.
    [[nodiscard]] static int findIndexBinarySearch(const CandleList& list, int lo, int hi, qint64 time);
    // Seconds between bars by period code, for lists too short to tell.
    [[nodiscard]] static qint64 periodSeconds(int period);

    [[nodiscard]] int count() const { return candles ? int(candles->size()) : 0; }
};

// One anchor placed for a frame.
struct DrawAnchor {
    int index = 0;
    QPointF point;
    QPointF drawPoint;
    double yValue = 0;
    qint64 virtualTime = 0;
};

struct DrawAnchorInput {
    double height = 0; // the drawing area's
    double highest = 0;
    double lowest = 0;
    bool isDrawMode = false;
    bool finished = false; // status 3 keeps its price
};

// Where an anchor sits this frame: on the middle bar for a new line, by its time, or (while
// drawing) under the pointer's x; at its price, or at the pointer's y.
// Throws std::logic_error for a placed anchor without a time outside drawing mode.
[[nodiscard]] DrawAnchor initPoint(const DrawLineAxis& axis, const DrawAnchorInput& in,
                                   const std::optional<QPointF>& point, const std::optional<double>& yValue,
                                   const std::optional<qint64>& time);

} // namespace candlegraph

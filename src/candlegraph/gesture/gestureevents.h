#pragma once

#include <QPointF>

namespace candlegraph {

// Gesture records, plain values made per event; positions in the chart body's coordinates.
struct TapEvent {
    QPointF position;
};

// A move update carries position and delta; a move end only the release velocity (px/s).
struct MoveEvent : TapEvent {
    QPointF delta;
    QPointF velocity;
};

struct ScaleEvent {
    QPointF focalPoint;
    double scale = 1.0;
};

} // namespace candlegraph

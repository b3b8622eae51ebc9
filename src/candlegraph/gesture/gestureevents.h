#pragma once

#include <QPointF>

namespace candlegraph {

// What made a gesture. Drawn lines are edited differently by each: a finger drags an anchor
// by its moves, a mouse places an anchor where it clicks.
enum class PointerKind { touch, mouse };

// Gesture records, plain values made per event; positions in the chart body's coordinates.
struct TapEvent {
    QPointF position;
    PointerKind kind = PointerKind::touch;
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

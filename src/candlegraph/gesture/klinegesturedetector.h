#pragma once

#include "candlegraph/gesture/gestureevents.h"

#include <QObject>
#include <QPointF>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QEvent;

namespace candlegraph {

class DataHolder;

enum class GestureState { idle, pointerDown, moveUpdate, longPressBegin, longPressUpdate, scaleBegin, scaleUpdate, unknown };
[[nodiscard]] QString toString(GestureState state); // "GestureState.idle"

struct TouchPoint {
    qint64 pointer = 0;
    QPointF startPosition;
    QPointF currentPosition;
};

// Release speed from the last 100 ms of one pointer's samples.
class VelocityTracker {
public:
    void addPosition(qint64 timeMs, QPointF position);
    struct Estimate {
        QPointF pixelsPerSecond;
        QPointF offset; // covered by the samples the estimate uses
    };
    [[nodiscard]] std::optional<Estimate> estimate() const;

private:
    std::deque<std::pair<qint64, QPointF>> m_samples;
};

// Our own recogniser over the chart body's raw input: tap-down, tap, double tap, tap-up,
// one-pointer moves with the release velocity, two-pointer scale, long press, hover and exit,
// and wheel or trackpad zoom steps. It keeps no chart state: every gesture goes to a callback.
// The data holder is read only to decide whether a drag belongs to the chart.
class KLineGestureDetector : public QObject {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 350;
    static constexpr int kDoubleTapMs = 250;
    static constexpr double kSlop = 8;
    static constexpr double kMinFlingSpeed = 50;
    static constexpr double kMinFlingDistance = 18;
    static constexpr double kMaxFlingSpeed = 8000;
    // The mouse's pointer id in the pointer stream; touch points come after it.
    static constexpr qint64 kMousePointer = 0;

    struct Callbacks {
        std::function<void(const TapEvent&)> onTapDown;
        std::function<void(const TapEvent&)> onTap;
        std::function<void(const TapEvent&)> onTapUp;
        std::function<void(const TapEvent&)> onDoubleTap;
        std::function<void(const TapEvent&)> onMouseHover;
        std::function<void(const TapEvent&)> onMouseExit;
        std::function<void(const MoveEvent&)> onMoveUpdate;
        std::function<void(const MoveEvent&)> onMoveEnd;
        std::function<void(const ScaleEvent&)> onScaleStart;
        std::function<void(const ScaleEvent&)> onScaleUpdate;
        // Answers whether the chart used the step; an unused wheel goes on to the parent.
        std::function<bool(const ScaleEvent&)> onMouseScaleUpdate;
        std::function<void(const TapEvent&)> onLongPressUpdate;
    };

    KLineGestureDetector(const DataHolder* dataHolder, Callbacks callbacks, QObject* parent = nullptr);

    // The pointer stream, in the body's coordinates; times in ms on the events' clock.
    // Pointer kMousePointer is the mouse, any other a finger.
    void onPointerDown(qint64 pointer, QPointF position, qint64 timeMs);
    void onPointerMove(qint64 pointer, QPointF position, QPointF delta, qint64 timeMs);
    void onPointerUp(qint64 pointer, QPointF position);
    void onPointerCancel(qint64 pointer, QPointF position) { onPointerUp(pointer, position); }
    // One wheel notch, whatever its size: returns whether the chart used it.
    bool onPointerSignal(QPointF position, double deltaY);
    bool onPointerPanZoomUpdate(QPointF position, double panDeltaY);
    void onHover(QPointF position);
    void onExit(QPointF position);

    // Qt's mouse, touch, wheel, trackpad and enter/leave events; false leaves the event to
    // the parent.
    bool handleEvent(QEvent* event);

    [[nodiscard]] GestureState state() const { return m_state; }
    [[nodiscard]] bool isHorizontalDragging() const;
    [[nodiscard]] const std::map<qint64, TouchPoint>& touchPoints() const { return m_touchPoints; }
    [[nodiscard]] bool isLongPressPending() const { return m_longPressTimer.isActive(); }
    // The release velocity of one pointer: zero unless it is a fling, clamped to 50…8000 px/s.
    [[nodiscard]] static QPointF flingVelocity(const std::optional<VelocityTracker::Estimate>& estimate);
    void dispose();

private:
    [[nodiscard]] bool claims() const;
    void reject();
    void startLongPressTimer(qint64 pointer, QPointF position);
    [[nodiscard]] const TouchPoint* touchPoint(int n) const;
    [[nodiscard]] QPointF scaleCenterPoint() const;
    [[nodiscard]] double scaleCurrentDistance() const;

    const DataHolder* m_dataHolder;
    Callbacks m_cb;
    GestureState m_state = GestureState::idle;
    std::map<qint64, TouchPoint> m_touchPoints;
    std::vector<qint64> m_order; // pointers in the order they went down
    std::map<qint64, VelocityTracker> m_trackers;
    qint64 m_lastTapTime = 0;
    QTimer m_longPressTimer;
    qint64 m_longPressPointer = -1;
    QPointF m_longPressPosition;
    double m_scaleStartDistance = 0;
    bool m_claimed = false;
    QPointF m_lastMousePos;
};

} // namespace candlegraph

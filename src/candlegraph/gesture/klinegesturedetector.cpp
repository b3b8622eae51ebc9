/*
 * Turns Qt's mouse, touch, wheel and trackpad events into one stream of pointers, and that stream
 * into gestures reported through callbacks. handleEvent feeds onPointerDown, onPointerMove and
 * onPointerUp, and movement, time and the number of pointers held decide between tap, drag, long
 * press and scale. m_state records the gesture under way and picks the callback for the next move
 * or release. The touch points, their order and their velocity trackers are keyed by the same
 * pointer ids and must be added and removed together. m_claimed notes that the chart keeps the
 * sequence, after which a vertical drag no longer drops it.
 */
#include "candlegraph/gesture/klinegesturedetector.h"

#include "candlegraph/holder/dataholder.h"
#include "corekit/clock.h"

#include <QEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace candlegraph {
namespace {

PointerKind pointerKindOf(qint64 pointer)
{
    return pointer == KLineGestureDetector::kMousePointer ? PointerKind::mouse : PointerKind::touch;
}

} // namespace

QString toString(GestureState s)
{
    // Indexed by the enum's number, so the names must stay in the order GestureState declares
    // them, with one entry for each value.
    static const char* names[] = {"idle",          "pointerDown", "moveUpdate",  "longPressBegin",
                                  "longPressUpdate", "scaleBegin", "scaleUpdate", "unknown"};
    return QStringLiteral("GestureState.") + QLatin1String(names[int(s)]);
}

void VelocityTracker::addPosition(qint64 timeMs, QPointF position)
{
    m_samples.emplace_back(timeMs, position);
    // The cap bounds the memory of a long drag. When samples arrive quickly, 20 of them may span
    // less than the 100 ms that estimate() looks back.
    while (m_samples.size() > 20)
        m_samples.pop_front();
}

// The speed is the average over the window, not a fitted curve. Samples at 0, 50 and 120 ms with x
// at 0, 20 and 60 leave out the first, which is 120 ms old; 40 px in 0.07 s gives about 571 px/s.
std::optional<VelocityTracker::Estimate> VelocityTracker::estimate() const
{
    if (m_samples.size() < 2)
        return std::nullopt;
    const auto& newest = m_samples.back();
    // The oldest sample of the last 100 ms before the newest one.
    auto oldest = m_samples.rbegin();
    for (auto it = m_samples.rbegin(); it != m_samples.rend(); ++it) {
        if (newest.first - it->first > 100)
            break;
        oldest = it;
    }
    const double dt = double(newest.first - oldest->first) / 1000.0;
    // Samples that share one timestamp span no time, so there is no speed to give.
    if (!(dt > 0))
        return std::nullopt;
    const QPointF offset = newest.second - oldest->second;
    return Estimate{offset / dt, offset};
}

KLineGestureDetector::KLineGestureDetector(const DataHolder* dataHolder, Callbacks callbacks, QObject* parent)
    : QObject(parent), m_dataHolder(dataHolder), m_cb(std::move(callbacks))
{
    m_longPressTimer.setSingleShot(true);
    m_longPressTimer.setInterval(kLongPressMs);
    connect(&m_longPressTimer, &QTimer::timeout, this, [this] {
        // A second finger going down does not stop the timer, so the timeout checks that the
        // pointer it was started for is still down and alone.
        if (m_touchPoints.size() != 1 || m_touchPoints.count(m_longPressPointer) == 0)
            return;
        m_state = GestureState::longPressBegin;
        // Claiming here lets the finger move vertically after a long press without the sequence
        // being rejected.
        m_claimed = true;
        if (m_cb.onLongPressUpdate)
            m_cb.onLongPressUpdate(TapEvent{m_longPressPosition, pointerKindOf(m_longPressPointer)});
    });
}

const TouchPoint* KLineGestureDetector::touchPoint(int n) const
{
    // Counts in the order of pressing, which the map, sorted by id, can't give. Callers must
    // expect null when fewer pointers are down.
    if (n >= int(m_order.size()))
        return nullptr;
    const auto it = m_touchPoints.find(m_order[size_t(n)]);
    return it == m_touchPoints.end() ? nullptr : &it->second;
}

// Taken from where the two pointers went down, so the focal point stays put while the fingers move
// apart or together.
QPointF KLineGestureDetector::scaleCenterPoint() const
{
    const TouchPoint* a = touchPoint(0);
    const TouchPoint* b = touchPoint(1);
    if (!a || !b)
        return {};
    return (a->startPosition + b->startPosition) / 2;
}

double KLineGestureDetector::scaleCurrentDistance() const
{
    const TouchPoint* a = touchPoint(0);
    const TouchPoint* b = touchPoint(1);
    if (!a || !b)
        return 0;
    return std::hypot(a->currentPosition.x() - b->currentPosition.x(), a->currentPosition.y() - b->currentPosition.y());
}

// Looks at the first pointer only. A shift of (10, 6) counts; (10, 10) does not, as x must exceed
// y, and (8, 0) does not, as it must exceed the slop.
bool KLineGestureDetector::isHorizontalDragging() const
{
    const TouchPoint* t = touchPoint(0);
    if (!t)
        return false;
    const QPointF d = t->currentPosition - t->startPosition;
    return std::abs(d.y()) < std::abs(d.x()) && std::abs(d.x()) > kSlop;
}

// Tells whether the chart keeps the drag whatever its direction: a horizontal drag, a second
// pointer, a long press, a crosshair on show outside the timeshare view, or draw mode. Without a
// data holder only the gesture itself counts.
bool KLineGestureDetector::claims() const
{
    if (isHorizontalDragging() || m_touchPoints.size() >= 2)
        return true;
    if (m_state == GestureState::longPressBegin || m_state == GestureState::longPressUpdate)
        return true;
    if (!m_dataHolder)
        return false;
    return (m_dataHolder->isLongPressIng() && !m_dataHolder->isViewTimeshare) || m_dataHolder->isDrawMode;
}

// After this, moves of the pointer find no touch point and are ignored. Its release reports
// neither tap nor move end, but still sends onTapUp and returns the state to idle.
void KLineGestureDetector::reject()
{
    // An enclosing view takes a mostly vertical drag: this sequence is forgotten.
    m_touchPoints.clear();
    m_order.clear();
    m_trackers.clear();
    m_longPressTimer.stop();
}

// The timeout carries no data, so pointer and position are kept for it. Starting a running timer
// begins the wait anew.
void KLineGestureDetector::startLongPressTimer(qint64 pointer, QPointF position)
{
    m_longPressPointer = pointer;
    m_longPressPosition = position;
    m_longPressTimer.start();
}

void KLineGestureDetector::onPointerDown(qint64 pointer, QPointF position, qint64 timeMs)
{
    // The first pointer opens a new sequence, so a claim left from the last one must not carry
    // over.
    if (m_touchPoints.empty())
        m_claimed = false;
    // A pointer pressed again without a release gets a new start point but keeps its single place
    // in the order.
    if (m_touchPoints.count(pointer) == 0)
        m_order.push_back(pointer);
    m_touchPoints[pointer] = TouchPoint{pointer, position, position};
    m_trackers[pointer] = VelocityTracker();
    m_trackers[pointer].addPosition(timeMs, position);
    const size_t n = m_touchPoints.size();
    if (n == 2) {
        m_state = GestureState::scaleBegin;
        m_claimed = true;
        if (m_cb.onScaleStart)
            m_cb.onScaleStart(ScaleEvent{scaleCenterPoint(), 1.0});
        // Later updates divide by this distance, so their scale is relative to the start of the
        // pinch and not to the last update: 100 px growing to 150 reports 1.5.
        m_scaleStartDistance = scaleCurrentDistance();
    } else if (n == 1) {
        m_state = GestureState::pointerDown;
        // A mouse button held still while drawing is a slow click, not a crosshair.
        const bool mouseDrawing = pointer == kMousePointer && m_dataHolder && m_dataHolder->isDrawMode;
        if (!mouseDrawing)
            startLongPressTimer(pointer, position);
    } else {
        // With three or more pointers down, onPointerMove has no branch to take and reports
        // nothing.
        m_state = GestureState::unknown;
    }
    // Sent for each pointer and after the state has changed, so for a second finger it follows
    // onScaleStart.
    if (m_cb.onTapDown)
        m_cb.onTapDown(TapEvent{position, pointerKindOf(pointer)});
}

void KLineGestureDetector::onPointerMove(qint64 pointer, QPointF position, QPointF delta, qint64 timeMs)
{
    if (m_touchPoints.empty())
        return;
    const auto it = m_touchPoints.find(pointer);
    if (it == m_touchPoints.end())
        return;
    it->second.currentPosition = position;
    // Recorded before the slop check, so the release speed also draws on small moves that are not
    // reported.
    m_trackers[pointer].addPosition(timeMs, position);
    const QPointF d = position - it->second.startPosition;
    // Inside the slop circle a press can still become a tap or a long press. A long press that has
    // begun to move is exempt, so it can be followed back to its starting point.
    if (std::hypot(d.x(), d.y()) < kSlop && m_state != GestureState::longPressUpdate)
        return;
    // An unclaimed drag by (6, 9) is mostly vertical and is dropped. One by (8, 5) is past the
    // slop but not yet a horizontal drag: it is reported as a move, and the next move asks again.
    if (!m_claimed) {
        if (claims()) {
            m_claimed = true;
        } else if (std::abs(d.y()) >= std::abs(d.x())) {
            reject();
            return;
        }
    }
    // Past the slop the press is a drag, so a long press must no longer fire.
    m_longPressTimer.stop();
    const size_t n = m_touchPoints.size();
    if (n == 2) {
        m_state = GestureState::scaleUpdate;
        // Two pointers pressed on one spot have no ratio until they part.
        if (m_scaleStartDistance > 0 && m_cb.onScaleUpdate)
            m_cb.onScaleUpdate(ScaleEvent{scaleCenterPoint(), scaleCurrentDistance() / m_scaleStartDistance});
        else if (!(m_scaleStartDistance > 0))
            m_scaleStartDistance = scaleCurrentDistance();
    } else if (n == 1) {
        // Once a long press has fired, the same finger keeps reporting long-press positions and
        // does not turn into a scroll.
        if (m_state == GestureState::longPressBegin || m_state == GestureState::longPressUpdate) {
            m_state = GestureState::longPressUpdate;
            if (m_cb.onLongPressUpdate)
                m_cb.onLongPressUpdate(TapEvent{position, pointerKindOf(pointer)});
        } else {
            m_state = GestureState::moveUpdate;
            if (m_cb.onMoveUpdate) {
                MoveEvent e;
                e.position = position;
                e.kind = pointerKindOf(pointer);
                e.delta = delta;
                m_cb.onMoveUpdate(e);
            }
        }
    }
}

// Both speed and distance are tested on x alone, so a fast vertical flick gives zero. The whole
// vector is then scaled to the limit with its direction kept: (6000, 8000) has length 10000 and
// becomes (4800, 6400).
QPointF KLineGestureDetector::flingVelocity(const std::optional<VelocityTracker::Estimate>& estimate)
{
    if (!estimate)
        return {};
    const QPointF v = estimate->pixelsPerSecond;
    if (!(std::abs(v.x()) > kMinFlingSpeed && std::abs(estimate->offset.x()) > kMinFlingDistance))
        return {};
    const double length = std::hypot(v.x(), v.y());
    if (!(length > 0))
        return {};
    const double clamped = std::clamp(length, kMinFlingSpeed, kMaxFlingSpeed);
    return v * (clamped / length);
}

void KLineGestureDetector::onPointerUp(qint64 pointer, QPointF position)
{
    // Only the release of the last pointer can be a tap or a fling; the first finger lifted from a
    // pinch is neither.
    if (m_touchPoints.size() == 1 && m_touchPoints.count(pointer)) {
        if (m_state == GestureState::pointerDown) {
            const qint64 now = corekit::Clock::nowMs();
            const TapEvent tap{position, pointerKindOf(pointer)};
            // The first tap is reported at once, without waiting for a second. Taps at 1000, 1200
            // and 1400 ms give one tap and two double taps, since each tap restarts the 250 ms.
            if (now - m_lastTapTime >= kDoubleTapMs) {
                if (m_cb.onTap)
                    m_cb.onTap(tap);
            } else if (m_cb.onDoubleTap) {
                m_cb.onDoubleTap(tap);
            }
            m_lastTapTime = now;
        } else if (m_state == GestureState::moveUpdate) {
            const auto t = m_trackers.find(pointer);
            MoveEvent e;
            e.kind = pointerKindOf(pointer);
            // The tracker must be read here, before it is erased below.
            e.velocity = flingVelocity(t == m_trackers.end() ? std::nullopt : t->second.estimate());
            if (m_cb.onMoveEnd)
                m_cb.onMoveEnd(e);
        }
    }
    m_touchPoints.erase(pointer);
    m_order.erase(std::remove(m_order.begin(), m_order.end(), pointer), m_order.end());
    m_trackers.erase(pointer);
    m_longPressTimer.stop();
    // Comes after onTap, onDoubleTap or onMoveEnd, with the pointer already gone from
    // touchPoints() but state() not yet back to idle.
    if (m_cb.onTapUp)
        m_cb.onTapUp(TapEvent{position, pointerKindOf(pointer)});
    if (m_touchPoints.empty())
        m_state = GestureState::idle;
}

bool KLineGestureDetector::onPointerSignal(QPointF position, double deltaY)
{
    // Without a delta or a callback the answer is false, which leaves the event to the parent.
    if (deltaY == 0 || !m_cb.onMouseScaleUpdate)
        return false;
    // Qt counts a notch away from the user as positive.
    return m_cb.onMouseScaleUpdate(ScaleEvent{position, deltaY > 0 ? 1.1 : 0.9});
}

bool KLineGestureDetector::onPointerPanZoomUpdate(QPointF position, double panDeltaY)
{
    return onPointerSignal(position, panDeltaY);
}

void KLineGestureDetector::onHover(QPointF position)
{
    if (m_cb.onMouseHover)
        m_cb.onMouseHover(TapEvent{position, PointerKind::mouse});
}

void KLineGestureDetector::onExit(QPointF position)
{
    if (m_cb.onMouseExit)
        m_cb.onMouseExit(TapEvent{position, PointerKind::mouse});
}

// Drops the pointers and the pending long press; the callbacks and m_state stay as they are.
void KLineGestureDetector::dispose()
{
    m_touchPoints.clear();
    m_order.clear();
    m_trackers.clear();
    m_longPressTimer.stop();
}

bool KLineGestureDetector::handleEvent(QEvent* event)
{
    constexpr qint64 kMouse = kMousePointer;
    // Events without a timestamp take the clock's time, so the velocity tracker still has times to
    // compare.
    auto stamp = [](const QInputEvent* e) {
        return e->timestamp() ? qint64(e->timestamp()) : corekit::Clock::nowMs();
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it has to enter the stream as a
    // press; otherwise the release after it would belong to no pointer.
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        m_lastMousePos = e->position();
        onPointerDown(kMouse, e->position(), stamp(e));
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Mouse events carry no delta, so it is taken from the last position, which presses and
        // hover moves keep up to date as well.
        const QPointF delta = e->position() - m_lastMousePos;
        m_lastMousePos = e->position();
        if (e->buttons() & Qt::LeftButton)
            onPointerMove(kMouse, e->position(), delta, stamp(e));
        else
            onHover(e->position());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        onPointerUp(kMouse, e->position());
        return true;
    }
    case QEvent::Leave:
        // A leave event has no position of its own, so the last known one stands in.
        onExit(m_lastMousePos);
        return true;
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        // A trackpad scrolls in phases with pixel deltas; a wheel in notches.
        const bool trackpad = e->phase() != Qt::NoScrollPhase && !e->pixelDelta().isNull();
        const bool used = trackpad ? onPointerPanZoomUpdate(e->position(), e->pixelDelta().y())
                                   : onPointerSignal(e->position(), e->angleDelta().y());
        e->setAccepted(used);
        return used;
    }
    case QEvent::NativeGesture: {
        auto* e = static_cast<QNativeGestureEvent*>(event);
        if (e->gestureType() != Qt::ZoomNativeGesture)
            return false;
        // Only the sign of the pinch value counts: 0.02 and 0.2 both make one step of 1.1.
        return onPointerPanZoomUpdate(e->position(), e->value());
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* e = static_cast<QTouchEvent*>(event);
        // Touch ids come after the mouse's.
        for (const QEventPoint& pt : e->points()) {
            const qint64 id = qint64(pt.id()) + 1;
            if (event->type() == QEvent::TouchCancel) {
                onPointerCancel(id, pt.position());
                continue;
            }
            switch (pt.state()) {
            case QEventPoint::Pressed: onPointerDown(id, pt.position(), stamp(e)); break;
            case QEventPoint::Updated: onPointerMove(id, pt.position(), pt.position() - pt.lastPosition(), stamp(e)); break;
            case QEventPoint::Released: onPointerUp(id, pt.position()); break;
            default: break;
            }
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace candlegraph

/*
 * Applies the detector's gestures to the chart: it scrolls, flings and scales, moves the
 * crosshair, runs click regions and edits drawn lines, then asks for a repaint. The shared state
 * lives in DataHolder; what is kept here is the fling, the mouse grab and two debouncers. A mouse
 * press in draw mode chooses m_mouseGrab, and the move, tap and move-end handlers follow that
 * choice. onTapUp comes last in a pointer's sequence: it snaps the anchors, clears their touch
 * flags and ends the scale. In draw mode fingers and mouse take separate paths.
 */
#include "candlegraph/gesture/klinegesturehandler.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/util/logutil.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace candlegraph {
namespace {

// An offset of (-1, -1) means none; one coordinate at zero or above is enough to count as set.
bool isSet(QPointF p) { return p.x() >= 0 || p.y() >= 0; }

QRectF pointsToRect(const PathRectMo& r)
{
    if (r.points.isEmpty())
        return {};
    double l = r.points[0].x(), t = r.points[0].y(), rt = l, b = t;
    for (const QPointF& p : r.points) {
        l = std::min(l, p.x());
        rt = std::max(rt, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    return QRectF(QPointF(l, t), QPointF(rt, b));
}

// Leaves out the right and bottom edges, unlike QRectF::contains, so a box does not contain itself
// or an exact copy of itself.
bool inHalfOpen(const QRectF& a, QPointF p)
{
    return a.left() <= p.x() && p.x() < a.right() && a.top() <= p.y() && p.y() < a.bottom();
}

// The projection is clamped to the segment, so beyond an end the distance is to that end: (12, 4)
// against (0, 0)–(10, 0) gives t = 1.2, clamped to 1, and a distance of about 4.47. Two equal ends
// measure as one point.
double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF d = p - (a + ab * t);
    return std::hypot(d.x(), d.y());
}

} // namespace

// The data holder must not be null, and since its style holder is fetched once as a raw pointer,
// that object must outlive this one. The controller may be null.
KLineGestureHandler::KLineGestureHandler(KLineChartController* controller, DataHolder* dataHolder,
                                         std::function<void(RepaintLevel)> requestRepaint, QObject* parent)
    : QObject(parent), m_controller(controller), m_dataHolder(dataHolder), m_styleHolder(dataHolder->styleHolder.get()),
      m_requestRepaint(std::move(requestRepaint))
{
    KLineGestureDetector::Callbacks cb;
    cb.onTapDown = [this](const TapEvent& e) { onTapDown(e); };
    cb.onTap = [this](const TapEvent& e) { onTap(e); };
    cb.onTapUp = [this](const TapEvent& e) { onTapUp(e); };
    cb.onDoubleTap = [this](const TapEvent& e) { onDoubleTap(e); };
    cb.onMouseHover = [this](const TapEvent& e) { onMouseHover(e); };
    cb.onMouseExit = [this](const TapEvent& e) { onMouseExit(e); };
    cb.onMoveUpdate = [this](const MoveEvent& e) { onMoveUpdate(e); };
    cb.onMoveEnd = [this](const MoveEvent& e) { onMoveEnd(e); };
    cb.onScaleStart = [this](const ScaleEvent& e) { onScaleStart(e); };
    cb.onScaleUpdate = [this](const ScaleEvent& e) { onScaleUpdate(e); };
    cb.onMouseScaleUpdate = [this](const ScaleEvent& e) { return onMouseScaleUpdate(e); };
    cb.onLongPressUpdate = [this](const TapEvent& e) { onLongPressUpdate(e); };
    m_detector = std::make_unique<KLineGestureDetector>(dataHolder, std::move(cb), this);

    m_fling.setDuration(kFlingMs);
    m_fling.setStartValue(0.0);
    m_fling.setEndValue(1.0);
    connect(&m_fling, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Each tick scrolls by its own step and not to a computed position, so the distance
        // covered depends on how many ticks the animation delivers.
        const double step = flingStep(m_flingVelocity, v.toDouble());
        if (step != 0) {
            m_dataHolder->scroll(step);
            repaint(RepaintLevel::body);
        }
    });
    if (m_controller)
        m_controller->setGestureHandler(this);
}

KLineGestureHandler::~KLineGestureHandler()
{
    m_fling.stop();
    // Another handler may have registered since, and its registration must stay.
    if (m_controller && m_controller->gestureHandlerState() == this)
        m_controller->setGestureHandler(nullptr);
}

// The step shrinks with the square of the time left: a velocity of 1000 gives 20 at t = 0, 5 at t
// = 0.5 and 0 at t = 1.
double KLineGestureHandler::flingStep(double velocity, double t)
{
    // The decelerating curve 1 - (1 - t)^2: what is left of it scales the step.
    const double curved = 1 - (1 - t) * (1 - t);
    return velocity / 50 * (1 - curved);
}

void KLineGestureHandler::repaint(RepaintLevel level)
{
    // The callback, when given, takes the whole request and the controller is left alone. Through
    // the controller, body and cursor repaints both become rebuildKline.
    if (m_requestRepaint) {
        m_requestRepaint(level);
        return;
    }
    if (!m_controller)
        return;
    if (level == RepaintLevel::full)
        m_controller->rebuild();
    else
        m_controller->rebuildKline();
}

void KLineGestureHandler::stopScroll() { m_fling.stop(); }

void KLineGestureHandler::onTapDown(const TapEvent& e)
{
    stopScroll();
    m_dataHolder->lastPointerKind = e.kind;
    // Cleared before grabForMouse, which leaves the grab untouched when the press hits nothing.
    m_mouseGrab = MouseGrab::none;
    if (m_dataHolder->isDrawMode) {
        // Must run before grabForMouse, which reads the anchor flags set here.
        checkIsTouchDrawPoint(e.position);
        if (e.kind == PointerKind::mouse)
            grabForMouse(e.position);
    }
    const auto& regions = m_dataHolder->clickRegions;
    // Searched from the back, so of overlapping regions the one added last is met first. This
    // region acts on the press, not on the tap.
    for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
        if (it->first && it->first->clickId == QLatin1String("viewTimeshare") && it->first->contains(e.position)) {
            m_dataHolder->isViewTimeshare = true;
            return;
        }
    }
    // Calls off the crosshair removal that the previous release queued in onTapUp, so a new press
    // can go on using the crosshair.
    m_crosshairDebouncer.cancel();
}

void KLineGestureHandler::onTap(const TapEvent& e)
{
    // Click callbacks run inside this block; what they throw is logged here and does not pass up
    // into Qt's event delivery.
    try {
        DataHolder& h = *m_dataHolder;
        if (h.isDrawMode) {
            // A tap steps the line being drawn, never a region.
            if (const auto line = h.findDrawEditLine()) {
                // Kept so that the update is reported when this tap brings the line to status 2,
                // and not when it was there already.
                const int before = line->status;
                if (e.kind == PointerKind::mouse)
                    clickDrawLine(*line, e.position);
                else
                    line->nextStatus(h);
                if (line->status == 2 && line->status != before)
                    callDrawLineUpdate();
            }
            repaint(RepaintLevel::body); // the release after it rebuilds the board
            return;
        }
        if (h.isLongPressIng() && !h.isViewTimeshare) {
            // With the crosshair showing, a tap only removes it; the regions below it are not
            // clicked.
            removeLongPressStatus();
            return;
        }
        // Handlers may change the list: work on a copy of the hits.
        std::vector<std::pair<std::shared_ptr<PathRectMo>, DataHolder::ClickCallback>> hits;
        // Collected from the back, so index 0 is the region added last. findClosestRect falls back
        // on that index and favours it in a tie.
        for (auto it = h.clickRegions.rbegin(); it != h.clickRegions.rend(); ++it)
            if (it->first && it->first->contains(e.position))
                hits.push_back(*it);
        if (!hits.empty()) {
            std::vector<const PathRectMo*> candidates;
            for (const auto& hit : hits)
                candidates.push_back(hit.first.get());
            const int i = findClosestRect(candidates, e.position);
            const auto& chosen = hits[size_t(std::max(0, i))];
            if (chosen.second)
                chosen.second(*chosen.first, e);
        }
        repaint(RepaintLevel::body);
    } catch (const std::exception& ex) {
        LogUtil::e(QString::fromUtf8(ex.what()), QStringLiteral("KLineGestureHandler"));
    } catch (...) {
        LogUtil::e(QStringLiteral("tap failed"), QStringLiteral("KLineGestureHandler"));
    }
}

// Runs for each released pointer, after a drag or a long press as well as after a tap.
void KLineGestureHandler::onTapUp(const TapEvent&)
{
    m_dataHolder->pendingScroll = 0;
    // A dragged anchor snaps to where it was last drawn, on its bar; one that no frame has
    // placed yet (just clicked) keeps its point until one does.
    for (const auto& line : m_dataHolder->drawLines) {
        if (!line)
            continue;
        if (line->beginTime)
            line->beginPoint = line->beginDrawPoint;
        if (line->endTime)
            line->endPoint = line->endDrawPoint;
        // The flags last for one press: checkIsTouchDrawPoint sets them, and left standing they
        // would make the next drag move an anchor it did not touch.
        line->isTouchBegin = false;
        line->isTouchEnd = false;
    }
    // The crosshair is not removed at once, which gives a following press time to cancel the
    // removal in onTapDown.
    m_crosshairDebouncer.call([this] { removeLongPressStatus(); });
    m_dataHolder->scaleEnd();
    repaint(RepaintLevel::full);
}

// The detector reports a quick second click as a double tap in place of a tap, so without this the
// second anchor would be lost. A finger's double tap does nothing.
void KLineGestureHandler::onDoubleTap(const TapEvent& e)
{
    // Two quick clicks while drawing place two anchors.
    if (m_dataHolder->isDrawMode && e.kind == PointerKind::mouse)
        onTap(e);
}

void KLineGestureHandler::grabForMouse(QPointF position)
{
    const auto line = m_dataHolder->findDrawEditLine();
    if (!line)
        return;
    // A line still being placed is drawn by the drag: press and release are its anchors.
    if ((line->status == 0 || line->status == 1) && isInMainBody(position)) {
        m_mouseGrab = MouseGrab::place;
        m_grabFrom = position;
        m_placeAt = position;
        return;
    }
    if (line->status != 2)
        return;
    // The anchors are remembered as they were at the press, because dragByMouse measures from
    // there.
    m_grabFrom = position;
    m_grabBegin = line->beginPoint;
    m_grabEnd = line->endPoint;
    // An anchor goes before the line's body, and the begin anchor before the end one when both are
    // under the pointer. A press that hits none leaves the grab at none, so the drag scrolls.
    if (line->isTouchBegin)
        m_mouseGrab = MouseGrab::begin;
    else if (line->isTouchEnd)
        m_mouseGrab = MouseGrab::end;
    else if (isOnDrawLine(*line, position))
        m_mouseGrab = MouseGrab::line;
}

// Places the next anchor of an unfinished line or, for a selected line, moves its status on.
// Clicks outside the main body place nothing, and the status stays as it was.
void KLineGestureHandler::clickDrawLine(DrawLineMo& line, QPointF position)
{
    DataHolder& h = *m_dataHolder;
    if (line.status == 0 || line.status == 1) {
        if (!isInMainBody(position))
            return;
        // Price and time go, so the next frame places the anchor from the clicked point.
        const QPointF at = toDrawArea(position);
        if (line.status == 0) {
            line.beginPoint = at;
            line.beginYValue.reset();
            line.beginTime.reset();
        } else {
            line.endPoint = at;
            line.endYValue.reset();
            line.endTime.reset();
        }
        line.nextStatus(h);
    } else if (line.status == 2 && m_mouseGrab == MouseGrab::none) {
        // Reached when the press missed the line; a click on an anchor or on the line itself
        // leaves it selected.
        line.nextStatus(h);
    }
}

void KLineGestureHandler::placeByDrag(DrawLineMo& line, QPointF position)
{
    if (!isInMainBody(position))
        return;
    // Keeps the last point inside the main body, so a release outside still places the anchor
    // where the pointer was last valid.
    m_placeAt = position;
    // These kinds take two anchors, so the drag runs from the first to the second. For the others
    // the begin anchor itself follows the pointer.
    const bool twoAnchors = line.lineEnum == DrawLineEnum::trendLine || line.lineEnum == DrawLineEnum::fibonacciLine;
    if (line.status == 0 && twoAnchors)
        clickDrawLine(line, m_grabFrom); // the press is the first anchor
    // The anchor being placed follows the pointer; the next frame puts it on its bar.
    const QPointF at = toDrawArea(position);
    // The status is read afresh, since the click above may have advanced it; the same move then
    // already sets the end anchor.
    if (line.status == 0) {
        line.beginPoint = at;
        line.beginYValue.reset();
        line.beginTime.reset();
    } else if (line.status == 1) {
        line.endPoint = at;
        line.endYValue.reset();
        line.endTime.reset();
    }
}

void KLineGestureHandler::finishPlaceByDrag(DrawLineMo& line)
{
    // The release places the last anchor; the line is then selected, as after a second click.
    if (line.status == 0 || line.status == 1) {
        clickDrawLine(line, m_placeAt);
        if (line.status == 2)
            callDrawLineUpdate();
    }
}

void KLineGestureHandler::dragByMouse(DrawLineMo& line, QPointF position)
{
    // From where the anchors were at the press, so the grab point stays under the pointer.
    const QPointF shift = position - m_grabFrom;
    const bool begin = m_mouseGrab == MouseGrab::begin || m_mouseGrab == MouseGrab::line;
    const bool end = m_mouseGrab == MouseGrab::end || m_mouseGrab == MouseGrab::line;
    // The translate calls take a relative step, so the anchor's present place is subtracted. An
    // anchor at x = 100, pressed at 105 and since moved to 110, gets 100 + 20 - 110 = 10 when the
    // pointer reaches 125.
    if (begin && m_grabBegin && line.beginPoint)
        line.beginPointTranslate(*m_grabBegin + shift - *line.beginPoint);
    if (end && m_grabEnd && line.endPoint)
        line.endPointTranslate(*m_grabEnd + shift - *line.endPoint);
}

// Anchors are stored relative to the main body's corner, events relative to the chart body: with
// left 10 and top 30, (80, 50) becomes (70, 20).
QPointF KLineGestureHandler::toDrawArea(QPointF position) const
{
    return position - QPointF(m_dataHolder->mainBodyLeft, m_dataHolder->mainBodyTop);
}

bool KLineGestureHandler::isInMainBody(QPointF p) const
{
    const DataHolder& h = *m_dataHolder;
    if (h.mainBodySize.isEmpty())
        return true; // not laid out yet
    const QPointF a = toDrawArea(p);
    // The right edge is outside and the bottom edge inside.
    return a.x() >= 0 && a.x() < h.chartWidth && a.y() >= 0 && a.y() <= h.mainBodySize.height();
}

// The touch points share the events' coordinates, so the position is compared without toDrawArea.
// A line that has no begin touch point can't be hit.
bool KLineGestureHandler::isOnDrawLine(const DrawLineMo& line, QPointF p) const
{
    if (!line.beginTouchPoint)
        return false;
    const double r = m_styleHolder->drawPointStrokeRadius;
    const QPointF b = *line.beginTouchPoint;
    switch (line.lineEnum) {
    // A horizontal line is hit anywhere along its width, so only the height counts; a vertical one
    // likewise by x alone.
    case DrawLineEnum::horizontalLine: return std::abs(p.y() - b.y()) <= r;
    case DrawLineEnum::verticalLine: return std::abs(p.x() - b.x()) <= r;
    case DrawLineEnum::trendLine:
    case DrawLineEnum::fibonacciLine: break;
    }
    // Only the stretch between the two anchors can be grabbed.
    return line.endTouchPoint && distanceToSegment(p, b, *line.endTouchPoint) <= r;
}

void KLineGestureHandler::onMoveUpdate(const MoveEvent& e)
{
    stopScroll();
    DataHolder& h = *m_dataHolder;
    // For the mouse in draw mode the grab chosen at the press decides: place a new line, drag an
    // existing one or, with no grab, scroll as outside draw mode.
    if (h.isDrawMode && e.kind == PointerKind::mouse) {
        const auto line = h.findDrawEditLine();
        if (line && m_mouseGrab == MouseGrab::place) {
            placeByDrag(*line, e.position);
        } else if (line && m_mouseGrab != MouseGrab::none) {
            dragByMouse(*line, e.position);
            callDrawLineUpdate();
        } else if (!h.isViewTimeshare) {
            h.scroll(e.delta.x());
        }
    } else if (h.isDrawMode) {
        // A finger's drags never scroll while drawing; they move the edited line's anchors.
        const auto line = h.findDrawEditLine();
        if (line && !e.delta.isNull()) {
            switch (line->status) {
            case 0: line->beginPointTranslate(e.delta); break;
            case 1: line->endPointTranslate(e.delta); break;
            // A selected line moves by the anchor the press touched or, when it touched neither,
            // as a whole.
            case 2:
                if (line->isTouchBegin) {
                    line->beginPointTranslate(e.delta);
                } else if (line->isTouchEnd) {
                    line->endPointTranslate(e.delta);
                } else {
                    line->beginPointTranslate(e.delta);
                    line->endPointTranslate(e.delta);
                }
                callDrawLineUpdate();
                break;
            default: break;
            }
        }
    } else if (!h.isViewTimeshare) {
        h.scroll(e.delta.x());
    }
    repaint(RepaintLevel::body);
}

// Only ever sets the flags. When the anchors lie close together both may be set, and the code that
// reads them tries the begin anchor first.
void KLineGestureHandler::checkIsTouchDrawPoint(QPointF position)
{
    const auto line = m_dataHolder->findDrawEditLine();
    if (!line)
        return;
    if (line->beginTouchPoint && isInPointClickArea(*line->beginTouchPoint, position))
        line->isTouchBegin = true;
    if (line->endTouchPoint && isInPointClickArea(*line->endTouchPoint, position))
        line->isTouchEnd = true;
}

bool KLineGestureHandler::isInPointClickArea(QPointF a, QPointF position) const
{
    // The target is a square reaching 1.5 radii each way, larger than the radius itself so that it
    // is easier to hit: a radius of 8 gives 24 px a side.
    const double r = 1.5 * m_styleHolder->drawPointStrokeRadius;
    const PathRectMo region = PathRectMo::fromLTRB(QPointF(a.x() - r, a.y() + r), QPointF(a.x() - r, a.y() - r),
                                                   QPointF(a.x() + r, a.y() + r), QPointF(a.x() + r, a.y() - r));
    return region.contains(position);
}

// Drags ask for this on every move, so the request goes through a debouncer and not straight to
// the listener.
void KLineGestureHandler::callDrawLineUpdate()
{
    // The action reads the holder when it fires.
    m_drawLineUpdateDebouncer.call([this] {
        if (m_dataHolder->onDrawLineUpdate)
            m_dataHolder->onDrawLineUpdate();
    });
}

void KLineGestureHandler::onMoveEnd(const MoveEvent& e)
{
    stopScroll();
    if (m_dataHolder->isDrawMode && e.kind == PointerKind::mouse && m_mouseGrab == MouseGrab::place) {
        if (const auto line = m_dataHolder->findDrawEditLine())
            finishPlaceByDrag(*line);
        // The placing is over; the next press starts from its own choice.
        m_mouseGrab = MouseGrab::none;
        repaint(RepaintLevel::body);
        return;
    }
    // A mouse drag that scrolled while drawing flings as any scroll does.
    if (m_dataHolder->isDrawMode && (e.kind != PointerKind::mouse || m_mouseGrab != MouseGrab::none))
        return;
    // Only the horizontal part drives the scroll. The detector has already made it zero for a
    // release too slow or too short to fling.
    m_flingVelocity = e.velocity.x();
    if (m_flingVelocity != 0) {
        m_fling.stop();
        // Rewound so that the new fling starts with its largest step.
        m_fling.setCurrentTime(0);
        m_fling.start();
    }
}

void KLineGestureHandler::onScaleStart(const ScaleEvent& e)
{
    if (!m_styleHolder->scaleEnabled)
        return;
    m_dataHolder->scaleBegin(e.focalPoint);
    repaint(RepaintLevel::body);
}

void KLineGestureHandler::onScaleUpdate(const ScaleEvent& e)
{
    if (!m_styleHolder->scaleEnabled)
        return;
    // The scale is the ratio to the start of the pinch, so it belongs with the state scaleBegin
    // took and must not be multiplied up from one update to the next.
    m_dataHolder->scaleUpdate(e.scale);
    repaint(RepaintLevel::body);
}

bool KLineGestureHandler::onMouseScaleUpdate(const ScaleEvent& e)
{
    // Answering false leaves the wheel event unaccepted, so an enclosing view can scroll with it.
    if (m_dataHolder->isDrawMode || !m_styleHolder->scaleEnabled)
        return false;
    stopScroll();
    m_dataHolder->scaleMouseUpdate(e.focalPoint, e.scale);
    repaint(RepaintLevel::body);
    return true;
}

void KLineGestureHandler::onLongPressUpdate(const TapEvent& e)
{
    stopScroll();
    // Drawing has no crosshair, so the offset is left alone in draw mode.
    if (!m_dataHolder->isDrawMode)
        m_dataHolder->longPressOffset = e.position;
    repaint(RepaintLevel::cursor);
}

void KLineGestureHandler::onMouseHover(const TapEvent& e)
{
    DataHolder& h = *m_dataHolder;
    h.lastPointerKind = PointerKind::mouse;
    if (h.isDrawMode) {
        // The second anchor follows the mouse until it is clicked into place.
        const auto line = h.findDrawEditLine();
        // Only a line waiting for its second anchor follows the hover; price and time are reset so
        // that they are worked out anew from the moved point.
        if (line && line->status == 1 && isInMainBody(e.position)) {
            line->endPoint = toDrawArea(e.position);
            line->endYValue.reset();
            line->endTime.reset();
            repaint(RepaintLevel::body);
        }
        return;
    }
    if (h.isViewTimeshare)
        return;
    const QPointF p = e.position;
    // A margin at the left and bottom edges does not count as hovering. Moving into it ends the
    // hover just as leaving the chart does.
    if (p.x() >= kHoverEdge && p.x() < h.chartWidth && p.y() >= 0 && p.y() < h.chartHeight - kHoverEdge) {
        h.hoverOffset = p;
        repaint(RepaintLevel::cursor);
    } else {
        onMouseExit(e);
    }
}

void KLineGestureHandler::onMouseExit(const TapEvent&)
{
    DataHolder& h = *m_dataHolder;
    // The offset is reset below, so repeated exits, such as further moves within the margin, stop
    // here and the exit callback is not queued again.
    if (h.isViewTimeshare || !isSet(h.hoverOffset))
        return;
    h.hoverOffset = QPointF(-1, -1);
    removeLongPressStatus();
    // Bound to this object, so a pending call is dropped when the handler is destroyed.
    QTimer::singleShot(kHoverExitMs, this, [this] {
        if (m_dataHolder->onMouseHoverExit)
            m_dataHolder->onMouseHoverExit();
        repaint(RepaintLevel::body);
    });
}

void KLineGestureHandler::removeLongPressStatus()
{
    DataHolder& h = *m_dataHolder;
    // Without a crosshair candle there is nothing to clear, which also spares a full repaint when
    // a plain tap's release ends up here.
    if (!h.longPressCandle || h.isViewTimeshare)
        return;
    // Offset, candle and cross value belong to one crosshair and go together, so no frame is drawn
    // with only some of them.
    h.longPressOffset = QPointF(-1, -1);
    h.longPressCandle.reset();
    h.crossValue.reset();
    repaint(RepaintLevel::full);
}

// Picks one of several regions under the pointer and returns its index, or -1 for an empty list.
// If any box holds another, the first candidate wins whatever the distances; otherwise the nearest
// centre does. Centres 12 and 5 px away give the second.
int KLineGestureHandler::findClosestRect(const std::vector<const PathRectMo*>& candidates, QPointF position)
{
    if (candidates.empty())
        return -1;
    int best = 0;
    try {
        for (size_t a = 0; a < candidates.size(); ++a) {
            const QRectF ra = pointsToRect(*candidates[a]);
            for (size_t b = 0; b < candidates.size(); ++b) {
                if (a == b)
                    continue;
                const QRectF rb = pointsToRect(*candidates[b]);
                // Both opposite corners must lie inside. As the far edges are excluded, two equal
                // boxes do not hold each other and go on to the distance test.
                if (inHalfOpen(ra, rb.topLeft()) && inHalfOpen(ra, rb.bottomRight()))
                    return 0;
            }
        }
        double bestDistance = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < candidates.size(); ++i) {
            const auto& pts = candidates[i]->points;
            // A shape of fewer than three points has no centre to compare. If that is true of all
            // of them, index 0 stands.
            if (pts.size() < 3)
                continue;
            // The midpoint of the first and third points serves as the centre, which holds when
            // they are opposite corners.
            const QPointF centre = (pts[0] + pts[2]) / 2;
            const double d = std::hypot(centre.x() - position.x(), centre.y() - position.y());
            // Strictly less, so equal distances keep the earlier candidate, which for onTap is the
            // region added later.
            if (d < bestDistance) {
                bestDistance = d;
                best = int(i);
            }
        }
    } catch (const std::exception& ex) {
        LogUtil::e(QString::fromUtf8(ex.what()), QStringLiteral("KLineGestureHandler"));
    }
    return best;
}

} // namespace candlegraph

#pragma once

#include "candlegraph/core/klinechartview.h"
#include "candlegraph/gesture/klinegesturedetector.h"
#include "candlegraph/widget/repaintlevel.h"

#include "corekit/debouncer.h"

#include <QObject>
#include <QVariantAnimation>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace candlegraph {

class DataHolder;
class KLineChartController;
class StyleHolder;
struct DrawLineMo;
struct PathRectMo;

// Turns the detector's gestures into changes of the data holder and repaint requests:
// scrolling with a decelerating fling, pinch, wheel and trackpad zoom, the long-press and
// hover crosshair with its timed removal, and taps on the click regions of the last paint.
// Drawn lines are edited by touch as the finger drags them (a new line starts on the middle
// bar, drags move its anchors, taps step it), and by mouse where it clicks (each click places
// the next anchor, a drag from an anchor or the line moves it, any other drag scrolls).
class KLineGestureHandler : public QObject, public KLineGestureLink {
    Q_OBJECT
public:
    static constexpr int kFlingMs = 2000;
    static constexpr int kCrosshairRemovalMs = 5000;
    static constexpr int kHoverExitMs = 100;
    static constexpr double kHoverEdge = 4;
    static constexpr int kDrawLineUpdateMs = 500;

    // requestRepaint raises a repaint level; without one the controller is asked.
    KLineGestureHandler(KLineChartController* controller, DataHolder* dataHolder,
                        std::function<void(RepaintLevel)> requestRepaint = {}, QObject* parent = nullptr);
    ~KLineGestureHandler() override;

    [[nodiscard]] KLineGestureDetector& detector() { return *m_detector; }

    void onTapDown(const TapEvent& e);
    void onTap(const TapEvent& e);
    void onTapUp(const TapEvent& e);
    void onDoubleTap(const TapEvent& e);
    void onMouseHover(const TapEvent& e);
    void onMouseExit(const TapEvent& e);
    void onMoveUpdate(const MoveEvent& e);
    void onMoveEnd(const MoveEvent& e);
    void onScaleStart(const ScaleEvent& e);
    void onScaleUpdate(const ScaleEvent& e);
    bool onMouseScaleUpdate(const ScaleEvent& e);
    void onLongPressUpdate(const TapEvent& e);

    void stopFling() override { stopScroll(); }
    void stopScroll();
    void removeLongPressStatus();
    [[nodiscard]] bool isFlinging() const { return m_fling.state() == QAbstractAnimation::Running; }
    [[nodiscard]] const corekit::Debouncer& crosshairDebouncer() const { return m_crosshairDebouncer; }
    [[nodiscard]] const corekit::Debouncer& drawLineUpdateDebouncer() const { return m_drawLineUpdateDebouncer; }
    // Marks the edited line's anchors that lie within 1.5 anchor radii of the position.
    void checkIsTouchDrawPoint(QPointF position);
    [[nodiscard]] bool isInPointClickArea(QPointF anchor, QPointF position) const;
    // Reports a drawn-line change once a burst of them is over.
    void callDrawLineUpdate();

    // What a mouse press grabbed while drawing: an anchor or the whole line of a placed line,
    // or nothing, and then the drag scrolls the chart.
    // place: a drag on a line whose anchors are not all placed draws it, from the press to
    // the release.
    enum class MouseGrab { none, begin, end, line, place };
    [[nodiscard]] MouseGrab mouseGrab() const { return m_mouseGrab; }
    // Whether the position lies on the line as last drawn, within the anchor radius.
    [[nodiscard]] bool isOnDrawLine(const DrawLineMo& line, QPointF position) const;
    // One tick of the fling at the animation's linear value t in [0, 1].
    [[nodiscard]] static double flingStep(double velocity, double t);

    // Among the regions under a tap (most recent first): the most recent when one lies inside
    // another, else the one whose centre is nearest. -1 for none.
    [[nodiscard]] static int findClosestRect(const std::vector<const PathRectMo*>& candidates, QPointF position);

private:
    void repaint(RepaintLevel level);
    void grabForMouse(QPointF position);
    // A click places the edited line's next anchor where it is; on a placed line it keeps the
    // selection when it hit the line and finishes the line anywhere else.
    void clickDrawLine(DrawLineMo& line, QPointF position);
    void dragByMouse(DrawLineMo& line, QPointF position);
    void placeByDrag(DrawLineMo& line, QPointF position);
    void finishPlaceByDrag(DrawLineMo& line);
    [[nodiscard]] QPointF toDrawArea(QPointF position) const;
    [[nodiscard]] bool isInMainBody(QPointF position) const;

    KLineChartController* m_controller;
    DataHolder* m_dataHolder;
    StyleHolder* m_styleHolder;
    std::function<void(RepaintLevel)> m_requestRepaint;
    std::unique_ptr<KLineGestureDetector> m_detector;
    QVariantAnimation m_fling;
    double m_flingVelocity = 0;
    MouseGrab m_mouseGrab = MouseGrab::none;
    QPointF m_grabFrom;
    QPointF m_placeAt;
    std::optional<QPointF> m_grabBegin;
    std::optional<QPointF> m_grabEnd;
    corekit::Debouncer m_crosshairDebouncer{std::chrono::milliseconds(kCrosshairRemovalMs)};
    corekit::Debouncer m_drawLineUpdateDebouncer{std::chrono::milliseconds(kDrawLineUpdateMs)};
};

} // namespace candlegraph

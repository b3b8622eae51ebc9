/*
 * Slides a float window off an outer edge of the desktop until a strip is left, and back when the
 * pointer returns. Pointer events run the exit timer; when it fires, the frame is measured against
 * the monitor bounds, the nearest edge goes into m_direction, and collapseWindow or expandWindow
 * drives the one animation. The controller's moves go through ownMove, which flags them so that
 * onWindowMoved does not take them for a drag. initialize must run first, as collapsing and
 * expanding return at once without the animation object. The frame and move hooks must be set;
 * cursor and menuShowing may be empty.
 */
#include "app/windows/subwindowcollapse.h"

#include "corekit/console.h"
#include "platform/platform.h"

#include <QPointer>
#include <QVariantAnimation>

#include <limits>

namespace app {
namespace {

// Not owned. The destructor clears it when it points to the dying controller.
SubWindowCollapseController* g_active = nullptr;

void collapseTrace(const QString& line) { corekit::Console::info(line); }

QString pointOf(QPointF p) { return QStringLiteral("Offset(%1, %2)").arg(p.x()).arg(p.y()); }

class DesktopCollapsePlatform final : public SubWindowCollapsePlatform {
public:
    SubScreenBounds getScreenBounds(QPointF position, QSizeF size) const override
    {
        QList<QRectF> monitors;
        for (const platform::ScreenDesc& s : platform::Platform::instance().screens().screens()) {
            // Each monitor is scaled by its own ratio to match the window's rectangle: a width of
            // 1280 at 1.5 counts as 1920.
            const double k = s.devicePixelRatio;
            monitors << QRectF(s.geometry.x() * k, s.geometry.y() * k, s.geometry.width() * k, s.geometry.height() * k);
        }
        // Truncated as the window's rectangle is read.
        return boundsFor(QRectF(double(qint64(position.x())), double(qint64(position.y())),
                                double(qint64(size.width())), double(qint64(size.height()))),
                         monitors);
    }
};

} // namespace

QString subCollapseDirectionText(std::optional<SubCollapseDirection> d)
{
    // No direction reads as right, the default that distanceToEdge and the two position functions
    // also use, so the trace agrees with the move.
    switch (d.value_or(SubCollapseDirection::right)) {
    case SubCollapseDirection::left:
        return QStringLiteral("SubCollapseDirection.left");
    case SubCollapseDirection::top:
        return QStringLiteral("SubCollapseDirection.top");
    default:
        return QStringLiteral("SubCollapseDirection.right");
    }
}

std::unique_ptr<SubWindowCollapsePlatform> SubWindowCollapsePlatform::create()
{
    return std::make_unique<DesktopCollapsePlatform>();
}

SubScreenBounds SubWindowCollapsePlatform::boundsFor(const QRectF& window, const QList<QRectF>& monitors)
{
    SubScreenBounds b;
    QRectF virt;
    // A null rectangle united with the first monitor gives that monitor, so the start value does
    // not pull (0, 0) into the desktop. With an empty list it stays null and the bounds come out
    // as 0.
    for (const QRectF& m : monitors)
        virt = virt.united(m);
    b.globalLeft = virt.left();
    b.globalTop = virt.top();
    b.globalRight = virt.left() + virt.width();
    b.globalBottom = virt.top() + virt.height();
    // The monitor with the largest overlap, else the nearest one.
    const QRectF* best = nullptr;
    double bestArea = 0;
    for (const QRectF& m : monitors) {
        const QRectF i = m.intersected(window);
        const double a = i.width() * i.height();
        // Strictly greater: of two equal overlaps the earlier monitor wins, and a window that
        // overlaps none leaves best null for the distance pass.
        if (a > bestArea) {
            bestArea = a;
            best = &m;
        }
    }
    if (!best) {
        double bestDistance = std::numeric_limits<double>::infinity();
        const QPointF c = window.center();
        for (const QRectF& m : monitors) {
            // 0 while the centre lies within the monitor's span on that axis, else the gap to the
            // nearer side: x = 2000 beside a monitor of 0..1920 gives 80. Squared distances rank
            // the same, so no root is taken.
            const double dx = std::max({m.left() - c.x(), 0.0, c.x() - (m.left() + m.width())});
            const double dy = std::max({m.top() - c.y(), 0.0, c.y() - (m.top() + m.height())});
            const double d = dx * dx + dy * dy;
            if (d < bestDistance) {
                bestDistance = d;
                best = &m;
            }
        }
    }
    const QRectF screen = best ? *best : virt;
    b.screenLeft = screen.left();
    b.screenTop = screen.top();
    b.screenRight = screen.left() + screen.width();
    b.screenBottom = screen.top() + screen.height();
    b.screenWidth = screen.width();
    b.screenHeight = screen.height();
    return b;
}

SubWindowCollapseController::SubWindowCollapseController(Hooks hooks, std::unique_ptr<SubWindowCollapsePlatform> platform,
                                                         QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_platform(std::move(platform))
{
    if (!m_platform)
        m_platform = SubWindowCollapsePlatform::create();
    m_exitTimer.setSingleShot(true);
    m_exitTimer.setInterval(kExitDelayMs);
    connect(&m_exitTimer, &QTimer::timeout, this, [this] { checkOnMouseExit(); });
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(kSettleMs);
    connect(&m_settleTimer, &QTimer::timeout, this, [this] { m_movingBySelf = false; });
}

SubWindowCollapseController::~SubWindowCollapseController()
{
    dispose();
    // Another controller may have been made active in the meantime; it must stay so.
    if (g_active == this)
        g_active = nullptr;
}

SubWindowCollapseController* SubWindowCollapseController::active() { return g_active; }
void SubWindowCollapseController::setActive(SubWindowCollapseController* c) { g_active = c; }

void SubWindowCollapseController::initialize()
{
    collapseTrace(QStringLiteral("【子窗体收起】初始化控制器"));
    // Made once and kept by dispose, so a second call reuses it. Its value is plain progress from
    // 0 to 1, which animate maps to positions.
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(kAnimationMs);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    }
}

void SubWindowCollapseController::dispose()
{
    m_exitTimer.stop();
    m_settleTimer.stop();
    if (m_animation) {
        // Stopping before the end does not emit finished, and with the connections gone neither a
        // tick nor the done callback of this run can follow.
        m_animation->stop();
        m_animation->disconnect(this);
    }
}

std::optional<SubCollapseDirection> SubWindowCollapseController::detectNearestEdge(const SubWindowInfo& f,
                                                                                   const SubScreenBounds& b) const
{
    std::optional<SubCollapseDirection> best;
    double bestD = 0;
    const double x = f.position.x();
    const double y = f.position.y();
    const double w = f.size.width();
    // An edge that is not on the outline of the virtual desktop is skipped. Negative distances
    // pass, so a window pushed past the edge counts as near. On a single 0..1920 monitor, x = 1520
    // with a width of 380 is 20 from the right and 1520 from the left, so right is chosen.
    auto consider = [&](SubCollapseDirection d, bool outer, double distance) {
        if (!outer || distance > kEdgeThreshold)
            return;
        if (!best || distance < bestD) {
            best = d;
            bestD = distance;
        }
    };
    // The order settles ties: right, then left, then top.
    consider(SubCollapseDirection::right, b.screenRight == b.globalRight, b.screenRight - (x + w));
    consider(SubCollapseDirection::left, b.screenLeft == b.globalLeft, x - b.screenLeft);
    consider(SubCollapseDirection::top, b.screenTop == b.globalTop, y - b.screenTop);
    return best;
}

bool SubWindowCollapseController::isNearEdge(const SubWindowInfo& f, const SubScreenBounds& b)
{
    // Overwrites m_direction even when no edge is near, so this is a state change as well as a
    // test; distanceToEdge and the position functions read the result.
    m_direction = detectNearestEdge(f, b);
    return m_direction.has_value();
}

double SubWindowCollapseController::distanceToEdge(const SubWindowInfo& f, const SubScreenBounds& b) const
{
    // Infinity for an inner edge fails the <= 0 test in checkOnMouseExit, so such an edge starts
    // no collapse.
    constexpr double inf = std::numeric_limits<double>::infinity();
    switch (m_direction.value_or(SubCollapseDirection::right)) {
    case SubCollapseDirection::top:
        return b.screenTop == b.globalTop ? f.position.y() - b.screenTop : inf;
    case SubCollapseDirection::left:
        return b.screenLeft == b.globalLeft ? f.position.x() - b.screenLeft : inf;
    default:
        return b.screenRight == b.globalRight ? b.screenRight - (f.position.x() + f.size.width()) : inf;
    }
}

QPointF SubWindowCollapseController::collapsedPosition(QPointF at, QSizeF size, const SubScreenBounds& b) const
{
    // With a screen of 0..1920 and a width of 380, left gives x = -370, which keeps the last 10
    // pixels in view, and right gives x = 1910. The other coordinate is kept.
    switch (m_direction.value_or(SubCollapseDirection::right)) {
    case SubCollapseDirection::left:
        return {b.screenLeft - size.width() + kCollapsedStrip, at.y()};
    case SubCollapseDirection::top:
        return {at.x(), b.screenTop - size.height() + kCollapsedStrip};
    default:
        return {b.screenRight - kCollapsedStrip, at.y()};
    }
}

QPointF SubWindowCollapseController::expandedPosition(QPointF at, QSizeF size, const SubScreenBounds& b) const
{
    // Flush with the edge, so the distance is 0 and a later check can collapse the window again.
    // Right on 0..1920 with a width of 380 gives x = 1540.
    switch (m_direction.value_or(SubCollapseDirection::right)) {
    case SubCollapseDirection::left:
        return {b.screenLeft, at.y()};
    case SubCollapseDirection::top:
        return {at.x(), b.screenTop};
    default:
        return {b.screenRight - size.width(), at.y()};
    }
}

void SubWindowCollapseController::handleMouseExit()
{
    // Recorded before the early return, so that hoverAfterExpand can learn of an exit that came
    // during the animation.
    m_mouseInside = false;
    if ((m_hooks.menuShowing && m_hooks.menuShowing()) || m_animating)
        return;
    m_exitTimer.start();
}

void SubWindowCollapseController::checkOnMouseExit()
{
    // Tested again here because a drag, a menu or an animation may have begun during the delay.
    if (m_dragging || (m_hooks.menuShowing && m_hooks.menuShowing()) || m_mouseInside || m_animating)
        return;
    const SubWindowInfo f = m_hooks.frame();
    const SubScreenBounds b = m_platform->getScreenBounds(f.position, f.size);
    if (!isNearEdge(f, b)) {
        m_direction.reset();
        if (m_collapsed)
            expandWindow();
        return;
    }
    // Being near is not enough: a window 20 pixels short of the edge gets a direction but stays
    // where it is. It has to touch or pass the edge.
    if (distanceToEdge(f, b) <= 0 && !m_collapsed) {
        m_rememberedSize = f.size;
        collapseWindow(f.position);
    }
}

void SubWindowCollapseController::handleMouseEnter()
{
    m_mouseInside = true;
    m_exitTimer.stop();
    if (m_collapsed) {
        collapseTrace(QStringLiteral("【子窗体收起-鼠标进入】当前已收起，触发展开"));
        expandWindow();
    }
}

void SubWindowCollapseController::ownMove(QPointF p)
{
    // Set before the hook, since the move may report back at once through onWindowMoved. A further
    // call restarts the timer, so the flag lasts through a run of ticks and drops 50 ms after the
    // last one.
    m_movingBySelf = true;
    m_hooks.move(p);
    m_settleTimer.start();
}

void SubWindowCollapseController::animate(QPointF from, QPointF to, std::function<void()> done)
{
    m_animation->stop();
    // Old connections hold the previous run's end points and callback; left in place, they would
    // move the window along both paths.
    m_animation->disconnect(this);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant& v) {
        if (!m_animating)
            return;
        const double t = v.toDouble();
        ownMove(from + (to - from) * t);
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this, to, done = std::move(done)] {
        ownMove(to); // the end exactly, whatever the last tick was
        // Cleared before done runs, because the checks that done leads to return early while it is
        // set.
        m_animating = false;
        m_animation->disconnect(this);
        if (done)
            done();
    });
    m_animation->start();
}

void SubWindowCollapseController::collapseWindow(QPointF start)
{
    if (m_collapsed || m_animating || !m_animation)
        return;
    collapseTrace(QStringLiteral("【子窗体收起-执行收起】开始收起，方向=") + subCollapseDirectionText(m_direction)
                  + QStringLiteral(", checkPosition=") + pointOf(start));
    // Both are set before the first tick: the handler in animate drops values while m_animating is
    // false, and isCollapsed is true from the start of the slide.
    m_collapsed = true;
    m_animating = true;
    const QSizeF size = m_rememberedSize.value_or(m_hooks.frame().size);
    const SubScreenBounds b = m_platform->getScreenBounds(start, size);
    animate(start, collapsedPosition(start, size, b), {});
}

void SubWindowCollapseController::expandWindow()
{
    if (!m_collapsed || m_animating || !m_animation)
        return;
    collapseTrace(QStringLiteral("【子窗体收起-执行展开】开始展开，方向=") + subCollapseDirectionText(m_direction));
    m_collapsed = false;
    m_animating = true;
    const SubWindowInfo f = m_hooks.frame();
    const QSizeF size = m_rememberedSize.value_or(f.size);
    const SubScreenBounds b = m_platform->getScreenBounds(f.position, size);
    // Worked out before the reset below, because expandedPosition reads m_direction.
    const QPointF target = expandedPosition(f.position, size, b);
    m_direction.reset();
    animate(f.position, target, [this] { hoverAfterExpand(); });
}

void SubWindowCollapseController::hoverAfterExpand()
{
    QPointer<SubWindowCollapseController> self(this);
    // An exit during the animation starts no timer, so the pointer is looked up again after the
    // window has come to rest. With the controller as context, the callback is dropped if the
    // controller is destroyed first.
    QTimer::singleShot(kHoverRecheckMs, this, [this] {
        bool inside = m_mouseInside;
        // A known cursor position overrules the enter and exit events; without one, m_mouseInside
        // stands.
        if (const auto c = m_hooks.cursor ? m_hooks.cursor() : std::nullopt) {
            const SubWindowInfo f = m_hooks.frame();
            inside = c->x() >= f.position.x() && c->x() <= f.position.x() + f.size.width() && c->y() >= f.position.y()
                && c->y() <= f.position.y() + f.size.height();
        }
        m_mouseInside = inside;
        if (!inside)
            checkOnMouseExit();
    });
}

void SubWindowCollapseController::onWindowMove() { m_dragging = true; }

void SubWindowCollapseController::onWindowMoved()
{
    // Cleared before the returns below; otherwise a move by the controller itself could leave the
    // flag set and block checkOnMouseExit.
    m_dragging = false;
    m_exitTimer.stop();
    if (m_movingBySelf) {
        collapseTrace(QStringLiteral("【子窗体收起-拖动结束】动画驱动移动，忽略本次检查"));
        return;
    }
    if (m_animating) {
        collapseTrace(QStringLiteral("【子窗体收起-拖动结束】当前仍在动画中，忽略本次检查"));
        return;
    }
    checkAfterMove();
}

void SubWindowCollapseController::checkAfterMove()
{
    const SubWindowInfo f = m_hooks.frame();
    const SubScreenBounds b = m_platform->getScreenBounds(f.position, f.size);
    if (m_collapsed) {
        // While the pointer is inside, isNearEdge is not called, so m_direction keeps the edge
        // that a later expansion needs.
        if (!m_mouseInside && !isNearEdge(f, b))
            expandWindow();
        return;
    }
    const double x = f.position.x();
    const double w = f.size.width();
    // Corrects x alone, and only beyond 60 pixels of overhang. On 0..1920 with a width of 380, x =
    // -50 stays and x = -80 becomes 0; x = 1620 ends at 2000, past 1980, and becomes 1540.
    if (x < b.screenLeft - kSnapBackTolerance)
        ownMove(QPointF(b.screenLeft, f.position.y()));
    else if (x + w > b.screenRight + kSnapBackTolerance)
        ownMove(QPointF(b.screenRight - w, f.position.y()));
}

} // namespace app

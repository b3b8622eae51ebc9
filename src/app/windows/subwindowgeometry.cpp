/*
 * Finds a place where a restored float window can be seen, and reaches the engine's own window
 * through replaceable functions. ensureVisiblePosition takes the visible share from
 * maxVisibleAreaRatio and, below the threshold, moves the window into the area chosen by
 * targetArea, by way of clampToWorkArea. The window service stands apart from this: its default
 * backend looks the window up at call time, and an empty function or a failed read leads to a
 * fallback value or to no action.
 */
#include "app/windows/subwindowgeometry.h"

#include "platform/platform.h"


#include <algorithm>
#include <cmath>

namespace app {

const WorkArea* SubWindowPositionGuard::targetArea(const std::vector<WorkArea>& areas)
{
    // The result points into areas, so it lasts no longer than that vector's elements.
    for (const WorkArea& a : areas) {
        if (a.primary)
            return &a;
    }
    return areas.empty() ? nullptr : &areas.front();
}

QPointF SubWindowPositionGuard::clampToWorkArea(QPointF position, QSizeF size, const QRectF& area)
{
    const double usableW = std::max(0.0, area.width() - 2 * kMargin);
    const double usableH = std::max(0.0, area.height() - 2 * kMargin);
    const double lowX = area.left() + kMargin;
    const double lowY = area.top() + kMargin;
    double highX = lowX + usableW - size.width();
    double highY = lowY + usableH - size.height();
    // std::clamp needs low <= high. On a 1920 × 1040 area at the origin, a 380 × 160 window may
    // have x in 8..1532 and y in 8..872; a width of 2000 would make the upper bound -88, so x
    // becomes 8.
    if (!std::isfinite(highX) || highX < lowX)
        highX = lowX;
    if (!std::isfinite(highY) || highY < lowY)
        highY = lowY;
    return {std::clamp(position.x(), lowX, highX), std::clamp(position.y(), lowY, highY)};
}

QPointF SubWindowPositionGuard::ensureVisiblePosition(QPointF position, QSizeF size, const std::vector<WorkArea>& areas)
{
    const WorkArea* target = targetArea(areas);
    if (!target)
        return position;
    const double share = maxVisibleAreaRatio(QRectF(position, size), areas);
    // Enough of the window shows, so it is left alone even if a part hangs outside.
    if (share >= kMinVisibleShare)
        return position;
    QPointF candidate = position;
    // Nothing shows: start from the target's top right, x = 1920 - 380 - 50 = 1490 and y = 50 on
    // that same area. Otherwise the old position is the start, and the clamp shifts it no farther
    // than the margin asks.
    if (share <= 0)
        candidate = QPointF(target->rect.right() - size.width() - kTopRightInset, target->rect.top() + kTopRightInset);
    return clampToWorkArea(candidate, size, target->rect);
}

namespace {

QWidget* engineWindow() { return platform::Platform::instance().multiWindows().attachedWindow(); }

} // namespace

WindowsWindowPlatformService::WindowsWindowPlatformService()
{
    m_b.frame = []() -> std::optional<QRectF> {
        auto& e = platform::Platform::instance().multiWindows();
        return e.frame(e.windowId());
    };
    m_b.move = [](QPointF p) {
        // With no window attached the move is dropped.
        if (QWidget* w = engineWindow())
            platform::Platform::instance().windows().movePhysical(w, p);
    };
    m_b.raise = [] {
        if (QWidget* w = engineWindow())
            platform::Platform::instance().windows().raiseAndFocus(w);
    };
    m_b.alwaysOnTop = []() -> std::optional<bool> {
        auto& e = platform::Platform::instance().multiWindows();
        return e.isAlwaysOnTop(e.windowId());
    };
    m_b.cursor = []() -> std::optional<QPointF> { return platform::Platform::instance().windows().cursorPhysical(); };
}

// The read fills m_alwaysOnTop, which later failed reads fall back on.
void WindowsWindowPlatformService::initialize() { (void)isAlwaysOnTop(); }

SubWindowInfo WindowsWindowPlatformService::getWindowInfo() const
{
    const auto f = m_b.frame ? m_b.frame() : std::nullopt;
    if (!f)
        return {};
    return {f->topLeft(), f->size()};
}

void WindowsWindowPlatformService::setWindowPosition(QPointF p)
{
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !m_b.move)
        return;
    // std::round takes halves away from zero.
    m_b.move(QPointF(std::round(p.x()), std::round(p.y())));
}

void WindowsWindowPlatformService::bringToFront()
{
    if (m_b.raise)
        m_b.raise();
}

bool WindowsWindowPlatformService::isAlwaysOnTop()
{
    // A failed read keeps the last known value, false before the first success.
    if (const auto v = m_b.alwaysOnTop ? m_b.alwaysOnTop() : std::nullopt)
        m_alwaysOnTop = *v;
    return m_alwaysOnTop;
}

QPointF WindowsWindowPlatformService::getCursorScreenPosition() const
{
    const auto c = m_b.cursor ? m_b.cursor() : std::nullopt;
    return c.value_or(QPointF(0, 0));
}

} // namespace app

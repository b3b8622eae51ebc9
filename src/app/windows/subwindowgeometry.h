#pragma once

#include "app/core/windowplacement.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <vector>

namespace app {

// A window's frame in physical pixels; (0, 0) 380 × 160 when it cannot be read.
struct SubWindowInfo {
    QPointF position{0, 0};
    QSizeF size{380, 160};
};

// Keeps a restored float window on screen (physical pixels of the virtual desktop).
class SubWindowPositionGuard {
public:
    static constexpr double kMinVisibleShare = 0.2;
    static constexpr double kMargin = 8;
    static constexpr double kTopRightInset = 50;

    [[nodiscard]] static std::vector<WorkArea> workAreasPhysical() { return MainWindowPositionGuard::workAreas(); }
    // The first area marked primary, else the first; null for none.
    [[nodiscard]] static const WorkArea* targetArea(const std::vector<WorkArea>& areas);
    [[nodiscard]] static QPointF ensureVisiblePosition(QPointF position, QSizeF size,
                                                       const std::vector<WorkArea>& areas);
    [[nodiscard]] static QPointF ensureVisiblePosition(QPointF position, QSizeF size)
    {
        return ensureVisiblePosition(position, size, workAreasPhysical());
    }
    // Into the area with an 8-pixel margin; a window larger than the area less 16 takes the
    // lower bound (the area's left or top plus 8).
    [[nodiscard]] static QPointF clampToWorkArea(QPointF position, QSizeF size, const QRectF& area);
    [[nodiscard]] static double maxVisibleAreaRatio(const QRectF& r, const std::vector<WorkArea>& areas)
    {
        return MainWindowPositionGuard::maxVisibleAreaRatio(r, areas);
    }
};

// The float window engine's own top-level window, in physical pixels: frame, move, raise and
// focus, always-on-top, and the cursor. Each step has a seam for tests.
class WindowsWindowPlatformService {
public:
    struct Backend {
        std::function<std::optional<QRectF>()> frame;
        std::function<void(QPointF)> move;
        std::function<void()> raise;
        std::function<std::optional<bool>()> alwaysOnTop;
        std::function<std::optional<QPointF>()> cursor;
    };
    // Over the engine's attached window (the platform's multi-window engine).
    WindowsWindowPlatformService();
    explicit WindowsWindowPlatformService(Backend backend) : m_b(std::move(backend)) {}

    void initialize();
    [[nodiscard]] SubWindowInfo getWindowInfo() const;
    // Rounds halves away from zero; a coordinate that is not finite moves nothing.
    void setWindowPosition(QPointF p);
    void bringToFront();
    [[nodiscard]] bool isAlwaysOnTop();
    // (0, 0) when it cannot be read.
    [[nodiscard]] QPointF getCursorScreenPosition() const;

private:
    Backend m_b;
    bool m_alwaysOnTop = false;
};

} // namespace app

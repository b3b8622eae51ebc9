#pragma once

#include "app/windows/subwindowgeometry.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace app {

enum class SubCollapseDirection { right, left, top };
[[nodiscard]] QString subCollapseDirectionText(std::optional<SubCollapseDirection> d);

// The monitor that holds a window (whole, task bar included) and the virtual desktop, in
// physical pixels.
struct SubScreenBounds {
    double globalBottom = 0, globalLeft = 0, globalRight = 0, globalTop = 0;
    double screenBottom = 0, screenHeight = 0, screenLeft = 0, screenRight = 0, screenTop = 0, screenWidth = 0;
};

class SubWindowCollapsePlatform {
public:
    virtual ~SubWindowCollapsePlatform() = default;
    [[nodiscard]] virtual SubScreenBounds getScreenBounds(QPointF position, QSizeF size) const = 0;
    // The monitors of this desktop: the one overlapping the window most, else the nearest;
    // the virtual desktop when none can be read.
    [[nodiscard]] static std::unique_ptr<SubWindowCollapsePlatform> create();
    // The same rule over given monitors (physical), for any screen set.
    [[nodiscard]] static SubScreenBounds boundsFor(const QRectF& window, const QList<QRectF>& monitors);
};

// A float window left touching an outer edge of the desktop slides away to a 10-pixel strip
// and comes back when the pointer is over it.
class SubWindowCollapseController : public QObject {
    Q_OBJECT
public:
    static constexpr double kEdgeThreshold = 40;
    static constexpr double kCollapsedStrip = 10;
    static constexpr double kSnapBackTolerance = 60;
    static constexpr int kAnimationMs = 300;
    static constexpr int kExitDelayMs = 150;
    static constexpr int kHoverRecheckMs = 80;
    static constexpr int kSettleMs = 50;

    struct Hooks {
        std::function<SubWindowInfo()> frame;
        std::function<void(QPointF)> move;
        std::function<std::optional<QPointF>()> cursor; // physical; none when unknown
        std::function<bool()> menuShowing;
    };
    SubWindowCollapseController(Hooks hooks, std::unique_ptr<SubWindowCollapsePlatform> platform,
                                QObject* parent = nullptr);
    ~SubWindowCollapseController() override;

    // The controller of this engine's window, or null.
    [[nodiscard]] static SubWindowCollapseController* active();
    static void setActive(SubWindowCollapseController* c);

    void initialize();
    void handleMouseEnter();
    void handleMouseExit();
    void onWindowMove();
    void onWindowMoved();
    void collapseWindow(QPointF start);
    void expandWindow();
    void dispose();

    [[nodiscard]] bool isCollapsed() const { return m_collapsed; }
    [[nodiscard]] bool isAnimating() const { return m_animating; }
    [[nodiscard]] std::optional<SubCollapseDirection> direction() const { return m_direction; }

private:
    [[nodiscard]] std::optional<SubCollapseDirection> detectNearestEdge(const SubWindowInfo& f,
                                                                        const SubScreenBounds& b) const;
    bool isNearEdge(const SubWindowInfo& f, const SubScreenBounds& b);
    [[nodiscard]] double distanceToEdge(const SubWindowInfo& f, const SubScreenBounds& b) const;
    [[nodiscard]] QPointF collapsedPosition(QPointF at, QSizeF size, const SubScreenBounds& b) const;
    [[nodiscard]] QPointF expandedPosition(QPointF at, QSizeF size, const SubScreenBounds& b) const;
    void checkOnMouseExit();
    void checkAfterMove();
    void hoverAfterExpand();
    void animate(QPointF from, QPointF to, std::function<void()> done);
    void ownMove(QPointF p);

    Hooks m_hooks;
    std::unique_ptr<SubWindowCollapsePlatform> m_platform;
    bool m_collapsed = false;
    bool m_animating = false;
    bool m_mouseInside = false;
    bool m_dragging = false;
    bool m_movingBySelf = false;
    std::optional<SubCollapseDirection> m_direction;
    std::optional<QSizeF> m_rememberedSize;
    QTimer m_exitTimer;
    QTimer m_settleTimer;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace app
